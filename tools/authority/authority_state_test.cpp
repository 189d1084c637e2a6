// The numbers the stand-in hands out, from a state file whose counters are
// near or at the end of their room.
#include "tools/authority/authority_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"

namespace nfe::authority {
namespace {

class AuthorityStateTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(arquivo_.c_str()); }

  // A state file holding only the counters: the last sequence and NSU.
  TAuthorityState ComContadores(int64_t sequencia, int64_t nsu) {
    GravarArquivoAtomico(arquivo_,
                         "SEQ\t" + CodificarBase64(std::to_string(sequencia)) + "\t" +
                             CodificarBase64(std::to_string(nsu)) + "\n",
                         0600);
    return TAuthorityState(arquivo_);
  }

  const std::string arquivo_ = nfe::testing::CertificadosDeTeste().pasta + "/estado_contadores_" +
                               std::to_string(getpid()) + ".txt";
};

TEST_F(AuthorityStateTest, NumbersStayUniqueAndWellFormedUntilTheirRoomRunsOut) {
  const std::string ano = FormatDateTime("yy", Now());
  {
    // The last protocol the 10 digits hold, then none; receipts have 12.
    TAuthorityState e = ComContadores(9'999'999'998, 0);
    EXPECT_EQ(e.NovoProtocolo(35), "135" + ano + "9999999999");
    EXPECT_EQ(e.NovoProtocolo(35), "");
    EXPECT_EQ(e.NovoRecibo(35), "351010000000000");
  }
  {
    TAuthorityState e = ComContadores(999'999'999'999, 0);
    EXPECT_EQ(e.NovoRecibo(35), "");
    EXPECT_EQ(e.NovoProtocolo(35), "");
  }
  {
    // The NSU's 15 digits: the last one is given, then nothing more is kept.
    TAuthorityState e = ComContadores(0, 999'999'999'999'998);
    EXPECT_TRUE(e.Distribuir("resNFe_v1.01", "<resNFe/>", {"11222333000181"}));
    EXPECT_EQ(e.Documentos().back().nsu, 999'999'999'999'999);
    EXPECT_FALSE(e.Distribuir("resNFe_v1.01", "<resNFe/>", {"11222333000181"}));
    EXPECT_EQ(e.Documentos().size(), 1u);
  }
}

// A hostile file with every counter at the largest integer: nothing wraps
// round to a number already given.
TEST_F(AuthorityStateTest, CountersAtTheLargestIntegerGiveNoNumber) {
  const int64_t maior = std::numeric_limits<int64_t>::max();
  TAuthorityState e = ComContadores(maior, maior);
  EXPECT_EQ(e.NovoProtocolo(35), "");
  EXPECT_EQ(e.NovoRecibo(35), "");
  EXPECT_FALSE(e.Distribuir("resNFe_v1.01", "<resNFe/>", {"11222333000181"}));
}

TEST_F(AuthorityStateTest, ADocumentForACnpjNamedTwiceIsItsOnce) {
  {
    TAuthorityState e(arquivo_);
    e.Distribuir("resNFe_v1.01", "<resNFe/>",
                 {"11222333000181", "44555666000181", "11222333000181"});
  }
  TAuthorityState lido(arquivo_);
  EXPECT_EQ(lido.DocumentosDe("11222333000181").size(), 1u);
  EXPECT_EQ(lido.DocumentosDe("44555666000181").size(), 1u);
}

}  // namespace
}  // namespace nfe::authority

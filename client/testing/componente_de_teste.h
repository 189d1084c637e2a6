#pragma once
// An NF-e component set up as a shop's would be, for tests: the test
// merchant certificate, homologation in São Paulo, a CSC, the official
// schemas, a services table with the NFC-e QR-code addresses, and files
// saved into a fresh temporary folder that goes away with the fixture.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "model/testing/fuso_horario_fixo.h"

namespace nfe::testing {

inline const std::string CSCDeTeste = "0123456789ABCDEF0123456789ABCDEF";
inline const std::string URLQRCodeDeTeste = "https://h.nfce.sp/qrcode";
inline const std::string URLConsultaDeTeste = "https://h.nfce.sp/consulta";

// The message of the exception of class E that f raises; "(nada)" when it
// raises none.
template <class E = std::exception>
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nada)";
}

// Each request goes out through the component's own transport; the
// authority's reply is handed to `alterar` on its way back, as a reply the
// authority could have written.
void AlterarRespostas(TVEVuNFe& componente,
                      std::function<std::string(const std::string&)> alterar);

class ComponenteTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new invoice filled by one of the document builders, issued by the
  // test certificate's CNPJ; the component's model follows the document's.
  NotaFiscal& NovaNota(void (*preencher)(TNFe&));

  // Verified by xmlsec1 against the test CA; answers its exit status.
  static int VerificarComXmlsec(const std::string& xml, std::string* saida = nullptr);
  // Checked by xmllint against the official nfe_v4.00.xsd, or another of
  // the official schemas ("procNFe_v4.00.xsd").
  static int ValidarComXmllint(const std::string& xml, std::string* saida = nullptr,
                               const std::string& esquema = "nfe_v4.00.xsd");

  TFusoHorarioFixo fuso;  // before the component: restored after it is gone
  // The documents say "-03:00": the machine's clock is Brasília's too, so
  // the times they carry are the times they were made.
  TZonaDeBrasilia zona;
  TVEVuNFe componente;
  std::vector<std::string> log;
  std::string pasta;  // ends with "/"
};

}  // namespace nfe::testing

#pragma once
// The component of ComponenteTest talking HTTPS to the tax-authority
// stand-in on loopback: its test CA trusted through the extra trust folder
// and the services file "VEVuNFeServicos.ini" pointing at it.
#include <string>
#include <vector>

#include "client/testing/componente_de_teste.h"
#include "tools/authority/authority_server.h"

namespace nfe::testing {

class AutoridadeTest : public ComponenteTest {
 protected:
  void SetUp() override;

  // Writes the services file with these lines (the component reads it at its
  // first lookup, so call it before the first call).
  void EscreverArquivoServicos(const std::vector<std::string>& linhas);
  // The services file of the stand-in: the status service of NFC-e, SP,
  // homologation, at the stand-in's address.
  std::vector<std::string> ServicosDaAutoridade() const;

  authority::AuthorityServer autoridade;
};

// A reply document of the NF-e namespace written plainly by the stand-in,
// with every element under the prefix n and its default declaration taken
// away (whoever uses it declares n where the test wants it).
std::string ComPrefixoNFe(const std::string& documento);

// Holds the program's clock at one moment while it lives.
class TRelogioParado {
 public:
  explicit TRelogioParado(TDateTime momento);
  ~TRelogioParado();
  TRelogioParado(const TRelogioParado&) = delete;
  TRelogioParado& operator=(const TRelogioParado&) = delete;
};

}  // namespace nfe::testing

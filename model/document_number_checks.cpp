// Yes/no wrappers over the document-number validator's messages. Kept apart
// from the text routines so that those do not pull in the validator.
#include <string>

#include "model/document_validator.h"
#include "model/fiscal_text.h"

namespace nfe {

bool CNPJValido(std::string_view cnpj) { return MensagemValidacaoCNPJ(std::string(cnpj)).empty(); }

bool CPFValido(std::string_view cpf) { return MensagemValidacaoCPF(std::string(cpf)).empty(); }

bool GTINValido(std::string_view gtin) { return MensagemValidacaoGTIN(std::string(gtin)).empty(); }

bool PrefixoGTINValido(std::string_view gtin) {
  return MensagemValidacaoPrefixoGTIN(std::string(gtin)).empty();
}

bool CNPJouCPFValido(std::string_view documento) {
  return MensagemValidacaoCNPJCPF(std::string(documento)).empty();
}

bool IEValidaNaUF(std::string_view ie, std::string_view uf) {
  return MensagemValidacaoIE(std::string(ie), std::string(uf)).empty();
}

}  // namespace nfe

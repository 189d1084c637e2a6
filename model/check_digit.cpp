// The modulo-11 check digit shared by the access key, drawback acts and
// RECOPI numbers.
#include "model/access_key.h"

namespace nfe {

// Walks the text from its last character, adding each digit times its weight. The weight steps
// toward multiplicadorFinal and resets to multiplicadorInicial once it passes it; the direction
// depends on which bound is larger.
std::string DigitoVerificadorModulo11(std::string_view documento, int multiplicadorInicial,
                                      int multiplicadorFinal) {
  const bool crescente = multiplicadorInicial <= multiplicadorFinal;
  int multiplicador = multiplicadorInicial;
  long long soma = 0;
  for (auto it = documento.rbegin(); it != documento.rend(); ++it) {
    const char c = *it;
    // A non-digit adds nothing but still takes a weight, so in 1a1 the weights are 2, 3 and 4.
    const int valor = c >= '0' && c <= '9' ? c - '0' : 0;
    soma += static_cast<long long>(valor) * multiplicador;
    if (crescente) {
      if (++multiplicador > multiplicadorFinal) multiplicador = multiplicadorInicial;
    } else {
      if (--multiplicador < multiplicadorFinal) multiplicador = multiplicadorInicial;
    }
  }
  const long long resto = soma % 11;
  const long long digito = resto == 0 || resto == 1 ? 0 : 11 - resto;
  return std::to_string(digito);
}

}  // namespace nfe

#pragma once
// State-registration (Inscrição Estadual) rules of the 27 states: each state is
// a record of length, allowed characters and check-digit weights, checked by
// one generic routine.
#include <string>

namespace nfe {

// In/out of the validator's state-registration rule.
struct TValidacaoIE {
  std::string Documento;  // in: normalised number; out: after the state's padding
  std::string UF;
  bool AjustarTamanho = false;
  bool ExibeDigitoCorreto = false;
  // Only the check digits count: the state's fixed leading digits (and
  // Goiás's prefix ranges) are not required, any digit stands there.
  bool ApenasDigitos = false;
  std::string DigitoCalculado;  // out
  std::string MsgErro;          // out: empty when valid
};

// Runs the rule; every failure ends as a message, nothing is raised.
void ValidarInscricaoEstadual(TValidacaoIE& Validacao);

}  // namespace nfe

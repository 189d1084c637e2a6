#pragma once
// The certificate selection dialog is the GUI's: it installs this hook.
// Unset, nothing is selected.
#include <functional>
#include <string>

#include "security/dados_certificado.h"

namespace nfe {

// Answers the index of the chosen certificate in the list, or -1.
using TSelecaoDeCertificado = std::function<int(
    const TListaCertificados& lista, const std::string& titulo, const std::string& texto)>;
TSelecaoDeCertificado& SelecaoDeCertificado();

}  // namespace nfe

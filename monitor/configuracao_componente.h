#pragma once
// Hands the monitor's settings to the NF-e component: certificate, security
// libraries, web services and the folders of the saved files.
#include <functional>
#include <string>

#include "model/document_codes.h"
#include "monitor/configuracao_monitor.h"
#include "security/ssl_types.h"

namespace nfe {

class TVEVuNFe;

// What the component holds before the settings are read: an NFC-e issuer
// with no security library chosen.
void ConfigurarComponentePadrao(TVEVuNFe& componente);

// pastaExecutavel ends with "/". Codes of SSLLib or SSLType outside their
// tables leave the component's choice; a sub-folder that cannot be created is
// skipped. Each refusal goes to log.
void AplicarConfiguracaoNFe(TVEVuNFe& componente, const TConfiguracaoMonitor& cfg,
                            const std::string& pastaExecutavel,
                            const std::function<void(const std::string&)>& log = {});

// The security-library preset of an SSLLib code (the options dialog's list
// order, not the enumeration's); false for a code outside the table.
bool SSLLibDoCodigo(int codigo, TSSLLib& lib);

// The environment the component uses for FAmbienteVar: 0 production,
// anything else homologation.
TpcnTipoAmbiente AmbienteDoMonitor(int ambiente);

// The configured authority's status service, the address the internet
// monitor probes; '' when the table has none for that state.
std::string EnderecoServicoStatus(TVEVuNFe& componente);

}  // namespace nfe

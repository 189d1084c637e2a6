#pragma once
// What must hold before the monitor may send: the settings that cannot be
// missing (the gate) and one call to each service the send depends on (the
// one-time test), each answering the text the status panel shows.
#include <functional>
#include <string>

namespace nfe {

class TVEVuNFe;

// The receipt query with a receipt number; it raises what the service raises.
using TConsultaRecibo = std::function<void(const std::string& recibo)>;

// Why the configured certificate cannot sign, each cause in its own words:
// none configured, its file or serial number not found, not a PFX file, a
// wrong password, expired (its last day still passes) or not valid yet. ''
// when it can.
std::string FalhaCertificado(TVEVuNFe& componente);
// Why the certificate may not sign a sale of the issuer cnpjEmitente: it is
// another company's (another CNPJ root). '' when it may, or when the issuer
// is no CNPJ.
std::string FalhaEmitenteDoCertificado(TVEVuNFe& componente, const std::string& cnpjEmitente);
// Whether a text of FalhaConfiguracaoInicial is about the certificate.
bool EhFalhaCertificado(const std::string& falha);

// The first failing check, in the order the operator fixes them: UF,
// certificate (FalhaCertificado), CSC, CSC identifier. '' when none fails.
std::string FalhaConfiguracaoInicial(const std::string& uf, TVEVuNFe& componente);

// The status service, then the receipt query of a random receipt: only an
// exception counts as a failure, not what the authority answers. The
// please-wait window shows while it runs. '' when both ran.
std::string FalhaTesteSimplificado(TVEVuNFe& componente, const TConsultaRecibo& consultarRecibo);

// The diagnostic report of every check, as shown to the operator.
std::string RelatorioTestesFalhas(TVEVuNFe& componente, bool comInternet, int ambiente,
                                  const TConsultaRecibo& consultarRecibo);

// Until the component has its receipt query, the test names it as missing,
// so that sending is never taken as ready without it.
void ConsultaReciboIndisponivel(const std::string& recibo);
// The receipt query through the component's receipt service.
void ConsultaReciboPeloComponente(TVEVuNFe& componente, const std::string& recibo);

}  // namespace nfe

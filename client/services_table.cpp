/*
 * Resolves a service's address, namespace and SOAP action from an INI-style table held in memory,
 * loaded once from the configuration's WebServices Params. The full lookup builds a section name
 * from model, state and environment and picks the best versioned key there. It then follows each
 * section's Usar entry until an address turns up, and throws on a missing section, a missing Usar
 * or a revisited section. The version found for the address narrows the namespace and SOAP action
 * lookups, which run in the sections named by the WSDL and SoapAction entries. The NF-e subclass
 * takes model, state, environment and version from TConfiguracoesNFe.
 */
#include "client/services_table.h"

#include <vector>

#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

std::string EntreAspas(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TTabelaServicos::TTabelaServicos(TConfiguracoes& AConfiguracoes) : FConfiguracoes(AConfiguracoes) {}

void TTabelaServicos::CarregarParametrosServicos(bool ApenasSeNaoLido) {
  // With ApenasSeNaoLido false the table is rebuilt from the current Params even when already
  // loaded; with true, later changes to Params or the services file have no effect.
  if (ApenasSeNaoLido && FPIniParamsCarregado) return;
  TWebServicesConf& ws = FConfiguracoes.WebServices();
  // Params filled before the first load are used as they stand; only an empty Params list makes
  // WebServices read them.
  if (ws.Params().empty()) ws.LerParams();
  FPIniParams.SetStrings(ws.Params());
  FPIniParamsCarregado = true;
}

void TTabelaServicos::LerServicoChaveDeParams(const std::string& NomeSessao,
                                              const std::string& NomeServico, double& Versao,
                                              std::string& URL) {
  // URL is cleared first, so a missing section or key yields an empty address; a missing section
  // also returns before Versao is touched.
  URL.clear();
  CarregarParametrosServicos(true);
  if (!FPIniParams.SectionExists(NomeSessao)) return;

  // The prefix is upper-cased and each key is upper-cased before comparing, so nfeautorizacao_4.00
  // counts for NfeAutorizacao.
  const std::string prefixo = UpperCase(NomeServico + "_");
  double melhor = 0;
  // The exact key is tried first, with the version written to two decimals: asking 4.0 tries
  // NFESTATUSSERVICO_4.00; an empty value there falls through to the scan.
  std::string chaveEscolhida = prefixo + RealParaTexto(Versao, '.', "0.00");
  if (!FPIniParams.ReadString(NomeSessao, chaveEscolhida, "").empty()) {
    melhor = Versao;
  } else {
    // The scan keeps the highest suffix version not above the asked one: asking 4.00 with _3.10
    // and _1.00 picks _3.10. A suffix that does not parse counts as 0 and is never picked, since
    // it must exceed melhor.
    for (const std::string& chave : FPIniParams.ReadSection(NomeSessao)) {
      const std::string maiuscula = UpperCase(chave);
      if (!maiuscula.starts_with(prefixo)) continue;
      const double numero = TextoParaRealComPadrao(maiuscula.substr(prefixo.size()), 0);
      // Values are not checked here, so an empty _4.00 entry is still chosen when 4.00 is asked,
      // giving an empty address with version 4.00.
      if (numero > melhor && numero <= Versao) {
        melhor = numero;
        chaveEscolhida = chave;
      }
    }
  }
  // With no versioned key that fits, melhor stays 0 and the bare service name is read:
  // NfeInutilizacao=... gives that address with version 0.
  Versao = melhor;
  URL = FPIniParams.ReadString(NomeSessao, melhor > 0 ? chaveEscolhida : NomeServico, "");
}

// Same key choice, used for the namespace and SOAP action sections, with the result written into
// Servico.
void TTabelaServicos::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                  double& Versao, std::string& Servico) {
  LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TTabelaServicos::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                         TpcnTipoAmbiente TipoAmbiente,
                                         const std::string& NomeServico, double& Versao,
                                         std::string& URL, std::string& Servico,
                                         std::string& SoapAction) {
  if (ModeloDFe.empty()) throw RUROdUZiZarivadev("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw RUROdUZiZarivadev("UF não pode ser vazia");
  CarregarParametrosServicos(true);
  // arquivo only names the resource in error messages.
  const std::string& arquivo = FConfiguracoes.WebServices().ResourceName();

  // Model, state and environment form the section name: NFe, SP and production give NFe_SP_P; any
  // other environment gives _H.
  std::string sessao =
      ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TpcnTipoAmbiente::taProducao ? "P" : "H");
  // versao is a working copy, reset from the caller's Versao for each redirected section, so a
  // version narrowed in a section with no address does not carry over.
  double versao = Versao;
  // The address lookup runs first and narrows versao, so the WSDL and SoapAction entries are
  // looked up at the version found for the address, not the asked one.
  auto lerNaSessao = [&] {
    LerServicoChaveDeParams(sessao, NomeServico, versao, URL);
    LerDeParams(FPIniParams.ReadString(sessao, "WSDL", ""), NomeServico, versao, Servico);
    LerDeParams(FPIniParams.ReadString(sessao, "SoapAction", ""), NomeServico, versao, SoapAction);
  };
  lerNaSessao();

  // Sections are compared whole: a name inside another is no circle.
  std::vector<std::string> visitadas;
  // Runs only while no address is found; each pass first rejects a section already visited
  // (SameText ignores letter case), then requires the section to exist, which also reports a
  // missing starting section.
  while (URL.empty()) {
    for (const std::string& v : visitadas) {
      if (SameText(v, sessao))
        throw RUROdUZiZarivadev("Redirecionamento circular detectado: Sessão " +
                                EntreAspas(sessao) + " no arquivo " + EntreAspas(arquivo));
    }
    visitadas.push_back(sessao);
    if (!FPIniParams.SectionExists(sessao))
      throw RUROdUZiZarivadev("Sessão " + EntreAspas(sessao) + ", não encontrada no arquivo " +
                              EntreAspas(arquivo));
    // A missing or empty Usar, with no address found, ends the search with an error that names the
    // service.
    const std::string usar = FPIniParams.ReadString(sessao, "Usar", "");
    if (usar.empty())
      throw RUROdUZiZarivadev("URL para o serviço " + EntreAspas(NomeServico) +
                              " não encontrada na sessão " + EntreAspas(sessao) + " no arquivo " +
                              EntreAspas(arquivo));
    sessao = usar;
    versao = Versao;
    lerNaSessao();
  }

  // The schema step runs only when both callbacks are set and the service maps to a non-empty
  // schema name; it starts from the caller's Versao, not the table's.
  if (NomeServicoParaNomeSchema && LocalizarSchema) {
    const std::string schema = NomeServicoParaNomeSchema(NomeServico);
    if (!schema.empty()) {
      double versaoSchema = Versao;
      LocalizarSchema(schema, versaoSchema);
      // A schema version above 0 replaces the table's: table 4.00 with schema 1.00 gives 1.00.
      if (versaoSchema > 0) versao = versaoSchema;
    }
  }
  // A bare key leaves versao at 0, so the caller's Versao is kept: asking 4.00 and finding only
  // NfeInutilizacao returns 4.00.
  if (versao > 0) Versao = versao;
}

void TTabelaServicos::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                         TpcnTipoAmbiente TipoAmbiente,
                                         const std::string& NomeServico, double& Versao,
                                         std::string& URL) {
  // Namespace and SOAP action are looked up and then discarded.
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

// VersaoBase is a by-value copy that the lookup updates through its reference and that is then
// returned.
double TTabelaServicos::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                          TpcnTipoAmbiente TipoAmbiente,
                                          const std::string& NomeServico, double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return VersaoBase;
}

std::string TTabelaServicos::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                            TpcnTipoAmbiente TipoAmbiente,
                                            const std::string& NomeServico, double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return url;
}

// --- NF-e ----------------------------------------------------------------------

TTabelaServicosNFe::TTabelaServicosNFe(TConfiguracoesNFe& AConfiguracoes)
    : TTabelaServicos(AConfiguracoes) {}

std::string TTabelaServicosNFe::GetNomeModeloDFe() const {
  return ModeloDFToName(ConfNFe().Geral().ModeloDF());
}

void TTabelaServicosNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL,
                                            std::string& Servico, std::string& SoapAction) {
  const TConfiguracoesNFe& conf = ConfNFe();
  std::string uf;
  // Contingency emission types replace the state with the contingency authority's section; every
  // other type uses the configured state.
  switch (conf.Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN:
      uf = "SVC-AN";
      break;
    case TpcnTipoEmissao::teSVCRS:
      uf = "SVC-RS";
      break;
    default:
      uf = conf.WebServices().UF();
  }
  // The caller's Versao is overwritten with the configured layout version, so its incoming value
  // is ignored.
  Versao = VersaoDFToNumber(conf.Geral().VersaoDF());
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  TTabelaServicos::LerServicoDeParams(GetNomeModeloDFe(), uf, conf.WebServices().Ambiente(),
                                      LayOutToServiceName(LayOutServico), Versao, URL, Servico,
                                      SoapAction);
}

std::string TTabelaServicosNFe::LerVersaoDeParams(TLayOut LayOutServico) {
  const TConfiguracoesNFe& conf = ConfNFe();
  // Uses the configured state even under contingency emission.
  const double versao = TTabelaServicos::LerVersaoDeParams(
      GetNomeModeloDFe(), conf.WebServices().UF(), conf.WebServices().Ambiente(),
      LayOutToServiceName(LayOutServico), VersaoDFToNumber(conf.Geral().VersaoDF()));
  // Written with a dot and two decimals: 3.1 becomes 3.10.
  return RealParaTexto(versao, '.', "0.00");
}

}  // namespace nfe

#pragma once
// Lookups in the services address table: for a document kind, a state (or a
// contingency authority) and an environment, the address of each service by
// layout version, with its namespace and SOAP action; sections that share
// another authority's services redirect to it with "Usar". The component
// holds one table and forwards its lookups to it.
#include <functional>
#include <string>

#include "client/configuracoes.h"
#include "model/document_codes.h"
#include "model/layout_codes.h"
#include "platform/ini_file.h"

namespace nfe {

class TTabelaServicos {
 public:
  explicit TTabelaServicos(TConfiguracoes& AConfiguracoes);
  virtual ~TTabelaServicos() = default;
  TTabelaServicos(const TTabelaServicos&) = delete;
  TTabelaServicos& operator=(const TTabelaServicos&) = delete;

  // The schema stem of a service's request ('' for none) and the search of
  // the newest schema file of that stem not above a version (in and out).
  // Unset: the schema step of the full lookup is skipped.
  std::function<std::string(const std::string& NomeServico)> NomeServicoParaNomeSchema;
  std::function<std::string(const std::string& NomeSchema, double& Versao)> LocalizarSchema;

  // Loads the table once (ApenasSeNaoLido) from WebServices.Params, filling
  // Params from the services file or the carried table when it is empty.
  void CarregarParametrosServicos(bool ApenasSeNaoLido = true);
  bool IniParamsCarregado() const { return FPIniParamsCarregado; }
  const TMemIniFile& IniParams() const { return FPIniParams; }

  // The best key of a service inside one section: the exact version, or the
  // highest version below it, or the bare service name.
  void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                               double& Versao, std::string& URL);
  void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                   std::string& Servico);
  // Full lookup with redirection; errors name state, kind, environment and service.
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                          TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                          double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                          TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                          double& Versao, std::string& URL);
  double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                           TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                           double VersaoBase);
  std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                             TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                             double VersaoBase);

 protected:
  TConfiguracoes& FConfiguracoes;

 private:
  TMemIniFile FPIniParams;
  bool FPIniParamsCarregado = false;
};

// The NF-e lookups by service kind: the contingency emission types go to the
// SVC-AN or SVC-RS section; the version is the configured layout's.
class TTabelaServicosNFe : public TTabelaServicos {
 public:
  explicit TTabelaServicosNFe(TConfiguracoesNFe& AConfiguracoes);

  using TTabelaServicos::LerServicoDeParams;
  using TTabelaServicos::LerVersaoDeParams;
  void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL,
                          std::string& Servico, std::string& SoapAction);
  // The version found for the configured state (no contingency substitution),
  // as text with two decimals.
  std::string LerVersaoDeParams(TLayOut LayOutServico);
  // "NFCe" or "NFe" by the configured model.
  std::string GetNomeModeloDFe() const;

 private:
  TConfiguracoesNFe& ConfNFe() { return static_cast<TConfiguracoesNFe&>(FConfiguracoes); }
  const TConfiguracoesNFe& ConfNFe() const {
    return static_cast<const TConfiguracoesNFe&>(FConfiguracoes);
  }
};

}  // namespace nfe

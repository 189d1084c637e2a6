#pragma once
// TNFeStatusServico asks the authority of the configured state and
// environment whether its NF-e services run (status 107) and how long a batch
// takes on average.
#include <string>

#include "client/dfe_web_service.h"

namespace nfe {

class TNFeStatusServico : public TNFeWebService {
 public:
  explicit TNFeStatusServico(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TNFeStatusServico"; }

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  TDateTime dhRetorno() const { return FdhRetorno; }
  const std::string& xObs() const { return FxObs; }

  // Host name of the shared virtual authority whose receipt times come one
  // hour off outside summer time.
  const std::string& HostAutoridadeVirtual() const { return FHostAutoridadeVirtual; }
  void HostAutoridadeVirtual(const std::string& v) { FHostAutoridadeVirtual = v; }

 protected:
  void DefinirServicoEAction() override;
  void PrepararIntegrador() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string TextoErro(const std::exception& E) override;

 private:
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  int FTMed = 0;
  TDateTime FdhRetorno = 0;
  std::string FxObs;
  std::string FHostAutoridadeVirtual = "svrs.rs.gov.br";
};

}  // namespace nfe

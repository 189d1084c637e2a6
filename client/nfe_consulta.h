#pragma once
// TNFeConsulta asks the authority of the key's state for the situation of one
// invoice: authorised, cancelled or unknown, with its protocol and events.
// When the invoice is loaded in the component it gets the protocol, its
// processed document is rebuilt and saved.
#include <memory>
#include <string>
#include <vector>

#include "client/cons_sit_nfe.h"
#include "client/dfe_web_service.h"

namespace nfe {

class TNotasFiscais;

class TNFeConsulta : public TNFeWebService {
 public:
  TNFeConsulta(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;
  std::string ClassName() const override { return "TNFeConsulta"; }

  const std::string& NFeChave() const { return FNFeChave; }
  // Raises EVEVuNFeException for a text that is no valid access key.
  void NFeChave(const std::string& AValue);
  bool ExtrairEventos() const { return FExtrairEventos; }
  void ExtrairEventos(bool v) { FExtrairEventos = v; }

  // The invoice's authorisation protocol whenever the reply carries one;
  // only a reply without it gives the cancellation's.
  const std::string& Protocolo() const { return FProtocolo; }
  TDateTime DhRecbto() const { return FDhRecbto; }
  // The cancellation's protocol and time, when the reply shows one.
  const std::string& ProtocoloCancelamento() const { return FProtocoloCancelamento; }
  TDateTime DhCancelamento() const { return FDhCancelamento; }
  const std::string& XMotivo() const { return FXMotivo; }
  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& RetNFeDFe() const { return FRetNFeDFe; }
  TProcNFe& protNFe() { return *FprotNFe; }
  TRetCancNFe& retCancNFe() { return *FretCancNFe; }
  TRetEventoNFeCollection& procEventoNFe() { return *FprocEventoNFe; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string PrefixoDosArquivos() override;
  std::string TagUFSoap() override;

 private:
  void AtualizarNota(const TRetConsSitNFe& retorno);
  // The processed events of the reply: the procEventoNFe elements of its
  // retConsSitNFe, as the parsed reply has them.
  std::vector<const xmlNode*> EventosDoRetorno() const;
  void GravarEventosExtraidos(const std::vector<const xmlNode*>& eventos);

  std::string FNFeChave;
  bool FExtrairEventos = false;
  TNotasFiscais* FNotasFiscais;
  std::string FProtocolo;
  TDateTime FDhRecbto = 0;
  std::string FProtocoloCancelamento;
  TDateTime FDhCancelamento = 0;
  std::string FXMotivo;
  std::string Fversao;
  TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  int FcUF = 0;
  std::string FRetNFeDFe;
  std::unique_ptr<TProcNFe> FprotNFe;
  std::unique_ptr<TRetCancNFe> FretCancNFe;
  std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

}  // namespace nfe

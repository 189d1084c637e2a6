#pragma once
// TNFeEnvEvento sends a batch of NF-e events to the authority's event
// service and writes each event's answer back: the batch is accepted with
// status 128 and each event registered with 135, 136 or 155, for which the
// processed-event document (signed event and answer) is built and saved.
#include <cstdint>
#include <memory>
#include <string>

#include "client/dfe_web_service.h"
#include "client/evento_nfe.h"
#include "client/ret_evento_nfe.h"

namespace nfe {

class TNFeEnvEvento : public TNFeWebService {
 public:
  TNFeEnvEvento(TVEVuNFe& AOwner, TEventoNFe& AEvento);

  void Clear() override;
  std::string ClassName() const override { return "TNFeEnvEvento"; }

  int64_t idLote() const { return FidLote; }
  void idLote(int64_t v) { FidLote = v; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }
  // Why a registered event's processed document could not be saved; the
  // event stays registered. Empty when every file was written.
  const std::string& ErroGravacao() const { return FErroGravacao; }

  // True when the authority registered the event (135, 136, 155).
  static bool EventoRegistrado(int cStat);

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string PrefixoDosArquivos() override;

 private:
  std::string MontarProcEvento(int i, int j, const std::string& versao) const;
  void SalvarProcEvento(TInfEventoCollectionItem& item, TRetInfEvento& retorno,
                        const std::string& texto);

  int64_t FidLote = 0;
  TEventoNFe* FEvento;
  int FcStat = 0;
  std::string FxMotivo;
  TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno;
  std::string FErroGravacao;
};

}  // namespace nfe

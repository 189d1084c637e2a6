#pragma once
// TNFeRecepcao submits the signed invoices of the collection as one batch
// (enviNFe). For later processing the authority answers with a receipt
// (103) to ask the result with; synchronously it answers with the single
// invoice's protocol, which goes into the invoice together with its
// processed document (nfeProc).
#include <memory>
#include <string>

#include "client/cons_sit_nfe.h"
#include "client/nfe_servico_lote.h"
#include "client/ret_env_nfe.h"

namespace nfe {

class TNFeRecepcao : public TNFeServicoLote {
 public:
  TNFeRecepcao(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;
  std::string ClassName() const override { return "TNFeRecepcao"; }

  std::string Lote() const;
  void Lote(const std::string& v) { FLote = v; }
  std::string Recibo() const;
  bool Sincrono() const { return FSincrono; }
  void Sincrono(bool v) { FSincrono = v; }
  bool Zipado() const { return FZipado; }
  void Zipado(bool v) { FZipado = v; }

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  // The protocol's status when the answer carries one (100, 110, 204, 302,
  // ...), else the answer's (103, 225, ...).
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  // Set only when the protocol went into an invoice of the batch.
  const std::string& Protocolo() const { return FProtocolo; }

  const TRetConsSitNFe& NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }
  const TretEnvNFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  TLayOut LayoutAutorizacao() const override { return TLayOut::LayNfeAutorizacao; }
  TLayOut LayoutRecepcao() const override { return TLayOut::LayNfeRecepcao; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string PrefixoDosArquivos() override;

 private:
  bool LeituraAssincrona() const;
  bool TratarRespostaSincrona();

  std::string FLote;
  std::string FRecibo;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  TDateTime FdhRecbto = 0;
  int FTMed = 0;
  std::string FProtocolo;
  bool FSincrono = false;
  bool FZipado = false;
  std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
  std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

}  // namespace nfe

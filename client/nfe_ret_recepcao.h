#pragma once
// The result of a batch, asked for with its receipt (consReciNFe).
// TNFeRetRecepcao waits, asks again while the authority is still processing
// (105) and writes each returned protocol into its invoice; TNFeRecibo asks
// once and leaves the invoices alone: its caller reads NFeRetorno itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/cons_reci_dfe.h"
#include "client/nfe_servico_lote.h"

namespace nfe {

// What both receipt services share: the request, the address and the reading
// of the answer.
class TNFeServicoRecibo : public TNFeServicoLote {
 public:
  TNFeServicoRecibo(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  std::string Recibo() const;
  void Recibo(const std::string& v) { FRecibo = v; }

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cMsg() const { return FcMsg; }
  const std::string& xMsg() const { return FxMsg; }
  const TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  // Resets the answer's fields and starts a new reader.
  void LimparRetorno();
  TLayOut LayoutAutorizacao() const override { return TLayOut::LayNfeRetAutorizacao; }
  TLayOut LayoutRecepcao() const override { return TLayOut::LayNfeRetRecepcao; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  // Reads the answer into NFeRetorno and the service's fields.
  void LerResposta();
  std::string TextoResumo() override;

  std::string FRecibo;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcMsg = 0;
  std::string FxMsg;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeServicoRecibo {
 public:
  TNFeRetRecepcao(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  // Waits, asks until the batch is processed or the attempts run out, then
  // writes the protocols into the invoices: True when at least one invoice
  // of the collection is confirmed.
  bool Executar() override;
  void Clear() override;
  std::string ClassName() const override { return "TNFeRetRecepcao"; }

  const std::string& Protocolo() const { return FProtocolo; }
  void Protocolo(const std::string& v) { FProtocolo = v; }
  const std::string& ChaveNFe() const { return FChaveNFe; }
  void ChaveNFe(const std::string& v) { FChaveNFe = v; }

  // How the calling thread waits between queries; tests put their own.
  std::function<void(uint32_t milissegundos)> Pausar;

 protected:
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string TextoResumo() override;
  std::string PrefixoDosArquivos() override;

 private:
  bool TratarProtocolos();

  std::string FProtocolo;
  std::string FChaveNFe;
};

class TNFeRecibo : public TNFeServicoRecibo {
 public:
  TNFeRecibo(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;
  std::string ClassName() const override { return "TNFeRecibo"; }

 protected:
  bool TratarResposta() override;
};

}  // namespace nfe

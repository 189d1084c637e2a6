#pragma once
// TVEVuNFe: the component that issues NF-e and NFC-e documents. It adds to
// the base the invoice collection, the web-service objects, the processing
// status, the batch operations and the NFC-e QR code.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "client/evento_nfe.h"
#include "client/inut_nfe.h"
#include "client/notas_fiscais.h"
#include "client/vevu_dfe.h"
#include "client/web_services.h"
#include "model/layout_codes.h"

namespace nfe {

class TVEVuDFeDANFeReport;

// Staging area of correction letters.
class TCartaCorrecao {
 public:
  TEventoNFe& CCe() { return FCCe; }

 private:
  TEventoNFe FCCe;
};

class TVEVuNFe : public TVEVuDFe {
 public:
  TVEVuNFe();
  ~TVEVuNFe() override;

  TConfiguracoesNFe& Configuracoes() {
    return static_cast<TConfiguracoesNFe&>(TVEVuDFe::Configuracoes());
  }
  TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
  TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }
  TEventoNFe& EventoNFe() { return *FEventoNFe; }
  TinutNFe& InutNFe() { return *FInutNFe; }
  TWebServices& WebServices() { return *FWebServices; }
  // The linked print-out component, not owned; its VEVuNFe follows this link.
  TVEVuDFeDANFeReport* DANFE() const { return FDANFE; }
  void DANFE(TVEVuDFeDANFeReport* AValue);
  TStatusVEVuNFe Status() const { return FStatus; }
  // Stores a new status and fires OnStatusChange.
  void SetStatus(TStatusVEVuNFe stNewStatus);

  // The services-table lookups by service kind for the configured document
  // kind, state (or contingency authority) and environment.
  void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL,
                          std::string& Servico, std::string& SoapAction) {
    TabelaServicosNFe().LerServicoDeParams(LayOutServico, Versao, URL, Servico, SoapAction);
  }
  std::string LerVersaoDeParams(TLayOut LayOutServico) {
    return TabelaServicosNFe().LerVersaoDeParams(LayOutServico);
  }

  std::string GetNomeModeloDFe() override;
  std::string GetNameSpaceURI() override;
  std::string NomeServicoParaNomeSchema(const std::string& NomeServico) override;

  // Signs, validates and sends the loaded invoices as one batch; with
  // Imprimir and a linked print-out, prints each one the authority confirmed.
  bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false,
              bool Zipado = false);
  bool Enviar(int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
  // Completes the queued events from the loaded invoices and sends them as
  // batch idLote; each event's own answer is in its RetInfEvento.
  bool EnviarEvento(int64_t idLote);
  // Cancels every loaded invoice; raises unless each cancellation was registered.
  bool Cancelamento(const std::string& AJustificativa, int64_t ALote = 0);
  bool EnviarCartaCorrecao(int64_t idLote);
  // Protocol query of a key, or of every loaded invoice.
  bool Consultar(const std::string& AChave = "", bool AExtrairEventos = false);
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                  int ANumInicial, int ANumFinal);

  // CSC administration and document distribution: a False answer of the
  // authority is raised with its reason.
  bool AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                      const std::string& ACodigoCSC);
  bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                       const std::string& ANSU, const std::string& AchNFe = "");
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF,
                                const std::string& AultNSU);
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF,
                                  const std::string& AchNFe);

  // Shows the e-mail status while the message goes, and idle afterwards.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr,
                   const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr,
                   std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                   const std::vector<std::string>* sReplyTo = nullptr,
                   const std::vector<std::string>* sBCC = nullptr) override;
  // E-mails the event batch's XML with its PDF from the linked print-out.
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                         const std::vector<std::string>* sMensagem = nullptr,
                         const std::vector<std::string>* sCC = nullptr,
                         const std::vector<std::string>* Anexos = nullptr,
                         const std::vector<std::string>* sReplyTo = nullptr);
  // The event batch's XML, generated when there is none yet.
  bool GravarStream(std::ostream& AStream);
  // Hand the event or voiding document to the linked print-out; without one,
  // "Componente DANFE não associado.".
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();

  TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);
  std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                           const std::string& Destinatario, TDateTime DataHoraEmissao,
                           Currency ValorTotalNF, Currency ValorTotalICMS,
                           const std::string& DigestValue, double Versao);
  std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);

  static bool CstatConfirmada(int AValue);
  static bool CstatProcessado(int AValue);
  static bool CstatCancelada(int AValue);
  static bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

  std::string GerarChaveContingencia(const TNFe& FNFe);
  TSchemaNFe IdentificaSchema(const std::string& AXML);
  std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
  std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

 protected:
  std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;
  std::unique_ptr<TTabelaServicos> CriarTabelaServicos() override;

 private:
  // The linked print-out; without one, "Componente DANFE não associado."
  // through GerarException, and null when the log handler took it as handled.
  TVEVuDFeDANFeReport* DANFEAssociado();
  TTabelaServicosNFe& TabelaServicosNFe() {
    return static_cast<TTabelaServicosNFe&>(TabelaServicos());
  }

  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
  std::unique_ptr<TEventoNFe> FEventoNFe;
  std::unique_ptr<TinutNFe> FInutNFe;
  TStatusVEVuNFe FStatus = TStatusVEVuNFe::stIdle;
  std::unique_ptr<TWebServices> FWebServices;
  TVEVuDFeDANFeReport* FDANFE = nullptr;
};

}  // namespace nfe

#pragma once
// What the authority remembers: authorised invoices, events (cancellations
// among them), voided ranges, receipts of asynchronous batches and the
// documents it distributes. In memory, or also in a file for the demo, to
// which each change is appended as it is made: a request costs the same
// whether the file holds ten sales or ten thousand.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"
#include "platform/file_descriptor.h"

namespace nfe::authority {

struct TNotaRegistrada {
  std::string chave;
  std::string cnpjEmitente, cnpjDestinatario;
  int modelo = 0, serie = 0, numero = 0;
  int cStat = 0;  // 100, 110, 301, 302
  std::string nProt, digVal, dhRecbto;
  TDateTime autorizadaEm = 0;
  std::string nfe;      // the NFe element as received
  std::string protNFe;  // the protocol as answered
  std::string dhEmi;    // as the invoice gives it
};

struct TEventoRegistrado {
  std::string id;  // "ID" + tpEvento + key + sequence
  std::string chave, tpEvento;
  int cStat = 0;  // 135, 136, 155
  std::string nProt, dhRegEvento;
  std::string procEventoNFe;
  std::string cnpj;  // the author's
};

struct TInutilizacaoRegistrada {
  std::string cnpj;
  int modelo = 0, serie = 0, ano = 0, inicio = 0, fim = 0;
  std::string nProt, dhRecbto;
};

struct TReciboPendente {
  std::string nRec;
  int consultasPendentes = 0;           // answers of 105 still to give
  std::vector<std::string> protocolos;  // protNFe elements
  int cUF = 0;
};

struct TDocumentoDistribuido {
  int64_t nsu = 0;
  std::string schema;              // "procNFe_v4.00", "procEventoNFe_v1.00"
  std::string xml;                 // empty for an authorised invoice: built from `chave`
  std::vector<std::string> cnpjs;  // who may receive it
  std::string chave;               // the authorised invoice it is, when xml is empty
};

class TAuthorityState {
 public:
  // `arquivo` empty keeps everything in memory; otherwise what it holds is
  // read now (a last line cut short by a crash is dropped) and every change
  // is appended to it.
  explicit TAuthorityState(std::string arquivo = "");

  const std::map<std::string, TNotaRegistrada>& Notas() const { return notas_; }
  const std::map<std::string, TEventoRegistrado>& Eventos() const { return eventos_; }
  const std::vector<TInutilizacaoRegistrada>& Inutilizacoes() const { return inutilizacoes_; }
  const std::vector<TDocumentoDistribuido>& Documentos() const { return documentos_; }

  const TNotaRegistrada* Nota(const std::string& chave) const;
  // The key of the invoice of that issuer, model, series and number, or "".
  std::string ChaveDoNumero(const std::string& cnpj, int modelo, int serie, int numero) const;
  // The first authorised invoice of a number in the range, or null.
  const TNotaRegistrada* NotaNaFaixa(const std::string& cnpj, int modelo, int serie, int inicio,
                                     int fim) const;
  // The events registered for a key, in the order of their ids.
  std::vector<const TEventoRegistrado*> EventosDaChave(const std::string& chave) const;
  // The cancellation registered for a key, or null.
  const TEventoRegistrado* Cancelamento(const std::string& chave) const;
  // The voided range holding that number, or null.
  const TInutilizacaoRegistrada* InutilizacaoDe(const std::string& cnpj, int modelo, int serie,
                                                int numero) const;
  TReciboPendente* Recibo(const std::string& nRec);
  // A distributed document's text.
  std::string XmlDoDocumento(const TDocumentoDistribuido& d) const;
  // The documents one CNPJ may receive, in NSU order.
  std::vector<const TDocumentoDistribuido*> DocumentosDe(const std::string& cnpj) const;

  // The next protocol or receipt number, 15 digits; "" once their sequence
  // has run out (the number is never handed out twice).
  std::string NovoProtocolo(int cUF);
  std::string NovoRecibo(int cUF);

  // Each change is kept (and appended to the file) as it is made.
  void RegistrarNota(const TNotaRegistrada& n);
  void RegistrarEvento(const TEventoRegistrado& e);
  void RegistrarInutilizacao(const TInutilizacaoRegistrada& i);
  void RegistrarRecibo(const TReciboPendente& r);
  // Puts a document into the distribution, under the next NSU; an
  // authorised invoice by its key alone. False, and nothing kept, once the
  // NSUs have run out.
  bool Distribuir(const std::string& schema, const std::string& xml, std::vector<std::string> cnpjs,
                  const std::string& chave = "");

 private:
  void Ler();
  void Aplicar(const std::string& tipo, const std::vector<std::string>& c);
  void Anexar(const std::string& linha);
  void GuardarNota(const TNotaRegistrada& n);
  void GuardarEvento(const TEventoRegistrado& e);
  void GuardarDocumento(TDocumentoDistribuido d);

  std::string arquivo_;
  std::unique_ptr<FileDescriptor> fd_;
  int64_t sequencia_ = 0;
  int64_t ultimoNsu_ = 0;

  std::map<std::string, TNotaRegistrada> notas_;      // by key
  std::map<std::string, TEventoRegistrado> eventos_;  // by event id
  std::vector<TInutilizacaoRegistrada> inutilizacoes_;
  std::map<std::string, TReciboPendente> recibos_;
  std::vector<TDocumentoDistribuido> documentos_;
  // Indexes, so that no request walks everything kept.
  std::map<std::tuple<std::string, int, int, int>, std::string> porNumero_;
  std::multimap<std::string, std::string> eventosPorChave_;  // key -> event id
  std::unordered_map<std::string, std::vector<size_t>> documentosPorCnpj_;
};

}  // namespace nfe::authority

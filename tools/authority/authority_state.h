#pragma once
// What the authority remembers: authorised invoices, events (cancellations
// among them), voided ranges, receipts of asynchronous batches and the
// documents it distributes. In memory, or kept in a file for the demo.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/date_time.h"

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
  std::string schema;  // "procNFe_v4.00", "procEventoNFe_v1.00"
  std::string xml;
  std::vector<std::string> cnpjs;  // who may receive it
};

class TAuthorityState {
 public:
  // `arquivo` empty keeps everything in memory; otherwise it is read now and
  // written again after every change.
  explicit TAuthorityState(std::string arquivo = "");

  std::map<std::string, TNotaRegistrada> notas;      // by key
  std::map<std::string, TEventoRegistrado> eventos;  // by event id
  std::vector<TInutilizacaoRegistrada> inutilizacoes;
  std::map<std::string, TReciboPendente> recibos;
  std::vector<TDocumentoDistribuido> documentos;

  // The cancellation registered for a key, or null.
  const TEventoRegistrado* Cancelamento(const std::string& chave) const;
  // The voided range holding that number, or null.
  const TInutilizacaoRegistrada* InutilizacaoDe(const std::string& cnpj, int modelo, int serie,
                                                int numero) const;

  std::string NovoProtocolo(int cUF);  // 15 digits
  std::string NovoRecibo(int cUF);     // 15 digits
  void Distribuir(const std::string& schema, const std::string& xml,
                  std::vector<std::string> cnpjs);
  void Gravar() const;

 private:
  void Ler();
  std::string arquivo_;
  int64_t sequencia_ = 0;
  int64_t ultimoNsu_ = 0;
};

}  // namespace nfe::authority

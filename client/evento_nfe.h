#pragma once
// NF-e events: statements about an invoice already issued (cancellation,
// cancellation by substitution, correction letter, the recipient's
// manifestations, EPEC and the other kinds of the national layout). The
// batch TEventoNFe writes the unsigned envEvento request that carries them;
// each event also keeps the authority's answer once it is known.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/codes.h"
#include "model/document_codes.h"
#include "model/event_codes.h"
#include "model/gerador.h"
#include "model/nfe.h"
#include "model/signature.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/object_list.h"

namespace nfe {

class EventoException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDestinatario {
 public:
  std::string UF;
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

class TitemPedidoCollectionItem {
 public:
  int numItem = 0;
  Currency qtdeItem;
};
class TitemPedidoCollection : public TVEVuObjectList<TitemPedidoCollectionItem> {
 public:
  TitemPedidoCollectionItem& New() { return Add(); }
};

class TRetchNFePendCollectionItem {
 public:
  std::string ChavePend;
};
class TRetchNFePendCollection : public TVEVuObjectList<TRetchNFePendCollectionItem> {
 public:
  TRetchNFePendCollectionItem& New() { return Add(); }
};

// The authority's answer for one event.
class TRetInfEvento {
 public:
  std::string Id;
  std::string NomeArquivo;  // the saved processed-event file
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
  TRetchNFePendCollection chNFePend;
  std::string XML;  // the processed event document, empty when not registered
  // The retEvento element as the authority wrote it, its signature included.
  std::string XMLretEvento;
};

class TDetEvento {
 public:
  std::string versao;
  std::string descEvento;
  std::string xCorrecao;
  // Setting an empty text stores the correction letter's conditions of use.
  const std::string& xCondUso() const { return FxCondUso; }
  void xCondUso(const std::string& v);
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TpcnTipoAutor tpAutor = TpcnTipoAutor::taEmpresaEmitente;
  std::string verAplic;
  TDateTime dhEmi = 0;
  TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
  std::string IE;
  TDestinatario dest;
  Currency vNF;
  Currency vICMS;
  Currency vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  std::string chNFeRef;
  TDateTime dhEntrega = 0;
  std::string nDoc;
  std::string xNome;
  double latGPS = 0;
  double longGPS = 0;
  std::string hashComprovante;
  TDateTime dhHashComprovante = 0;
  std::string nProtEvento;
  TautXMLCollection autXML;
  TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;

 private:
  std::string FxCondUso;
};

class TInfEvento {
 public:
  std::string id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string CNPJ;
  // The stored code, or the key's state when none was set.
  int cOrgao() const;
  void cOrgao(int v) { FcOrgao = v; }
  std::string chNFe;
  TDateTime dhEvento = 0;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  // Six-digit code of tpEvento.
  std::string TipoEvento() const;
  // The text written in descEvento.
  std::string DescEvento() const;
  static std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento);

 private:
  int FcOrgao = 0;
};

class TInfEventoCollectionItem {
 public:
  TInfEvento InfEvento;
  TSignature signature;
  TRetInfEvento RetInfEvento;
  std::string XML;
};
class TInfEventoCollection : public TVEVuObjectList<TInfEventoCollectionItem> {
 public:
  TInfEventoCollectionItem& New() { return Add(); }
};

class TEventoNFe {
 public:
  TGerador Gerador;
  int64_t idLote = 0;
  TInfEventoCollection Evento;
  std::string Versao;

  // Writes the envEvento batch into Gerador.ArquivoFormatoXML and stores each
  // event's Id; True when no alert was collected.
  bool GerarXML();
  bool LerXML(const std::string& CaminhoArquivo);
  // Appends one event read from an event, processed-event or reply document.
  bool LerXMLFromString(const std::string& AXML);
  // Appends the events of INI text or of an INI file.
  bool LerFromIni(const std::string& AIniString, bool CCe = false);
  std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;
};

}  // namespace nfe

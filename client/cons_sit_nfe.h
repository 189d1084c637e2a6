#pragma once
// The protocol query's request (consSitNFe) and the reader of its reply
// (retConsSitNFe): the invoice's situation, its authorisation protocol, the
// cancellation data of older layouts and its registered events.
#include <memory>
#include <string>

#include "client/ret_evento_nfe.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "model/proc_nfe.h"

namespace nfe {

class TConsSitNFe {
 public:
  TGerador Gerador;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string chNFe;
  std::string Versao;

  bool GerarXML();
  std::string ObterNomeArquivo() const;
};

class TRetCancNFe {
 public:
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  TDateTime dhRecbto = 0;
  int cStat = 0;
  int cUF = 0;
  std::string chNFE;
  std::string verAplic;
  std::string nProt;
  std::string xMotivo;
};

class TRetEventoNFeCollectionItem {
 public:
  TRetEventoNFe RetEventoNFe;
};
class TRetEventoNFeCollection : public TVEVuObjectList<TRetEventoNFeCollectionItem> {
 public:
  TRetEventoNFeCollectionItem& New() { return Add(); }
};

class TRetConsSitNFe {
 public:
  TLeitor Leitor;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string chNfe;
  TProcNFe protNFe;
  TRetCancNFe retCancNFe;
  std::unique_ptr<TRetEventoNFeCollection> procEventoNFe;
  std::string nRec;
  std::string XMLprotNFe;  // the protNFe element as received
  // Why the reply, which says the invoice is authorised or holds its
  // protocol, proves no authorisation (no protocol, an incomplete one, two
  // of them); "" otherwise.
  std::string MotivoSemAutorizacao;

  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);
};

}  // namespace nfe

#pragma once
// TRetEventoNFe reads the event service's reply (retEnvEvento), a single
// retEvento, and event or processed-event documents.
#include <cstdint>
#include <string>

#include "client/evento_nfe.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"

namespace nfe {

class TRetInfEventoCollectionItem {
 public:
  TRetInfEvento RetInfEvento;
};
class TRetInfEventoCollection : public TVEVuObjectList<TRetInfEventoCollectionItem> {
 public:
  TRetInfEventoCollectionItem& New() { return Add(); }
};

class TRetEventoNFe {
 public:
  int64_t idLote = 0;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  TLeitor Leitor;  // the text to read in Arquivo
  int cStat = 0;
  int cOrgao = 0;
  std::string xMotivo;
  TRetInfEventoCollection retEvento;
  TInfEvento InfEvento;
  TSignature signature;
  std::string XML;

  // Reads Leitor's text; False when it holds neither an event nor a reply,
  // or cannot be read.
  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);
};

}  // namespace nfe

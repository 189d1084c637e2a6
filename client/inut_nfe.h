#pragma once
// Voiding of invoice numbers: the request document inutNFe (written, and
// read back from a stored file) and the reader of the authority's reply.
#include <string>

#include "model/codes.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "model/signature.h"
#include "platform/date_time.h"

namespace nfe {

class TRetInutNFe {
 public:
  std::string versao;
  std::string Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  TLeitor Leitor;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string XMLRetorno;  // the retInutNFe element as read, for the stored document

  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);
};

class TinutNFe {
 public:
  TGerador Gerador;
  TLeitor Leitor;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  std::string ID;
  std::string Versao;
  TRetInutNFe RetInutNFe;
  TSignature signature;
  std::string XML;

  bool GerarXML();
  std::string ObterNomeArquivo() const;
  bool LerXML(const std::string& CaminhoArquivo);
  bool LerXMLFromString(const std::string& AXML);
};

}  // namespace nfe

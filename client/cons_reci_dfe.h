#pragma once
// The receipt query's messages: TConsReciDFe asks for the result of a batch
// by its receipt number (consReciNFe), TRetConsReciDFe reads the answer
// (retConsReciNFe) with one protocol per invoice of the batch.
#include <string>

#include "model/codes.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"
#include "platform/object_list.h"

namespace nfe {

class TConsReciDFe {
 public:
  // ANameSpace: the whole namespace attribute text written on the root;
  // AtagGrupoMsg: text appended to the root's name ("NFe").
  TConsReciDFe(const std::string& AVersao, const std::string& ANameSpace,
               const std::string& AtagGrupoMsg);

  TGerador& Gerador() { return FGerador; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  void tpAmb(TpcnTipoAmbiente v) { FtpAmb = v; }
  const std::string& nRec() const { return FnRec; }
  void nRec(const std::string& v) { FnRec = v; }

  // Writes the request into Gerador.ArquivoFormatoXML, without declaration;
  // True when the writer raised no alert.
  bool GerarXML();
  // The receipt's digits followed by "-ped-rec.xml".
  std::string ObterNomeArquivo() const;

 private:
  TGerador FGerador;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FnRec;
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
};

// One invoice's protocol in a receipt answer.
struct TProtDFeCollectionItem {
  std::string Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string verAplic;
  std::string chDFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string XMLprotDFe;  // the whole protocol element as received
  int cMSg = 0;
  std::string xMsg;
  // Why this protocol, of an authorisation, proves none (it is incomplete,
  // or its key has another protocol in the same reply); "" otherwise.
  std::string MotivoSemAutorizacao;
};

using TProtDFeCollection = TVEVuObjectList<TProtDFeCollectionItem>;

class TRetConsReciDFe {
 public:
  explicit TRetConsReciDFe(const std::string& AtagGrupoMsg) : FtagGrupoMsg(AtagGrupoMsg) {}

  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no readable answer.
  bool LerXML();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXML(const xmlNode* de);

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  const std::string& nRec() const { return FnRec; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  int cMsg() const { return FcMsg; }
  const std::string& xMsg() const { return FxMsg; }
  const TProtDFeCollection& ProtDFe() const { return FProtDFe; }

 private:
  TLeitor FLeitor;
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  std::string FnRec;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  int FcMsg = 0;
  std::string FxMsg;
  TProtDFeCollection FProtDFe;
  std::string FtagGrupoMsg;
};

}  // namespace nfe

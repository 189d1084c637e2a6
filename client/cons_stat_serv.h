#pragma once
// The status service's messages: TConsStatServ writes the request that asks
// the authority whether its services run (consStatServ), TRetConsStatServ
// reads its answer (retConsStatServ).
#include <string>

#include "model/document_codes.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"

namespace nfe {

class TConsStatServ {
 public:
  // ANameSpace: the whole namespace attribute text written on the root;
  // AtagGrupoMsg: text appended to the root's name.
  TConsStatServ(const std::string& AVersao, const std::string& ANameSpace,
                const std::string& AtagGrupoMsg, bool AGerarcUF);

  TGerador& Gerador() { return FGerador; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  void tpAmb(TpcnTipoAmbiente v) { FtpAmb = v; }
  int cUF() const { return FcUF; }
  void cUF(int v) { FcUF = v; }

  // Writes the request into Gerador.ArquivoFormatoXML, without declaration;
  // True when the writer raised no alert.
  bool GerarXML();
  // "yyyymmddhhnnss-ped-sta.xml" of the current moment.
  std::string ObterNomeArquivo() const;

 private:
  TGerador FGerador;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  int FcUF = 0;
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
  bool FGerarcUF;
};

class TRetConsStatServ {
 public:
  explicit TRetConsStatServ(const std::string& AtagGrupoMsg = "") : FtagGrupoMsg(AtagGrupoMsg) {}

  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False, with every field as it was, when it holds
  // no readable answer.
  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  const std::string& verAplic() const { return FverAplic; }
  int tMed() const { return FtMed; }
  TDateTime dhRetorno() const { return FdhRetorno; }
  const std::string& xObs() const { return FxObs; }

 private:
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  TDateTime FdhRecbto = 0;
  int FcStat = 0;
  TLeitor FLeitor;
  std::string FxMotivo;
  int FcUF = 0;
  std::string FverAplic;
  int FtMed = 0;
  TDateTime FdhRetorno = 0;
  std::string FxObs;
  std::string FtagGrupoMsg;
};

}  // namespace nfe

#pragma once
// TretEnvNFe reads the authority's answer to a batch sent for later
// processing (retEnviNFe): the status and, for an accepted batch, the receipt
// number to ask for the result with.
#include <string>

#include "model/codes.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"

namespace nfe {

struct TInfREC {
  std::string nRec;
  TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvNFe {
 public:
  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no readable answer.
  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  const TInfREC& infRec() const { return FinfRec; }

 private:
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  int FcStat = 0;
  TLeitor FLeitor;
  int FcUF = 0;
  std::string FverAplic;
  std::string FxMotivo;
  TInfREC FinfRec;
};

}  // namespace nfe

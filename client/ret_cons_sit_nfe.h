#pragma once
// TRetConsSitNFe reads the authority's answer about one invoice: the
// situation query's reply (retConsSitNFe) and, renamed to it, the answer to a
// synchronous batch, which has the same shape. It keeps the protocol element
// exactly as received, so that the processed document carries it unchanged.
#include <string>

#include "model/codes.h"
#include "model/leitor.h"
#include "model/proc_nfe.h"
#include "platform/date_time.h"

namespace nfe {

// Cancellation data of the older layouts, inside the situation reply.
struct TRetCancNFe {
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  TDateTime dhRecbto = 0;
  int cStat = 0;
  int cUF = 0;
  std::string chNFE;
  std::string verAplic;
  std::string nProt;
  std::string xMotivo;
};

class TRetConsSitNFe {
 public:
  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no readable answer.
  bool LerXml();

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  const std::string& chNfe() const { return FchNFe; }
  const TProcNFe& protNFe() const { return FprotNFe; }
  const TRetCancNFe& retCancNFe() const { return FretCancNFe; }
  const std::string& nRec() const { return FnRec; }
  const std::string& XMLprotNFe() const { return FXMLprotNFe; }

 private:
  TLeitor FLeitor;
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  std::string FchNFe;
  TProcNFe FprotNFe;
  TRetCancNFe FretCancNFe;
  std::string FnRec;
  std::string FXMLprotNFe;
};

}  // namespace nfe

#pragma once
// Administration of the NFC-e security codes (CSC) at the authority: query
// of the active codes, a new code, or the revocation of one. TAdmCSCNFCe
// writes the request (admCscNFCe), TRetAdmCSCNFCe reads the answer and
// TAdministrarCSCNFCe is the call. The codes are the merchant's secrets: they
// are never logged or shown here, and the request and reply files the call
// saves are readable by their owner only.
#include <memory>
#include <string>

#include "client/dfe_web_service.h"
#include "model/event_codes.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/object_list.h"

namespace nfe {

class TAdmCSCNFCe {
 public:
  TGerador& Gerador() { return FGerador; }
  std::string Versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
  std::string raizCNPJ;
  int idCsc = 0;
  std::string codigoCsc;

  // Writes the request into Gerador.ArquivoFormatoXML; True without alerts.
  bool GerarXML();
  // "yyyymmddhhnnss-ped-csc.xml" of the current moment.
  std::string ObterNomeArquivo() const;

 private:
  TGerador FGerador;
};

struct TRetdadosCscCollectionItem {
  int idCsc = 0;
  std::string codigoCsc;
};
using TRetdadosCscCollection = TVEVuObjectList<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
 public:
  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no retAdmCscNFCe.
  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  TpcnIndOperacao indOP() const { return FindOP; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  const TRetdadosCscCollection& dadosCsc() const { return FdadosCsc; }

 private:
  TLeitor FLeitor;
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taProducao;
  TpcnIndOperacao FindOP = TpcnIndOperacao::ioConsultaCSC;
  int FcStat = 0;
  std::string FxMotivo;
  TRetdadosCscCollection FdadosCsc;
};

class TAdministrarCSCNFCe : public TNFeWebService {
 public:
  explicit TAdministrarCSCNFCe(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TAdministrarCSCNFCe"; }

  const std::string& RaizCNPJ() const { return FRaizCNPJ; }
  void RaizCNPJ(const std::string& v) { FRaizCNPJ = v; }
  TpcnIndOperacao indOP() const { return FindOp; }
  void indOP(TpcnIndOperacao v) { FindOp = v; }
  int idCsc() const { return FIdCSC; }
  void idCsc(int v) { FIdCSC = v; }
  const std::string& codigoCsc() const { return FCodigoCSC; }
  void codigoCsc(const std::string& v) { FCodigoCSC = v; }
  TRetAdmCSCNFCe& retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string TextoErro(const std::exception& E) override;
  // Without the raw reply: whatever came back may hold a code.
  void ExigirRetorno() override;

 private:
  std::string FRaizCNPJ;
  TpcnIndOperacao FindOp = TpcnIndOperacao::ioConsultaCSC;
  int FIdCSC = 0;
  std::string FCodigoCSC;
  std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

}  // namespace nfe

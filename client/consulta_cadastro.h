#pragma once
// The taxpayer registry query: TConsCad writes the request (ConsCad) naming
// one taxpayer by IE, CNPJ or CPF in a state, TRetConsCad reads the answer
// with every registered establishment, and TNFeConsultaCadastro is the call.
#include <string>
#include <string_view>

#include "client/dfe_web_service.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"
#include "platform/object_list.h"

namespace nfe {

class TConsCad {
 public:
  TGerador& Gerador() { return FGerador; }
  std::string UF, IE, CNPJ, CPF, Versao;

  // Writes the request into Gerador.ArquivoFormatoXML, without declaration;
  // True when the writer raised no alert.
  bool GerarXML();

 private:
  TGerador FGerador;
};

// One registered establishment of the answer.
struct TInfCadCollectionItem {
  std::string IE, CNPJ, CPF, UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome, xFant, xRegApur;
  int CNAE = 0;
  TDateTime dIniAtiv = 0;
  TDateTime dUltSit = 0;
  TDateTime dBaixa = 0;
  std::string IEUnica, IEAtual, xLgr, nro, xCpl, xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};
using TInfCadCollection = TVEVuObjectList<TInfCadCollectionItem>;

class TRetConsCad {
 public:
  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no infCons or cannot be read.
  bool LerXML();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXML(const xmlNode* de);

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  const std::string& UF() const { return FUF; }
  const std::string& IE() const { return FIE; }
  const std::string& CNPJ() const { return FCNPJ; }
  const std::string& CPF() const { return FCPF; }
  TDateTime dhCons() const { return FdhCons; }
  int cUF() const { return FcUF; }
  TInfCadCollection& InfCad() { return FInfCad; }
  const TInfCadCollection& InfCad() const { return FInfCad; }
  void InfCad(const TInfCadCollection& v) { FInfCad = v; }

 private:
  static void LerCNPJCPF(const xmlNode* grupo, std::string& CNPJ, std::string& CPF);

  TLeitor FLeitor;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo, FUF, FIE, FCNPJ, FCPF;
  TDateTime FdhCons = 0;
  int FcUF = 0;
  TInfCadCollection FInfCad;
};

class TNFeConsultaCadastro : public TNFeWebService {
 public:
  explicit TNFeConsultaCadastro(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TNFeConsultaCadastro"; }

  // The state queried; empty takes the configured state at the next call.
  const std::string& UF() const { return FUF; }
  void UF(const std::string& v) { FUF = v; }
  // Only one identifier is kept: setting one empties the other two.
  const std::string& IE() const { return FIE; }
  void IE(const std::string& v);
  const std::string& CNPJ() const { return FCNPJ; }
  void CNPJ(const std::string& v);
  const std::string& CPF() const { return FCPF; }
  void CPF(const std::string& v);

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime DhCons() const { return FdhCons; }
  TRetConsCad& RetConsCad() { return *FRetConsCad; }

 protected:
  void PrepararServico() override;
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string TextoResumo() override;
  std::string TagUFSoap() override;

 private:
  bool EhMatoGrosso400() const;

  std::string FOldBodyElement;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  std::string FUF, FIE, FCNPJ, FCPF;
  int FcUF = 0;
  TDateTime FdhCons = 0;
  std::unique_ptr<TRetConsCad> FRetConsCad;
};

}  // namespace nfe

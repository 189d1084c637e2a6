#pragma once
// Distribution of fiscal documents by the national environment: the
// documents, summaries and events that concern a taxpayer, each numbered by
// an NSU and sent gzip-compressed in Base64 (docZip). TDistDFeInt writes the
// request (after the last NSU, one NSU or one access key), TRetDistDFeInt
// reads the answer and unpacks every document, and TDistribuicaoDFe is the
// call, which also saves each document under its own name.
#include <memory>
#include <string>
#include <vector>

#include "client/dfe_web_service.h"
#include "model/document_codes.h"
#include "model/event_codes.h"
#include "model/gerador.h"
#include "model/leitor.h"
#include "model/leitor_xml.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/object_list.h"

namespace nfe {

class TDistDFeInt {
 public:
  // ANameSpace: the whole namespace attribute text of distDFeInt;
  // AtagGrupoMsg: element around the request ("" for none).
  TDistDFeInt(const std::string& AVersao, const std::string& ANameSpace,
              const std::string& AtagGrupoMsg, const std::string& AtagconsChDFe,
              const std::string& AtagchDFe, bool AGerarcUFAutor);

  TGerador& Gerador() { return FGerador; }
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  int cUFAutor = 0;
  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  std::string Chave;

  // Writes the request into Gerador.ArquivoFormatoXML; True without alerts.
  bool GerarXML();
  // "yyyymmddhhnnss-con-dist-dfe.xml" of the current moment.
  std::string ObterNomeArquivo() const;

 private:
  TGerador FGerador;
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
  std::string FtagconsChDFe;
  std::string FtagchDFe;
  bool FGerarcUFAutor;
};

// Summary of a document, also filled from a full document.
struct TresDFe {
  std::string chDFe, CNPJCPF, xNome, IE;
  TDateTime dhEmi = 0;
  TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
  Currency vNF;
  std::string digVal;
  TDateTime dhRecbto = 0;
  std::string nProt;
  TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

struct TresEvento {
  int cOrgao = 0;
  std::string CNPJCPF, chDFe;
  TDateTime dhEvento = 0;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int8_t nSeqEvento = 0;
  std::string xEvento;
  TDateTime dhRecbto = 0;
  std::string nProt;
};

struct TDetEventoCTe {
  std::string chCTe;
  TpcteModal modal = TpcteModal::mdRodoviario;
  TDateTime dhEmi = 0;
  std::string nProt;
  TDateTime dhRecbto = 0;
};

struct TDetEventoEmit {
  std::string CNPJ, IE, xNome;
};

struct TitensAverbadosCollectionItem {
  TDateTime dhEmbarque = 0;
  TDateTime dhAverbacao = 0;
  std::string nDue;
  int nItem = 0;
  int nItemDue = 0;
  int qItem = 0;
  int motAlteracao = 0;
};
using TitensAverbadosCollection = TVEVuObjectList<TitensAverbadosCollectionItem>;

struct TprocEvento_DetEvento {
  std::string versao, descEvento, nProt, xJust, xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
  TDetEventoCTe CTe;
  // "emit" is a keyword of the Qt programs that include this header.
  TDetEventoEmit Emit;
  TitensAverbadosCollection itensAverbados;
};

struct TprocEvento_RetInfEvento {
  std::string Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo, chDFe;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest, emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
};

struct TprocEvento {
  std::string Id;
  int cOrgao = 0;
  std::string tpAmb, CNPJ, chDFe;
  TDateTime dhEvento = 0;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento detEvento;
  TprocEvento_RetInfEvento RetinfEvento;
};

// One distributed document.
struct TdocZipCollectionItem {
  std::string NSU;
  TSchemaDFe schema = TSchemaDFe::schresNFe;
  std::string InfZip;  // compressed, in Base64
  TresDFe resDFe;
  TresEvento resEvento;
  TprocEvento procEvento;
  std::string XML;  // the document, UTF-8, behind its declaration
  std::string NomeArq;
  // Why the document could not be unpacked ("" when it was): such a
  // document is left out, the rest of the batch is read.
  std::string Erro;
};
using TdocZipCollection = TVEVuObjectList<TdocZipCollectionItem>;

class TRetDistDFeInt {
 public:
  // Largest document a docZip may unpack to, and what all the documents of
  // one reply may unpack to together; past either, a document is left out
  // (it can be asked for again by its NSU).
  static constexpr size_t kTamanhoMaximoDocumento = size_t{16} << 20;
  static constexpr size_t kTamanhoMaximoLote = size_t{64} << 20;

  explicit TRetDistDFeInt(const std::string& AtpDFe) : FtpDFe(AtpDFe) {}

  TLeitor& Leitor() { return FLeitor; }
  // Reads Leitor.Arquivo; False when it holds no retDistDFeInt. A schema
  // name that is no known kind raises.
  bool LerXml();
  // The same from a reply already parsed: `de` is its document (or an
  // element holding it), read where it stands.
  bool LerXml(const xmlNode* de);
  bool LerXMLFromFile(const std::string& CaminhoArquivo);

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TDateTime dhResp() const { return FdhResp; }
  const std::string& ultNSU() const { return FultNSU; }
  const std::string& maxNSU() const { return FmaxNSU; }
  const std::string& XML() const { return FXML; }
  TdocZipCollection& docZip() { return FdocZip; }
  void docZip(const TdocZipCollection& v) { FdocZip = v; }

 private:
  void LerDocumento(TdocZipCollectionItem& item, size_t& restante);
  void LerProcEvento(TLeitor& l, TdocZipCollectionItem& item);

  TLeitor FLeitor;
  std::string Fversao;
  TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  TDateTime FdhResp = 0;
  std::string FultNSU;
  std::string FmaxNSU;
  std::string FXML;
  TdocZipCollection FdocZip;
  std::string FtpDFe;
};

class TDistribuicaoDFe : public TNFeWebService {
 public:
  explicit TDistribuicaoDFe(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TDistribuicaoDFe"; }

  int cUFAutor() const { return FcUFAutor; }
  void cUFAutor(int v) { FcUFAutor = v; }
  const std::string& CNPJCPF() const { return FCNPJCPF; }
  void CNPJCPF(const std::string& v) { FCNPJCPF = v; }
  // The last NSU received; a call by it that the authority answers moves it
  // to the reply's, so the next call continues from there.
  const std::string& ultNSU() const { return FultNSU; }
  void ultNSU(const std::string& v) { FultNSU = v; }
  const std::string& NSU() const { return FNSU; }
  void NSU(const std::string& v) { FNSU = v; }
  const std::string& chNFe() const { return FchNFe; }
  void chNFe(const std::string& v) { FchNFe = v; }

  const std::string& NomeArq() const { return FNomeArq; }
  const std::vector<std::string>& ListaArqs() const { return FlistaArqs; }
  TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string TextoErro(const std::exception& E) override;

 private:
  // Names and, when configured, saves the documents of the reply read.
  void SalvarDocumentos();

  int FcUFAutor = 0;
  std::string FCNPJCPF;
  std::string FultNSU;
  std::string FNSU;
  std::string FchNFe;
  std::string FNomeArq;
  std::vector<std::string> FlistaArqs;
  std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

}  // namespace nfe

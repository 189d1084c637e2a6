#pragma once
// Every setting of the fiscal component in one object, divided into the
// sections general, web services, certificate, files and responsible
// technician. Setters that matter to the security facade pass their value on
// at once, so the facade always works with what is configured.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/conversions.h"
#include "model/document_codes.h"
#include "model/event_codes.h"
#include "model/layout_codes.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "platform/object_list.h"
#include "platform/secure_bytes.h"
#include "security/ssl_types.h"

namespace nfe {

class TDFeSSL;
class TConfiguracoes;

// What the configuration needs of the component that owns it: the facade it
// keeps in step and the name of the document kind ("NFe", "NFCe").
class TDonoConfiguracoes {
 public:
  virtual ~TDonoConfiguracoes() = default;
  virtual TDFeSSL& SSL() = 0;
  virtual std::string GetNomeModeloDFe() = 0;
};

// Base of the sections: each keeps a reference to its configuration.
class TSecaoConfiguracoes {
 public:
  explicit TSecaoConfiguracoes(TConfiguracoes& AOwner) : fpConfiguracoes(&AOwner) {}
  virtual ~TSecaoConfiguracoes() = default;
  TSecaoConfiguracoes(const TSecaoConfiguracoes&) = delete;
  TSecaoConfiguracoes& operator=(const TSecaoConfiguracoes&) = delete;

  const std::string& Name() const { return FName; }
  void Name(const std::string& v) { FName = v; }

 protected:
  // The facade of the owning component; nullptr when the configuration has
  // no owner (then a value stays in the configuration only).
  TDFeSSL* SSLDoDono() const;
  // Stores a changed value and hands it to the facade, when there is one.
  template <class T, class Passar>
  void Mudar(T& campo, const T& valor, Passar passar) {
    if (campo == valor) return;
    campo = valor;
    if (TDFeSSL* ssl = SSLDoDono()) passar(*ssl);
  }
  TConfiguracoes* fpConfiguracoes;

 private:
  std::string FName;
};

// ---------------------------------------------------------------------------

class TGeralConf : public TSecaoConfiguracoes {
 public:
  explicit TGeralConf(TConfiguracoes& AOwner);

  virtual void Assign(const TGeralConf& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);

  // Preset of the three library choices; libCustom leaves them as they are.
  TSSLLib SSLLib() const { return FSSLLib; }
  void SSLLib(TSSLLib v);
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SSLXmlSignLib(TSSLXmlSignLib v);

  TpcnTipoEmissao FormaEmissao() const { return FFormaEmissao; }
  void FormaEmissao(TpcnTipoEmissao v) { FFormaEmissao = v; }
  int FormaEmissaoCodigo() const;
  bool Salvar() const { return FSalvar; }
  void Salvar(bool v) { FSalvar = v; }
  bool ExibirErroSchema() const { return FExibirErroSchema; }
  void ExibirErroSchema(bool v) { FExibirErroSchema = v; }
  // The default whenever the stored text is blank or holds no placeholder.
  std::string FormatoAlerta() const;
  void FormatoAlerta(const std::string& v) { FFormatoAlerta = v; }
  bool RetirarAcentos() const { return FRetirarAcentos; }
  void RetirarAcentos(bool v) { FRetirarAcentos = v; }
  bool RetirarEspacos() const { return FRetirarEspacos; }
  void RetirarEspacos(bool v) { FRetirarEspacos = v; }
  bool IdentarXML() const { return FIdentarXML; }
  void IdentarXML(bool v) { FIdentarXML = v; }
  bool ValidarDigest() const { return FValidarDigest; }
  void ValidarDigest(bool v) { FValidarDigest = v; }

  static constexpr const char* FormatoAlertaPadrao =
      "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

 private:
  void RecalcularSSLLib();

  TSSLLib FSSLLib = TSSLLib::libNone;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  TpcnTipoEmissao FFormaEmissao = TpcnTipoEmissao::teNormal;
  bool FSalvar = true;
  bool FExibirErroSchema = true;
  std::string FFormatoAlerta = FormatoAlertaPadrao;
  bool FRetirarAcentos = true;
  bool FRetirarEspacos = true;
  bool FIdentarXML = false;
  bool FValidarDigest = true;
  bool FCalcSSLLib = true;
};

class TGeralConfNFe : public TGeralConf {
 public:
  explicit TGeralConfNFe(TConfiguracoes& AOwner);

  void Assign(const TGeralConf& Source) override;
  void GravarIni(TMemIniFile& AIni) override;
  void LerIni(const TMemIniFile& AIni) override;

  TpcnModeloDF ModeloDF() const { return FModeloDF; }
  void ModeloDF(TpcnModeloDF v);
  int ModeloDFCodigo() const { return FModeloDFCodigo; }
  TpcnVersaoDF VersaoDF() const { return FVersaoDF; }
  void VersaoDF(TpcnVersaoDF v) { FVersaoDF = v; }
  bool AtualizarXMLCancelado() const { return FAtualizarXMLCancelado; }
  void AtualizarXMLCancelado(bool v) { FAtualizarXMLCancelado = v; }
  // Six digits, left-filled with zeros; text that is not a number gives "000000".
  const std::string& IdCSC() const { return FIdCSC; }
  void IdCSC(const std::string& v);
  const std::string& CSC() const { return FCSC; }
  void CSC(const std::string& v);  // stored trimmed
  TpcnVersaoQrCode VersaoQRCode() const { return FVersaoQRCode; }
  void VersaoQRCode(TpcnVersaoQrCode v) { FVersaoQRCode = v; }
  bool CamposFatObrigatorios() const { return FCamposFatObrigatorios; }
  void CamposFatObrigatorios(bool v) { FCamposFatObrigatorios = v; }
  TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return FForcarGerarTagRejeicao938; }
  void ForcarGerarTagRejeicao938(TForcarGeracaoTag v) { FForcarGerarTagRejeicao938 = v; }
  TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return FForcarGerarTagRejeicao906; }
  void ForcarGerarTagRejeicao906(TForcarGeracaoTag v) { FForcarGerarTagRejeicao906 = v; }

 private:
  TpcnModeloDF FModeloDF = TpcnModeloDF::moNFe;
  int FModeloDFCodigo = 55;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  bool FAtualizarXMLCancelado = false;
  std::string FIdCSC;
  std::string FCSC;
  TpcnVersaoQrCode FVersaoQRCode = TpcnVersaoQrCode::veqr200;
  bool FCamposFatObrigatorios = true;
  TForcarGeracaoTag FForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
  TForcarGeracaoTag FForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
};

// ---------------------------------------------------------------------------

class TWebServicesConf : public TSecaoConfiguracoes {
 public:
  explicit TWebServicesConf(TConfiguracoes& AOwner);

  // The services table text: the services file when it exists and is not
  // empty, otherwise the table carried inside the program.
  virtual std::string LerParamsDoArquivo();
  virtual std::string LerParamsDoRecurso();
  virtual void Assign(const TWebServicesConf& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);
  virtual void LerParams();

  const std::string& ResourceName() const { return FResourceName; }
  void ResourceName(const std::string& v) { FResourceName = v; }
  bool Visualizar() const { return FVisualizar; }
  void Visualizar(bool v) { FVisualizar = v; }
  // Only one of the 27 state abbreviations, written exactly, is taken.
  const std::string& UF() const { return FUF; }
  void UF(const std::string& v);
  int UFCodigo() const { return FUFCodigo; }
  TpcnTipoAmbiente Ambiente() const { return FAmbiente; }
  void Ambiente(TpcnTipoAmbiente v) { FAmbiente = v; }
  int AmbienteCodigo() const;
  const std::string& ProxyHost() const { return FProxyHost; }
  void ProxyHost(const std::string& v);
  const std::string& ProxyPort() const { return FProxyPort; }
  void ProxyPort(const std::string& v);
  const std::string& ProxyUser() const { return FProxyUser; }
  void ProxyUser(const std::string& v);
  const std::string& ProxyPass() const { return FProxyPass.str(); }
  void ProxyPass(const std::string& v);
  uint32_t AguardarConsultaRet() const { return FAguardarConsultaRet; }
  void AguardarConsultaRet(uint32_t v) { FAguardarConsultaRet = v; }
  int Tentativas() const { return FTentativas; }
  void Tentativas(int v);  // below 1 gives 5
  uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void IntervaloTentativas(uint32_t v);  // at least 1000
  // How often a failed transmission is sent again when the OnTransmitError
  // handler keeps asking for it; below 0 gives 0.
  int MaximoRetentativas() const { return FMaximoRetentativas; }
  void MaximoRetentativas(int v) { FMaximoRetentativas = v < 0 ? 0 : v; }
  bool AjustaAguardaConsultaRet() const { return FAjustaAguardaConsultaRet; }
  void AjustaAguardaConsultaRet(bool v) { FAjustaAguardaConsultaRet = v; }
  bool Salvar() const { return FSalvar; }
  void Salvar(bool v) { FSalvar = v; }
  const std::vector<std::string>& Params() const { return FParams; }
  void Params(const std::vector<std::string>& v) { FParams = v; }
  int TimeOut() const { return FTimeOut; }
  void TimeOut(int v);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void TimeOutPorThread(bool v);
  const std::string& QuebradeLinha() const { return FQuebradeLinha; }
  void QuebradeLinha(const std::string& v) { FQuebradeLinha = v; }
  TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
  const TTimeZoneConf& TimeZoneConf() const { return FTimeZoneConf; }
  TSSLType SSLType() const { return FSSLType; }
  void SSLType(TSSLType v);
  // A folder of extra trusted certificate authorities for the HTTPS
  // connections (for instance a local test authority); '' for none.
  const std::string& PastaCertificadosConfiaveis() const { return FPastaCertificadosConfiaveis; }
  void PastaCertificadosConfiaveis(const std::string& v);
  // The most bytes an authority's reply may hold; a larger one is refused
  // with an error (0: no limit).
  size_t TamanhoMaximoResposta() const { return FTamanhoMaximoResposta; }
  void TamanhoMaximoResposta(size_t v);

 private:
  std::string FResourceName = "VEVuServicos";
  bool FVisualizar = false;
  std::string FUF = "SP";
  int FUFCodigo = 35;
  TpcnTipoAmbiente FAmbiente = TpcnTipoAmbiente::taHomologacao;
  std::string FProxyHost, FProxyPort, FProxyUser;
  TBytesSeguros FProxyPass;
  uint32_t FAguardarConsultaRet = 0;
  int FTentativas = 5;
  uint32_t FIntervaloTentativas = 1000;
  int FMaximoRetentativas = 3;
  bool FAjustaAguardaConsultaRet = false;
  bool FSalvar = false;
  std::vector<std::string> FParams;
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  std::string FQuebradeLinha = "|";
  TTimeZoneConf FTimeZoneConf;
  TSSLType FSSLType = TSSLType::LT_TLSv1_2;
  std::string FPastaCertificadosConfiaveis;
  size_t FTamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
};

// The 27 state abbreviations with their codes, in the order they are searched.
struct TUFCodigo {
  const char* UF;
  int Codigo;
};
extern const TUFCodigo UFsBrasil[27];
// The state's code, 0 for anything but an exact abbreviation.
int UFParaCodigo(const std::string& UF);

// ---------------------------------------------------------------------------

class TCertificadosConf : public TSecaoConfiguracoes {
 public:
  explicit TCertificadosConf(TConfiguracoes& AOwner);

  virtual void Assign(const TCertificadosConf& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);

  const std::string& URLPFX() const { return FURLPFX; }
  void URLPFX(const std::string& v);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void ArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void DadosPFX(const std::string& v);
  // Stored without blanks and upper-cased.
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void NumeroSerie(const std::string& v);
  // The password is held masked; reading gives the plain bytes in a holder
  // that wipes them.
  TBytesSeguros Senha() const;
  void Senha(const std::string& v);
  bool VerificarValidade() const { return FVerificarValidade; }
  void VerificarValidade(bool v) { FVerificarValidade = v; }

 private:
  std::string FDadosPFX;
  TBytesSeguros FSenha;
  std::string FK;
  std::string FNumeroSerie;
  std::string FArquivoPFX;
  std::string FURLPFX;
  bool FVerificarValidade = true;
};

// ---------------------------------------------------------------------------

enum class TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

class TOrdenacaoPathItem {
 public:
  TOrdenacaoPathItem() = default;
  explicit TOrdenacaoPathItem(TTagOrdenacaoPath AItem) : FItem(AItem) {}
  TTagOrdenacaoPath Item() const { return FItem; }
  void Item(TTagOrdenacaoPath v) { FItem = v; }
  void Assign(const TOrdenacaoPathItem& Source) { FItem = Source.FItem; }
  // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; '' for opIE.
  std::string GetDisplayName() const;

 private:
  TTagOrdenacaoPath FItem = TTagOrdenacaoPath::opNenhum;
};

using TOrdenacaoPath = TVEVuObjectList<TOrdenacaoPathItem>;

class TDownloadConf {
 public:
  const std::string& PathDownload() const { return FPathDownload; }
  void PathDownload(const std::string& v) { FPathDownload = v; }
  bool SepararPorNome() const { return FSepararPorNome; }
  void SepararPorNome(bool v) { FSepararPorNome = v; }
  void Assign(const TDownloadConf& Source) {
    FPathDownload = Source.FPathDownload;
    FSepararPorNome = Source.FSepararPorNome;
  }

 private:
  std::string FPathDownload;
  bool FSepararPorNome = false;
};

class TArquivosConf : public TSecaoConfiguracoes {
 public:
  explicit TArquivosConf(TConfiguracoes& AOwner);

  virtual void Assign(const TArquivosConf& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);
  // The folder for a document: the base (APath, or PathSalvar) plus the
  // sub-folders of OrdenacaoPath; created with its parents when missing.
  virtual std::string GetPath(const std::string& APath, const std::string& ALiteral,
                              const std::string& CNPJ = "", const std::string& IE = "",
                              TDateTime Data = 0, const std::string& ModeloDescr = "");

  std::string GetPathDownload(const std::string& xNome = "", const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0);
  std::string GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string& xNome = "",
                                    const std::string& CNPJ = "", const std::string& IE = "",
                                    TDateTime Data = 0);

  // Reading an empty folder first stores the default (the program's folder
  // plus "Docs" or "Schemas"); the value read always ends with "/".
  std::string PathSalvar();
  void PathSalvar(const std::string& v) { FPathSalvar = v; }
  std::string PathSchemas();
  void PathSchemas(const std::string& v) { FPathSchemas = v; }
  // Default: the program's folder, WebServices.ResourceName and ".ini".
  std::string IniServicos();
  void IniServicos(const std::string& v) { FIniServicos = v; }
  bool Salvar() const { return FSalvar; }
  void Salvar(bool v) { FSalvar = v; }
  bool AdicionarLiteral() const { return FAdicionarLiteral; }
  void AdicionarLiteral(bool v) { FAdicionarLiteral = v; }
  bool SepararPorCNPJ() const { return FSepararPorCNPJ; }
  void SepararPorCNPJ(bool v) { FSepararPorCNPJ = v; }
  bool SepararPorIE() const { return FSepararPorIE; }
  void SepararPorIE(bool v) { FSepararPorIE = v; }
  bool SepararPorModelo() const { return FSepararPorModelo; }
  void SepararPorModelo(bool v) { FSepararPorModelo = v; }
  bool SepararPorAno() const { return FSepararPorAno; }
  void SepararPorAno(bool v) { FSepararPorAno = v; }
  bool SepararPorMes() const { return FSepararPorMes; }
  void SepararPorMes(bool v);  // False also clears SepararPorDia
  bool SepararPorDia() const { return FSepararPorDia; }
  void SepararPorDia(bool v);  // True also sets SepararPorMes
  TOrdenacaoPath& OrdenacaoPath() { return FOrdenacaoPath; }
  const TOrdenacaoPath& OrdenacaoPath() const { return FOrdenacaoPath; }
  TDownloadConf& DownloadDFe() { return FDownloadDFe; }
  const TDownloadConf& DownloadDFe() const { return FDownloadDFe; }

 protected:
  // Adds a sub-folder to a folder, refusing names that would leave it.
  static std::string AnexarSubPasta(const std::string& pasta, const std::string& sub);

 private:
  // What reading a folder gives, without storing it.
  std::string PastaSalvarLida() const;
  std::string PastaSchemasLida() const;
  std::string IniServicosLido() const;

  std::string FPathSalvar;
  std::string FPathSchemas;
  std::string FIniServicos;
  bool FSalvar = true;
  bool FAdicionarLiteral = false;
  bool FSepararPorCNPJ = false;
  bool FSepararPorIE = false;
  bool FSepararPorModelo = false;
  bool FSepararPorAno = false;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
  TOrdenacaoPath FOrdenacaoPath;
  TDownloadConf FDownloadDFe;
};

class TArquivosConfNFe : public TArquivosConf {
 public:
  explicit TArquivosConfNFe(TConfiguracoes& AOwner);

  void Assign(const TArquivosConf& Source) override;
  void GravarIni(TMemIniFile& AIni) override;
  void LerIni(const TMemIniFile& AIni) override;

  // Modelo 0: the owner's document kind; 55 "NFe"; 65 "NFCe".
  std::string GetPathNFe(TDateTime Data = 0, const std::string& CNPJ = "",
                         const std::string& IE = "", int Modelo = 0);
  std::string GetPathInu(const std::string& CNPJ = "", const std::string& IE = "");
  std::string GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ = "",
                            const std::string& IE = "", TDateTime Data = 0);

  bool EmissaoPathNFe() const { return FEmissaoPathNFe; }
  void EmissaoPathNFe(bool v) { FEmissaoPathNFe = v; }
  bool SalvarEvento() const { return FSalvarEvento; }
  void SalvarEvento(bool v) { FSalvarEvento = v; }
  bool SalvarApenasNFeProcessadas() const { return FSalvarApenasNFeProcessadas; }
  void SalvarApenasNFeProcessadas(bool v) { FSalvarApenasNFeProcessadas = v; }
  bool NormatizarMunicipios() const { return FNormatizarMunicipios; }
  void NormatizarMunicipios(bool v) { FNormatizarMunicipios = v; }
  const std::string& PathNFe() const { return FPathNFe; }
  void PathNFe(const std::string& v) { FPathNFe = v; }
  const std::string& PathInu() const { return FPathInu; }
  void PathInu(const std::string& v) { FPathInu = v; }
  const std::string& PathEvento() const { return FPathEvento; }
  void PathEvento(const std::string& v) { FPathEvento = v; }
  const std::string& PathArquivoMunicipios() const { return FPathArquivoMunicipios; }
  void PathArquivoMunicipios(const std::string& v) { FPathArquivoMunicipios = v; }

 private:
  bool FEmissaoPathNFe = false;
  bool FSalvarEvento = false;
  bool FSalvarApenasNFeProcessadas = false;
  bool FNormatizarMunicipios = false;
  std::string FPathNFe, FPathInu, FPathEvento, FPathArquivoMunicipios;
};

// ---------------------------------------------------------------------------

class TRespTecConf : public TSecaoConfiguracoes {
 public:
  explicit TRespTecConf(TConfiguracoes& AOwner);

  virtual void Assign(const TRespTecConf& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);

  int IdCSRT() const { return FIdCSRT; }
  void IdCSRT(int v) { FIdCSRT = v; }
  const std::string& CSRT() const { return FCSRT; }
  void CSRT(const std::string& v) { FCSRT = v; }

 private:
  int FIdCSRT = 0;
  std::string FCSRT;
};

// ---------------------------------------------------------------------------

class TConfiguracoes {
 public:
  explicit TConfiguracoes(TDonoConfiguracoes* AOwner = nullptr);
  // CreateNomearSessao: the configuration with its own INI section name.
  TConfiguracoes(TDonoConfiguracoes* AOwner, const std::string& aSessaoIni);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  TDonoConfiguracoes* Owner() const { return FOwner; }

  TGeralConf& Geral() { return *FPGeral; }
  const TGeralConf& Geral() const { return *FPGeral; }
  TWebServicesConf& WebServices() { return *FPWebServices; }
  const TWebServicesConf& WebServices() const { return *FPWebServices; }
  TCertificadosConf& Certificados() { return *FPCertificados; }
  const TCertificadosConf& Certificados() const { return *FPCertificados; }
  TArquivosConf& Arquivos() { return *FPArquivos; }
  const TArquivosConf& Arquivos() const { return *FPArquivos; }
  TRespTecConf& RespTec() { return *FPRespTec; }
  const TRespTecConf& RespTec() const { return *FPRespTec; }

  const std::string& SessaoIni() const { return FPSessaoIni; }
  // Key with which the secrets are sealed in the INI file ('' uses the
  // user's own key file).
  const std::string& ChaveCryptINI() const { return FChaveCryptINI; }
  void ChaveCryptINI(const std::string& v) { FChaveCryptINI = v; }

  virtual void Assign(const TConfiguracoes& Source);
  virtual void GravarIni(TMemIniFile& AIni);
  virtual void LerIni(const TMemIniFile& AIni);
  // The same through a file: written owner-readable only, through a
  // temporary file, so a reader never sees half of it.
  void GravarIni(const std::string& NomeArquivo);
  void LerIni(const std::string& NomeArquivo);
  // The file's lines become WebServices.Params.
  void LerParams(const std::string& NomeArqParams);

 protected:
  struct SemSecoes {};
  TConfiguracoes(TDonoConfiguracoes* AOwner, SemSecoes);
  // Creates the sections through the factories; the constructor of the most
  // derived class calls it, so that its factories are the ones used.
  void CriarSecoes();

  virtual std::unique_ptr<TGeralConf> CriarGeral();
  virtual std::unique_ptr<TWebServicesConf> CriarWebServices();
  virtual std::unique_ptr<TCertificadosConf> CriarCertificados();
  virtual std::unique_ptr<TArquivosConf> CriarArquivos();
  virtual std::unique_ptr<TRespTecConf> CriarRespTec();

  std::string FPSessaoIni;

 private:
  TDonoConfiguracoes* FOwner;
  std::unique_ptr<TGeralConf> FPGeral;
  std::unique_ptr<TWebServicesConf> FPWebServices;
  std::unique_ptr<TCertificadosConf> FPCertificados;
  std::unique_ptr<TArquivosConf> FPArquivos;
  std::string FChaveCryptINI;
  std::unique_ptr<TRespTecConf> FPRespTec;
};

class TConfiguracoesNFe : public TConfiguracoes {
 public:
  explicit TConfiguracoesNFe(TDonoConfiguracoes* AOwner = nullptr);

  TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
  const TGeralConfNFe& Geral() const {
    return static_cast<const TGeralConfNFe&>(TConfiguracoes::Geral());
  }
  TArquivosConfNFe& Arquivos() {
    return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos());
  }
  const TArquivosConfNFe& Arquivos() const {
    return static_cast<const TArquivosConfNFe&>(TConfiguracoes::Arquivos());
  }

 protected:
  std::unique_ptr<TGeralConf> CriarGeral() override;
  std::unique_ptr<TArquivosConf> CriarArquivos() override;
};

}  // namespace nfe

/*
 * Holds every setting of the fiscal component in five sections that one TConfiguracoes creates and
 * owns, and keeps the owner's security facade in step with them. Setters that matter to the facade
 * store a changed value and then pass it on through SSLDoDono, so a configuration without an owner
 * just keeps its values. The SSL library preset and the three individual library choices are kept
 * consistent through a recalculation flag. Derived configurations pick their own section classes
 * through virtual factories, which the most derived constructor has to call itself.
 */
#include "client/configuracoes.h"

#include <openssl/rand.h>

#include <string_view>

#include "client/servicos_embutidos.h"
#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {

namespace {

// Text that is not a number, including an empty code, gives 0.
int CodigoNumerico(const std::string& codigo) { return static_cast<int>(StrToIntDef(codigo, 0)); }

// The extra trust folder reaches the facade once the facade offers it.
template <class SSL>
void PassarPastaConfiavel(SSL& ssl, const std::string& pasta) {
  // The requires-expression compiles the call only when the facade type has this member; otherwise
  // the folder stays in the configuration alone.
  if constexpr (requires { ssl.PastaCertificadosConfiaveis(pasta); })
    ssl.PastaCertificadosConfiaveis(pasta);
}

}  // namespace

// Looked up on each call through the owning configuration, so a section follows whatever owner
// that configuration has.
TDFeSSL* TSecaoConfiguracoes::SSLDoDono() const {
  TDonoConfiguracoes* dono = fpConfiguracoes->Owner();
  return dono ? &dono->SSL() : nullptr;
}

// --- TGeralConf --------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes& AOwner) : TSecaoConfiguracoes(AOwner) {}

void TGeralConf::SSLLib(TSSLLib v) {
  // While the preset is applied, the three setters below must not overwrite FSSLLib with a value
  // derived from a half-changed set of choices.
  FCalcSSLLib = false;
  try {
    TSSLLibEscolhas e{};
    // When there is no preset mapping, the three choices keep their current values and only
    // FSSLLib takes v.
    if (EscolhasDoSSLLib(v, e)) {
      SSLCryptLib(e.Crypt);
      SSLHttpLib(e.Http);
      SSLXmlSignLib(e.XmlSign);
    }
  } catch (...) {
    // The flag is restored before rethrowing, so a refused choice leaves FSSLLib unchanged and
    // later setters recalculate again.
    FCalcSSLLib = true;
    throw;
  }
  FCalcSSLLib = true;
  FSSLLib = v;
}

void TGeralConf::SSLCryptLib(TSSLCryptLib v) {
  // The facade first: a choice it refuses is not kept.
  if (TDFeSSL* ssl = SSLDoDono()) ssl->SSLCryptLib(v);
  FSSLCryptLib = v;
  RecalcularSSLLib();
}

void TGeralConf::SSLHttpLib(TSSLHttpLib v) {
  // The facade first: a choice it refuses is not kept.
  if (TDFeSSL* ssl = SSLDoDono()) ssl->SSLHttpLib(v);
  FSSLHttpLib = v;
  RecalcularSSLLib();
}

void TGeralConf::SSLXmlSignLib(TSSLXmlSignLib v) {
  // The facade first: a choice it refuses is not kept.
  if (TDFeSSL* ssl = SSLDoDono()) ssl->SSLXmlSignLib(v);
  FSSLXmlSignLib = v;
  RecalcularSSLLib();
}

void TGeralConf::RecalcularSSLLib() {
  // Outside SSLLib, any change to one choice rederives the preset, so a mix that matches no preset
  // shows up in FSSLLib.
  if (FCalcSSLLib) FSSLLib = SSLLibDasEscolhas(FSSLCryptLib, FSSLHttpLib, FSSLXmlSignLib);
}

int TGeralConf::FormaEmissaoCodigo() const {
  return CodigoNumerico(TipoEmissaoToCode(FFormaEmissao));
}

std::string TGeralConf::FormatoAlerta() const {
  static constexpr std::string_view marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%",
                                                "%DESCRICAO%"};
  // For example "Erro" gives the default, while "Tag %TAG%" is kept because it holds one
  // placeholder.
  if (Trim(FFormatoAlerta).empty()) return FormatoAlertaPadrao;
  for (std::string_view m : marcas)
    if (FFormatoAlerta.find(m) != std::string::npos) return FFormatoAlerta;
  return FormatoAlertaPadrao;
}

void TGeralConf::Assign(const TGeralConf& Source) {
  // The preset goes first; the three exact choices from Source then override what it set, and each
  // call rederives FSSLLib.
  SSLLib(Source.SSLLib());
  SSLCryptLib(Source.SSLCryptLib());
  SSLHttpLib(Source.SSLHttpLib());
  SSLXmlSignLib(Source.SSLXmlSignLib());
  FFormaEmissao = Source.FFormaEmissao;
  FSalvar = Source.FSalvar;
  FExibirErroSchema = Source.FExibirErroSchema;
  // This copies through the getter, so a blank or placeholder-free format in Source arrives here
  // as the default.
  FFormatoAlerta = Source.FormatoAlerta();
  FRetirarAcentos = Source.FRetirarAcentos;
  FRetirarEspacos = Source.FRetirarEspacos;
  FValidarDigest = Source.FValidarDigest;
}

TGeralConfNFe::TGeralConfNFe(TConfiguracoes& AOwner) : TGeralConf(AOwner) {}

void TGeralConfNFe::ModeloDF(TpcnModeloDF v) {
  FModeloDF = v;
  // The numeric code is cached next to the enum, so every change of model has to go through this
  // setter.
  FModeloDFCodigo = CodigoNumerico(ModeloDFToCode(v));
}

void TGeralConfNFe::IdCSC(const std::string& v) {
  // The stored value is already padded, so "12" against "000012" still falls through and is
  // formatted again, which gives the same result.
  if (v == FIdCSC) return;
  // An identifier is never negative: "-5" would put "-00005" in the QR code.
  int64_t numero = 0;
  // For example "12" becomes "000012", while "abc" or "-5" becomes "000000".
  if (!TryStrToInt(v, numero) || numero < 0) numero = 0;
  FIdCSC = InteiroComZeros(numero, 6);
}

void TGeralConfNFe::CSC(const std::string& v) {
  // The comparison uses the untrimmed text, and the value stored is trimmed.
  if (v != FCSC) FCSC = Trim(v);
}

void TGeralConfNFe::Assign(const TGeralConf& Source) {
  TGeralConf::Assign(Source);
  const auto* s = dynamic_cast<const TGeralConfNFe*>(&Source);
  if (!s) return;
  ModeloDF(s->FModeloDF);
  FVersaoDF = s->FVersaoDF;
  FAtualizarXMLCancelado = s->FAtualizarXMLCancelado;
  IdCSC(s->FIdCSC);
  CSC(s->FCSC);
  FVersaoQRCode = s->FVersaoQRCode;
  FCamposFatObrigatorios = s->FCamposFatObrigatorios;
  FForcarGerarTagRejeicao938 = s->FForcarGerarTagRejeicao938;
  FForcarGerarTagRejeicao906 = s->FForcarGerarTagRejeicao906;
}

// --- TWebServicesConf ----------------------------------------------------------

const TUFCodigo UFsBrasil[27] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

// Linear, case-sensitive search: "SP" gives 35 and "sp" gives 0.
int UFParaCodigo(const std::string& UF) {
  for (const auto& e : UFsBrasil)
    if (UF == e.UF) return e.Codigo;
  return 0;
}

TWebServicesConf::TWebServicesConf(TConfiguracoes& AOwner) : TSecaoConfiguracoes(AOwner) {}

void TWebServicesConf::UF(const std::string& v) {
  const int codigo = UFParaCodigo(v);
  // Anything other than an exact abbreviation is ignored, so FUF and FUFCodigo always stay a valid
  // pair.
  if (codigo == 0) return;
  FUF = v;
  FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const {
  return CodigoNumerico(TipoAmbienteToCode(FAmbiente));
}

void TWebServicesConf::ProxyHost(const std::string& v) {
  Mudar(FProxyHost, v, [&](TDFeSSL& ssl) { ssl.ProxyHost(v); });
}

void TWebServicesConf::ProxyPort(const std::string& v) {
  Mudar(FProxyPort, v, [&](TDFeSSL& ssl) { ssl.ProxyPort(v); });
}

void TWebServicesConf::ProxyUser(const std::string& v) {
  Mudar(FProxyUser, v, [&](TDFeSSL& ssl) { ssl.ProxyUser(v); });
}

void TWebServicesConf::ProxyPass(const std::string& v) {
  // Compared as plain text so that an unchanged password is not sent to the facade again.
  if (v == FProxyPass.str()) return;
  FProxyPass = TBytesSeguros(v);
  if (TDFeSSL* ssl = SSLDoDono()) ssl->ProxyPass(v);
}

// 0 or any negative count becomes 5; 1 is kept.
void TWebServicesConf::Tentativas(int v) { FTentativas = v < 1 ? 5 : v; }

void TWebServicesConf::IntervaloTentativas(uint32_t v) {
  // A value such as 500 is raised to 1000.
  FIntervaloTentativas = v < 1000 ? 1000 : v;
}

void TWebServicesConf::TimeOut(int v) {
  Mudar(FTimeOut, v, [&](TDFeSSL& ssl) { ssl.TimeOut(v); });
}

void TWebServicesConf::TimeOutPorThread(bool v) {
  Mudar(FTimeOutPorThread, v, [&](TDFeSSL& ssl) { ssl.TimeOutPorThread(v); });
}

void TWebServicesConf::SSLType(TSSLType v) {
  Mudar(FSSLType, v, [&](TDFeSSL& ssl) { ssl.SSLType(v); });
}

void TWebServicesConf::PastaCertificadosConfiaveis(const std::string& v) {
  Mudar(FPastaCertificadosConfiaveis, v, [&](TDFeSSL& ssl) { PassarPastaConfiavel(ssl, v); });
}

void TWebServicesConf::TamanhoMaximoResposta(size_t v) {
  Mudar(FTamanhoMaximoResposta, v, [&](TDFeSSL& ssl) { ssl.TamanhoMaximoResposta(v); });
}

std::string TWebServicesConf::LerParamsDoArquivo() {
  const std::string arquivo = Trim(fpConfiguracoes->Arquivos().IniServicos());
  // A missing or blank path, or a missing file, gives empty text, and LerParams then falls back to
  // the embedded table.
  if (arquivo.empty() || !ArquivoExiste(arquivo)) return "";
  return LerArquivo(arquivo);
}

std::string TWebServicesConf::LerParamsDoRecurso() {
  return std::string(ServicosEmbutidos(FResourceName));
}

void TWebServicesConf::LerParams() {
  std::string texto = LerParamsDoArquivo();
  // An existing but empty file also falls back to the embedded table.
  if (texto.empty()) texto = LerParamsDoRecurso();
  // Written in the system code page; a file saved as UTF-8 is taken as it is.
  FParams = SplitLines(CorrigirUtf8(texto));
}

void TWebServicesConf::Assign(const TWebServicesConf& Source) {
  FResourceName = Source.FResourceName;
  FVisualizar = Source.FVisualizar;
  // Going through the setters runs their checks and pushes proxy, TLS and timeout values to this
  // configuration's own facade; an invalid UF in Source keeps the current one.
  UF(Source.FUF);
  FAmbiente = Source.FAmbiente;
  ProxyHost(Source.FProxyHost);
  ProxyPort(Source.FProxyPort);
  ProxyUser(Source.FProxyUser);
  ProxyPass(Source.FProxyPass.str());
  FAguardarConsultaRet = Source.FAguardarConsultaRet;
  Tentativas(Source.FTentativas);
  IntervaloTentativas(Source.FIntervaloTentativas);
  MaximoRetentativas(Source.FMaximoRetentativas);
  FAjustaAguardaConsultaRet = Source.FAjustaAguardaConsultaRet;
  FSalvar = Source.FSalvar;
  FQuebradeLinha = Source.FQuebradeLinha;
  SSLType(Source.FSSLType);
  TimeOut(Source.FTimeOut);
  TimeOutPorThread(Source.FTimeOutPorThread);
  PastaCertificadosConfiaveis(Source.FPastaCertificadosConfiaveis);
  TamanhoMaximoResposta(Source.FTamanhoMaximoResposta);
  FParams = Source.FParams;
  FTimeZoneConf.Assign(Source.FTimeZoneConf);
}

// --- TCertificadosConf ---------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes& AOwner) : TSecaoConfiguracoes(AOwner) {}

void TCertificadosConf::URLPFX(const std::string& v) {
  Mudar(FURLPFX, v, [&](TDFeSSL& ssl) { ssl.URLPFX(v); });
}

void TCertificadosConf::ArquivoPFX(const std::string& v) {
  Mudar(FArquivoPFX, v, [&](TDFeSSL& ssl) { ssl.ArquivoPFX(v); });
}

void TCertificadosConf::DadosPFX(const std::string& v) {
  Mudar(FDadosPFX, v, [&](TDFeSSL& ssl) { ssl.DadosPFX(v); });
}

void TCertificadosConf::NumeroSerie(const std::string& v) {
  // Every space is removed, then the text is upper-cased and trimmed, so "ab 12 cd" is stored as
  // "AB12CD".
  std::string semBrancos;
  for (char c : v)
    if (c != ' ') semBrancos.push_back(c);
  semBrancos = Trim(UpperCase(semBrancos));
  if (semBrancos == FNumeroSerie) return;
  FNumeroSerie = semBrancos;
  // The facade receives the normalized serial, not the raw text.
  if (TDFeSSL* ssl = SSLDoDono()) ssl->NumeroSerie(FNumeroSerie);
}

TBytesSeguros TCertificadosConf::Senha() const {
  // Applying the same key again gives back the plain bytes, as the header says of reading.
  return TBytesSeguros(EmbaralharComChave(FSenha.str(), FK));
}

void TCertificadosConf::Senha(const std::string& v) {
  // Without a key no password has been stored yet, so the comparison is skipped.
  if (!FK.empty()) {
    TBytesSeguros mascarada(EmbaralharComChave(v, FK));
    // The candidate is masked with the current key so it can be compared with the stored masked
    // password.
    if (mascarada.str() == FSenha.str()) return;
  }
  // A fresh key from the system's generator for every new password.
  unsigned char aleatorio[16];
  // RAND_bytes returns 1 only on success; on failure this throws before FK is touched, so the old
  // key and password stay consistent.
  if (RAND_bytes(aleatorio, sizeof aleatorio) != 1)
    throw RUROdUZiZarivadev("Falha ao gerar a chave de proteção da senha");
  FK.assign(reinterpret_cast<const char*>(aleatorio), sizeof aleatorio);
  FSenha = TBytesSeguros(EmbaralharComChave(v, FK));
  // The facade gets the plain password; only this section keeps it masked.
  if (TDFeSSL* ssl = SSLDoDono()) ssl->Senha(v);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source) {
  DadosPFX(Source.FDadosPFX);
  // Unmasked with Source's key and masked again with a new key of this section.
  Senha(Source.Senha().str());
  NumeroSerie(Source.FNumeroSerie);
  ArquivoPFX(Source.FArquivoPFX);
  URLPFX(Source.FURLPFX);
}

// --- TRespTecConf --------------------------------------------------------------

TRespTecConf::TRespTecConf(TConfiguracoes& AOwner) : TSecaoConfiguracoes(AOwner) {}

void TRespTecConf::Assign(const TRespTecConf& Source) {
  FIdCSRT = Source.FIdCSRT;
  FCSRT = Source.FCSRT;
}

// --- TConfiguracoes ------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TDonoConfiguracoes* AOwner) : FOwner(AOwner) { CriarSecoes(); }

TConfiguracoes::TConfiguracoes(TDonoConfiguracoes* AOwner, const std::string& aSessaoIni)
    : FOwner(AOwner) {
  // Virtual calls made here reach only TConfiguracoes' own factories, so derived classes use the
  // SemSecoes constructor and call CriarSecoes themselves.
  CriarSecoes();
  FPSessaoIni = aSessaoIni;
}

// Creates no sections, so the derived constructor has to call CriarSecoes before any section
// accessor is used.
TConfiguracoes::TConfiguracoes(TDonoConfiguracoes* AOwner, SemSecoes) : FOwner(AOwner) {}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::CriarSecoes() {
  FPGeral = CriarGeral();
  // Each section gets its name right after it is created.
  FPGeral->Name("GeralConf");
  FPWebServices = CriarWebServices();
  FPWebServices->Name("WebServicesConf");
  FPCertificados = CriarCertificados();
  FPCertificados->Name("CertificadosConf");
  FPArquivos = CriarArquivos();
  FPArquivos->Name("ArquivosConf");
  FPRespTec = CriarRespTec();
  FPRespTec->Name("RespTecConf");
}

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() {
  return std::make_unique<TGeralConf>(*this);
}
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() {
  return std::make_unique<TArquivosConf>(*this);
}
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTec() {
  return std::make_unique<TRespTecConf>(*this);
}

void TConfiguracoes::Assign(const TConfiguracoes& Source) {
  // Each section's Assign is virtual, so a derived section also copies its extra fields when
  // Source holds the same derived type.
  FPGeral->Assign(Source.Geral());
  FPWebServices->Assign(Source.WebServices());
  FPCertificados->Assign(Source.Certificados());
  FPArquivos->Assign(Source.Arquivos());
  FPRespTec->Assign(Source.RespTec());
}

void TConfiguracoes::LerParams(const std::string& NomeArqParams) {
  // Unlike LerParamsDoArquivo, a missing file here is an error rather than a fallback.
  if (!ArquivoExiste(NomeArqParams))
    throw RUROdUZiZarivadev("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
  FPWebServices->Params(SplitLines(CorrigirUtf8(LerArquivo(NomeArqParams))));
}

TConfiguracoesNFe::TConfiguracoesNFe(TDonoConfiguracoes* AOwner)
    : TConfiguracoes(AOwner, SemSecoes{}) {
  // Runs once the object is a TConfiguracoesNFe, so CriarGeral and CriarArquivos build the NFe
  // sections.
  CriarSecoes();
  FPSessaoIni = "NFe";
  // Set after the sections exist, replacing the general default resource name.
  WebServices().ResourceName("VEVuNFeServicos");
}

std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeral() {
  return std::make_unique<TGeralConfNFe>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivos() {
  return std::make_unique<TArquivosConfNFe>(*this);
}

}  // namespace nfe

// Writing the configuration to an INI file and reading it back. Secrets are
// sealed (see ini_secrets.h); the older scrambled forms are still read, so an
// existing file loads.
#include <cstdint>
#include <string_view>

#include "client/configuracoes.h"
#include "client/ini_secrets.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {

namespace {

// These two sections are fixed. All other keys go to the section named by SessaoIni.
constexpr const char* SecaoDFe = "DFe";
constexpr const char* SecaoProxy = "Proxy";

// An enumeration is stored as its integer ordinal.
template <class E>
void GravarEnum(TMemIniFile& ini, std::string_view secao, std::string_view chave, E v) {
  ini.WriteInteger(secao, chave, static_cast<int64_t>(v));
}

// An ordinal outside the enumeration keeps the current value.
template <class E>
E LerEnum(const TMemIniFile& ini, std::string_view secao, std::string_view chave, E atual,
          E ultimo) {
  // The current value is the default, so an absent key keeps it. Only ordinals 0 through the
  // ordinal of ultimo are accepted; for example, a stored 7 with ultimo at 3 keeps atual.
  const int64_t v = ini.ReadInteger(secao, chave, static_cast<int64_t>(atual));
  if (v < 0 || v > static_cast<int64_t>(ultimo)) return atual;
  return static_cast<E>(v);
}

// A negative wait would become days of waiting: it keeps the current value.
uint32_t LerMilissegundos(const TMemIniFile& ini, std::string_view secao, std::string_view chave,
                          uint32_t atual) {
  // Accepts 0 through UINT32_MAX. A stored -1 keeps atual instead of becoming 4294967295 ms.
  const int64_t v = ini.ReadInteger(secao, chave, atual);
  return v < 0 || v > UINT32_MAX ? atual : static_cast<uint32_t>(v);
}

// The key is trimmed, so spaces around it do not change how secrets are sealed or opened.
std::string ChaveDoIni(const TConfiguracoes& conf) { return Trim(conf.ChaveCryptINI()); }

void GravarSegredo(TMemIniFile& ini, std::string_view secao, std::string_view chave,
                   std::string_view segredo, const TConfiguracoes& conf) {
  // An empty secret is written as an empty value instead of being sealed.
  ini.WriteString(secao, chave, segredo.empty() ? "" : SelarSegredo(segredo, ChaveDoIni(conf)));
}

// Reads a sealed secret, or hands the stored text to the reader of the
// older form; an absent key keeps the current value.
template <class Antigo>
std::string LerSegredo(const TMemIniFile& ini, std::string_view secao, std::string_view chave,
                       const std::string& atual, const TConfiguracoes& conf, Antigo formaAntiga) {
  // An absent key keeps atual. A sealed value is opened with the trimmed key. Any other text goes
  // to formaAntiga, which decodes that key's older form.
  if (!ini.ValueExists(secao, chave)) return atual;
  const std::string valor = ini.ReadString(secao, chave, "");
  if (EhSegredoSelado(valor)) return AbrirSegredo(valor, ChaveDoIni(conf));
  return formaAntiga(valor);
}

// For keys whose older form was plain text, returns the stored value as is.
std::string EmTextoClaro(const std::string& valor) { return valor; }

}  // namespace

// --- general -------------------------------------------------------------------

void TGeralConf::GravarIni(TMemIniFile& AIni) {
  // The library choices always go to DFe. Everything after them is skipped when SessaoIni is
  // empty.
  GravarEnum(AIni, SecaoDFe, "SSLCryptLib", FSSLCryptLib);
  GravarEnum(AIni, SecaoDFe, "SSLHttpLib", FSSLHttpLib);
  GravarEnum(AIni, SecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  GravarEnum(AIni, secao, "FormaEmissao", FFormaEmissao);
  AIni.WriteBool(secao, "SalvarGer", FSalvar);
  AIni.WriteBool(secao, "ExibirErroSchema", FExibirErroSchema);
  AIni.WriteString(secao, "FormatoAlerta", FormatoAlerta());
  AIni.WriteBool(secao, "RetirarAcentos", FRetirarAcentos);
  AIni.WriteBool(secao, "RetirarEspacos", FRetirarEspacos);
  AIni.WriteBool(secao, "IdentarXML", FIdentarXML);
  AIni.WriteBool(secao, "ValidarDigest", FValidarDigest);
}

void TGeralConf::LerIni(const TMemIniFile& AIni) {
  // Read through the setters. The last enumerator passed to each call is its upper bound in
  // LerEnum.
  SSLCryptLib(LerEnum(AIni, SecaoDFe, "SSLCryptLib", FSSLCryptLib, TSSLCryptLib::cryWinCrypt));
  SSLHttpLib(LerEnum(AIni, SecaoDFe, "SSLHttpLib", FSSLHttpLib, TSSLHttpLib::httpIndy));
  SSLXmlSignLib(
      LerEnum(AIni, SecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib, TSSLXmlSignLib::xsLibXml2));
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  FFormaEmissao = LerEnum(AIni, secao, "FormaEmissao", FFormaEmissao, TpcnTipoEmissao::teOffLine);
  FSalvar = AIni.ReadBool(secao, "SalvarGer", FSalvar);
  FExibirErroSchema = AIni.ReadBool(secao, "ExibirErroSchema", FExibirErroSchema);
  // Read into the field directly, while GravarIni writes it through the FormatoAlerta() getter.
  FFormatoAlerta = AIni.ReadString(secao, "FormatoAlerta", FFormatoAlerta);
  FRetirarAcentos = AIni.ReadBool(secao, "RetirarAcentos", FRetirarAcentos);
  FRetirarEspacos = AIni.ReadBool(secao, "RetirarEspacos", FRetirarEspacos);
  FIdentarXML = AIni.ReadBool(secao, "IdentarXML", FIdentarXML);
  FValidarDigest = AIni.ReadBool(secao, "ValidarDigest", FValidarDigest);
}

void TGeralConfNFe::GravarIni(TMemIniFile& AIni) {
  TGeralConf::GravarIni(AIni);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  // Nothing here guards against an empty SessaoIni. The base's early return leaves only
  // TGeralConf::GravarIni, so these keys are still written.
  GravarSegredo(AIni, secao, "IdCSC", FIdCSC, *fpConfiguracoes);
  GravarSegredo(AIni, secao, "CSC", FCSC, *fpConfiguracoes);
  GravarEnum(AIni, secao, "ModeloDF", FModeloDF);
  GravarEnum(AIni, secao, "VersaoDF", FVersaoDF);
  AIni.WriteBool(secao, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
  GravarEnum(AIni, secao, "VersaoQRCode", FVersaoQRCode);
  AIni.WriteBool(secao, "CamposFatObrigatorios", FCamposFatObrigatorios);
  // The key "TagNT2018005" holds FForcarGerarTagRejeicao938. LerIni reads it under the same key,
  // so the two must change together.
  GravarEnum(AIni, secao, "TagNT2018005", FForcarGerarTagRejeicao938);
  GravarEnum(AIni, secao, "ForcarGerarTagRejeicao906", FForcarGerarTagRejeicao906);
}

void TGeralConfNFe::LerIni(const TMemIniFile& AIni) {
  TGeralConf::LerIni(AIni);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  // The CSC values' older form is plain text.
  IdCSC(LerSegredo(AIni, secao, "IdCSC", FIdCSC, *fpConfiguracoes, EmTextoClaro));
  CSC(LerSegredo(AIni, secao, "CSC", FCSC, *fpConfiguracoes, EmTextoClaro));
  ModeloDF(LerEnum(AIni, secao, "ModeloDF", FModeloDF, TpcnModeloDF::moNFCe));
  VersaoDF(LerEnum(AIni, secao, "VersaoDF", FVersaoDF, TpcnVersaoDF::ve400));
  FAtualizarXMLCancelado = AIni.ReadBool(secao, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
  FVersaoQRCode = LerEnum(AIni, secao, "VersaoQRCode", FVersaoQRCode, TpcnVersaoQrCode::veqr200);
  FCamposFatObrigatorios = AIni.ReadBool(secao, "CamposFatObrigatorios", FCamposFatObrigatorios);
  FForcarGerarTagRejeicao938 = LerEnum(AIni, secao, "TagNT2018005", FForcarGerarTagRejeicao938,
                                       TForcarGeracaoTag::fgtSempre);
  FForcarGerarTagRejeicao906 = LerEnum(AIni, secao, "ForcarGerarTagRejeicao906",
                                       FForcarGerarTagRejeicao906, TForcarGeracaoTag::fgtSempre);
}

// --- web services ----------------------------------------------------------------

void TWebServicesConf::GravarIni(TMemIniFile& AIni) {
  // UF, time zone, certificate folder and proxy settings are written even when SessaoIni is empty.
  AIni.WriteString(SecaoDFe, "UF", FUF);
  GravarEnum(AIni, SecaoDFe, "TimeZone.Modo", FTimeZoneConf.ModoDeteccao());
  AIni.WriteString(SecaoDFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr());
  AIni.WriteString(SecaoDFe, "PastaCertificadosConfiaveis", FPastaCertificadosConfiaveis);
  AIni.WriteString(SecaoProxy, "Servidor", FProxyHost);
  AIni.WriteString(SecaoProxy, "Porta", FProxyPort);
  AIni.WriteString(SecaoProxy, "Usuario", FProxyUser);
  // Only the proxy password is sealed; host, port and user are plain text.
  GravarSegredo(AIni, SecaoProxy, "Senha", FProxyPass.str(), *fpConfiguracoes);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  GravarEnum(AIni, secao, "Ambiente", FAmbiente);
  AIni.WriteBool(secao, "SalvarWS", FSalvar);
  AIni.WriteInteger(secao, "Timeout", FTimeOut);
  AIni.WriteBool(secao, "TimeoutPorThread", FTimeOutPorThread);
  // size_t is written as int64_t. LerIni rejects a negative value when reading it back.
  AIni.WriteInteger(secao, "TamanhoMaximoResposta", static_cast<int64_t>(FTamanhoMaximoResposta));
  AIni.WriteBool(secao, "Visualizar", FVisualizar);
  AIni.WriteBool(secao, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet);
  AIni.WriteInteger(secao, "AguardarConsultaRet", FAguardarConsultaRet);
  AIni.WriteInteger(secao, "IntervaloTentativas", FIntervaloTentativas);
  AIni.WriteInteger(secao, "Tentativas", FTentativas);
  AIni.WriteInteger(secao, "MaximoRetentativas", FMaximoRetentativas);
  GravarEnum(AIni, secao, "SSLType", FSSLType);
  AIni.WriteString(secao, "QuebradeLinha", FQuebradeLinha);
}

void TWebServicesConf::LerIni(const TMemIniFile& AIni) {
  UF(AIni.ReadString(SecaoDFe, "UF", FUF));
  FTimeZoneConf.SetModoDeteccao(LerEnum(AIni, SecaoDFe, "TimeZone.Modo",
                                        FTimeZoneConf.ModoDeteccao(),
                                        TTimeZoneModoDeteccao::tzManual));
  FTimeZoneConf.SetTimeZoneStr(
      AIni.ReadString(SecaoDFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr()));
  PastaCertificadosConfiaveis(
      AIni.ReadString(SecaoDFe, "PastaCertificadosConfiaveis", FPastaCertificadosConfiaveis));
  // The host must be read before the password, because the older password form may be unscrambled
  // with the host.
  ProxyHost(AIni.ReadString(SecaoProxy, "Servidor", FProxyHost));
  ProxyPort(AIni.ReadString(SecaoProxy, "Porta", FProxyPort));
  ProxyUser(AIni.ReadString(SecaoProxy, "Usuario", FProxyUser));
  // The older form: Base64 of the password scrambled with the INI key, or
  // with the proxy host (just read) when there is no key.
  const std::string chaveAntiga = Trim(fpConfiguracoes->ChaveCryptINI()).empty()
                                      ? FProxyHost
                                      : fpConfiguracoes->ChaveCryptINI();
  // Base64 is decoded only when the text looks like Base64; otherwise the raw text is unscrambled.
  // When the INI key is not blank, chaveAntiga is that key untrimmed.
  ProxyPass(LerSegredo(AIni, SecaoProxy, "Senha", FProxyPass.str(), *fpConfiguracoes,
                       [&](const std::string& v) {
                         const std::string bytes = EhBase64(v) ? DecodificarBase64(v) : v;
                         return EmbaralharComChave(bytes, chaveAntiga);
                       }));
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  // teOffLine, taHomologacao and the other last enumerators bound what LerEnum accepts.
  FAmbiente = LerEnum(AIni, secao, "Ambiente", FAmbiente, TpcnTipoAmbiente::taHomologacao);
  FSalvar = AIni.ReadBool(secao, "SalvarWS", FSalvar);
  TimeOut(static_cast<int>(AIni.ReadInteger(secao, "Timeout", FTimeOut)));
  TimeOutPorThread(AIni.ReadBool(secao, "TimeoutPorThread", FTimeOutPorThread));
  const int64_t tamanho = AIni.ReadInteger(secao, "TamanhoMaximoResposta",
                                           static_cast<int64_t>(FTamanhoMaximoResposta));
  // A negative size keeps the current value; anything else is converted to size_t.
  TamanhoMaximoResposta(tamanho < 0 ? FTamanhoMaximoResposta : static_cast<size_t>(tamanho));
  FVisualizar = AIni.ReadBool(secao, "Visualizar", FVisualizar);
  FAjustaAguardaConsultaRet =
      AIni.ReadBool(secao, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet);
  // Both waits are range-checked by LerMilissegundos. AguardarConsultaRet is stored directly,
  // while IntervaloTentativas goes through its setter.
  FAguardarConsultaRet = LerMilissegundos(AIni, secao, "AguardarConsultaRet", FAguardarConsultaRet);
  IntervaloTentativas(LerMilissegundos(AIni, secao, "IntervaloTentativas", FIntervaloTentativas));
  Tentativas(static_cast<int>(AIni.ReadInteger(secao, "Tentativas", FTentativas)));
  MaximoRetentativas(
      static_cast<int>(AIni.ReadInteger(secao, "MaximoRetentativas", FMaximoRetentativas)));
  SSLType(LerEnum(AIni, secao, "SSLType", FSSLType, TSSLType::LT_SSHv2));
  FQuebradeLinha = AIni.ReadString(secao, "QuebradeLinha", FQuebradeLinha);
}

// --- certificate -------------------------------------------------------------------

void TCertificadosConf::GravarIni(TMemIniFile& AIni) {
  AIni.WriteString(SecaoDFe, "URLPFX", FURLPFX);
  AIni.WriteString(SecaoDFe, "ArquivoPFX", FArquivoPFX);
  // The PFX bytes are stored as Base64 text, not sealed.
  AIni.WriteString(SecaoDFe, "DadosPFX", CodificarBase64(FDadosPFX));
  GravarSegredo(AIni, SecaoDFe, "Senha", Senha().str(), *fpConfiguracoes);
  AIni.WriteString(SecaoDFe, "NumeroSerie", FNumeroSerie);
  AIni.WriteBool(SecaoDFe, "VerificarValidade", FVerificarValidade);
}

void TCertificadosConf::LerIni(const TMemIniFile& AIni) {
  URLPFX(AIni.ReadString(SecaoDFe, "URLPFX", FURLPFX));
  ArquivoPFX(AIni.ReadString(SecaoDFe, "ArquivoPFX", FArquivoPFX));
  // DadosPFX is replaced only when the key exists, so an absent key keeps the current bytes.
  if (AIni.ValueExists(SecaoDFe, "DadosPFX"))
    DadosPFX(DecodificarBase64(AIni.ReadString(SecaoDFe, "DadosPFX", "")));
  // The older form: Base64 of the password, scrambled with the INI key when
  // one is set.
  const std::string chave = fpConfiguracoes->ChaveCryptINI();
  // A copy of the current password serves as the default when the key is absent.
  const TBytesSeguros atual = Senha();
  TBytesSeguros senha(
      LerSegredo(AIni, SecaoDFe, "Senha", atual.str(), *fpConfiguracoes, [&](const std::string& v) {
        // The older form is always Base64-decoded. It is unscrambled only when the untrimmed INI
        // key is non-empty, while sealing uses the trimmed key.
        const std::string bytes = DecodificarBase64(v);
        return chave.empty() ? bytes : EmbaralharComChave(bytes, chave);
      }));
  Senha(senha.str());
  NumeroSerie(AIni.ReadString(SecaoDFe, "NumeroSerie", FNumeroSerie));
  FVerificarValidade = AIni.ReadBool(SecaoDFe, "VerificarValidade", FVerificarValidade);
}

// --- files -----------------------------------------------------------------------

void TArquivosConf::GravarIni(TMemIniFile& AIni) {
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  // Written through PathSalvar, PathSchemas and IniServicos. These also store the resolved
  // defaults in this object, so a blank setting is saved as a concrete path.
  AIni.WriteString(secao, "PathSalvar", PathSalvar());
  AIni.WriteString(secao, "PathSchemas", PathSchemas());
  AIni.WriteString(secao, "IniServicos", IniServicos());
  AIni.WriteBool(secao, "SalvarArq", FSalvar);
  AIni.WriteBool(secao, "AdicionarLiteral", FAdicionarLiteral);
  AIni.WriteBool(secao, "SepararPorCNPJ", FSepararPorCNPJ);
  AIni.WriteBool(secao, "SepararPorIE", FSepararPorIE);
  AIni.WriteBool(secao, "SepararPorModelo", FSepararPorModelo);
  AIni.WriteBool(secao, "SepararPorAno", FSepararPorAno);
  AIni.WriteBool(secao, "SepararPorMes", FSepararPorMes);
  AIni.WriteBool(secao, "SepararPorDia", FSepararPorDia);
  AIni.WriteString(secao, "Download.PathDownload", FDownloadDFe.PathDownload());
  AIni.WriteBool(secao, "Download.SepararPorNome", FDownloadDFe.SepararPorNome());
}

void TArquivosConf::LerIni(const TMemIniFile& AIni) {
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  // Read raw. A blank value stays blank until a getter resolves it.
  FPathSalvar = AIni.ReadString(secao, "PathSalvar", FPathSalvar);
  FPathSchemas = AIni.ReadString(secao, "PathSchemas", FPathSchemas);
  FIniServicos = AIni.ReadString(secao, "IniServicos", FIniServicos);
  FSalvar = AIni.ReadBool(secao, "SalvarArq", FSalvar);
  FAdicionarLiteral = AIni.ReadBool(secao, "AdicionarLiteral", FAdicionarLiteral);
  FSepararPorCNPJ = AIni.ReadBool(secao, "SepararPorCNPJ", FSepararPorCNPJ);
  FSepararPorIE = AIni.ReadBool(secao, "SepararPorIE", FSepararPorIE);
  FSepararPorModelo = AIni.ReadBool(secao, "SepararPorModelo", FSepararPorModelo);
  // Set in year, month, day order through the setters. A file with month off and day on ends with
  // both on: month off first clears day, then day on sets month.
  SepararPorAno(AIni.ReadBool(secao, "SepararPorAno", FSepararPorAno));
  SepararPorMes(AIni.ReadBool(secao, "SepararPorMes", FSepararPorMes));
  SepararPorDia(AIni.ReadBool(secao, "SepararPorDia", FSepararPorDia));
  FDownloadDFe.PathDownload(
      AIni.ReadString(secao, "Download.PathDownload", FDownloadDFe.PathDownload()));
  FDownloadDFe.SepararPorNome(
      AIni.ReadBool(secao, "Download.SepararPorNome", FDownloadDFe.SepararPorNome()));
}

void TArquivosConfNFe::GravarIni(TMemIniFile& AIni) {
  // These keys are written even when SessaoIni is empty, since the base's early return leaves only
  // TArquivosConf::GravarIni.
  TArquivosConf::GravarIni(AIni);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  AIni.WriteBool(secao, "SalvarEvento", FSalvarEvento);
  AIni.WriteBool(secao, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
  AIni.WriteBool(secao, "EmissaoPathNFe", FEmissaoPathNFe);
  AIni.WriteBool(secao, "NormatizarMunicipios", FNormatizarMunicipios);
  AIni.WriteString(secao, "PathNFe", FPathNFe);
  AIni.WriteString(secao, "PathInu", FPathInu);
  AIni.WriteString(secao, "PathEvento", FPathEvento);
  AIni.WriteString(secao, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const TMemIniFile& AIni) {
  TArquivosConf::LerIni(AIni);
  const std::string& secao = fpConfiguracoes->SessaoIni();
  FSalvarEvento = AIni.ReadBool(secao, "SalvarEvento", FSalvarEvento);
  FSalvarApenasNFeProcessadas =
      AIni.ReadBool(secao, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
  FEmissaoPathNFe = AIni.ReadBool(secao, "EmissaoPathNFe", FEmissaoPathNFe);
  FNormatizarMunicipios = AIni.ReadBool(secao, "NormatizarMunicipios", FNormatizarMunicipios);
  FPathNFe = AIni.ReadString(secao, "PathNFe", FPathNFe);
  FPathInu = AIni.ReadString(secao, "PathInu", FPathInu);
  FPathEvento = AIni.ReadString(secao, "PathEvento", FPathEvento);
  FPathArquivoMunicipios = AIni.ReadString(secao, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

// --- responsible technician ----------------------------------------------------------

void TRespTecConf::GravarIni(TMemIniFile& AIni) {
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  // The CSRT id is plain text; only the CSRT itself is sealed.
  AIni.WriteInteger(secao, "IdCSRT", FIdCSRT);
  GravarSegredo(AIni, secao, "CSRT", FCSRT, *fpConfiguracoes);
}

void TRespTecConf::LerIni(const TMemIniFile& AIni) {
  const std::string& secao = fpConfiguracoes->SessaoIni();
  if (secao.empty()) return;
  FIdCSRT = static_cast<int>(AIni.ReadInteger(secao, "IdCSRT", FIdCSRT));
  FCSRT = LerSegredo(AIni, secao, "CSRT", FCSRT, *fpConfiguracoes, EmTextoClaro);
}

// --- whole configuration -------------------------------------------------------------

void TConfiguracoes::GravarIni(TMemIniFile& AIni) {
  // Arquivos is written after WebServices, and its IniServicos default is resolved from
  // WebServices().ResourceName() at that moment.
  FPGeral->GravarIni(AIni);
  FPWebServices->GravarIni(AIni);
  FPCertificados->GravarIni(AIni);
  FPArquivos->GravarIni(AIni);
  FPRespTec->GravarIni(AIni);
}

void TConfiguracoes::LerIni(const TMemIniFile& AIni) {
  // Sections are read in the same order they are written. Each one keeps its current values for
  // keys the file lacks.
  FPGeral->LerIni(AIni);
  FPWebServices->LerIni(AIni);
  FPCertificados->LerIni(AIni);
  FPArquivos->LerIni(AIni);
  FPRespTec->LerIni(AIni);
}

void TConfiguracoes::GravarIni(const std::string& NomeArquivo) {
  // Keep what else the file holds; the secrets make it the user's alone.
  TMemIniFile ini(NomeArquivo);
  // The in-memory copy was loaded from the file, so sections and keys not written here survive the
  // rewrite.
  GravarIni(ini);
  GravarArquivoAtomico(NomeArquivo, ini.GetText(), 0600);
}

void TConfiguracoes::LerIni(const std::string& NomeArquivo) {
  // A missing file throws here, while GravarIni creates one.
  if (!ArquivoExiste(NomeArquivo))
    throw RUROdUZiZarivadev("Arquivo não encontrado: " + NomeArquivo);
  TMemIniFile ini(NomeArquivo);
  LerIni(ini);
}

}  // namespace nfe

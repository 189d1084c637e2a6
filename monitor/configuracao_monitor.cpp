/*
 * Loads and saves the monitor's INI settings. Reading loads the file into a TMemIniFile and strips
 * group and other access from it. It then takes each key through TLeitor, which checks the value's
 * range and reports each fall-back to the optional log. It unseals the secrets listed in
 * kSegredos, seals any found in clear text and rewrites the file once. Writing loads the existing
 * file so that unknown keys and sections survive, overwrites every known key, seals the non-empty
 * secrets and replaces the file atomically with mode 0600.
 */
#include "monitor/configuracao_monitor.h"

#include <sys/stat.h>

#include "client/ini_secrets.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Holds references to the loaded INI and the log without copying them, so both must outlive the
// reader; in LerConfiguracaoMonitor all three are locals of the same scope.
class TLeitor {
 public:
  TLeitor(const TMemIniFile& ini, const TLogConfiguracao& log) : ini_(ini), log_(log) {}

  // An empty std::function log is skipped here, so callers may pass none and no call site has to
  // check.
  void Avisar(const std::string& linha) const {
    if (log_) log_(linha);
  }

  // The key's integer, or the default when it is missing, unreadable or
  // outside [minimo, maximo].
  int Inteiro(const char* secao, const char* chave, int padrao, int minimo, int maximo) const {
    // A missing key gives the default with no log line; only a key that is present but bad is
    // reported.
    if (!ini_.ValueExists(secao, chave)) return padrao;
    const std::string texto = Trim(ini_.ReadString(secao, chave));
    // The value is parsed into 64 bits so that text beyond int, such as TimeOut=99999999999, fails
    // the range check and falls back to 30 instead of wrapping.
    int64_t valor = 0;
    if (!TryStrToInt(texto, valor) || valor < minimo || valor > maximo) {
      Invalido(secao, chave, texto, std::to_string(padrao));
      return padrao;
    }
    return static_cast<int>(valor);
  }

  // Any integer other than zero is true ("2" and "-1" both are). Text such as "sim" is not a
  // number, so it gives the default and a log line.
  bool Logico(const char* secao, const char* chave, bool padrao) const {
    if (!ini_.ValueExists(secao, chave)) return padrao;
    const std::string texto = Trim(ini_.ReadString(secao, chave));
    int64_t valor = 0;
    if (!TryStrToInt(texto, valor)) {
      Invalido(secao, chave, texto, padrao ? "1" : "0");
      return padrao;
    }
    return valor != 0;
  }

  // Returns the raw text, untrimmed and with no check; each caller trims it where needed.
  std::string Texto(const char* secao, const char* chave) const {
    return ini_.ReadString(secao, chave);
  }

  // Produces one log line with the section, the key, the raw text and the default used, for
  // example "[Geral] radioCores=18: usado o valor padrão 0.".
  void Invalido(const char* secao, const char* chave, const std::string& texto,
                const std::string& padrao) const {
    Avisar(std::string("Configuração inválida [") + secao + "] " + chave + "=" + texto +
           ": usado o valor padrão " + padrao + ".");
  }

 private:
  const TMemIniFile& ini_;
  const TLogConfiguracao& log_;
};

// The pointer to a member lets one loop read, seal or unseal each secret field, so the reader and
// the writer share one list.
struct TSegredo {
  const char* secao;
  const char* chave;
  TBytesSeguros TConfiguracaoMonitor::*campo;
};

constexpr TSegredo kSegredos[] = {
    {"Certificado", "Senha", &TConfiguracaoMonitor::Senha},
    {"Geral", "TokenProducao", &TConfiguracaoMonitor::TokenProducao},
    {"Geral", "TokenHomologacao", &TConfiguracaoMonitor::TokenHomologacao},
};

// Upper bound for every interval key in seconds; the lower bound differs per key.
constexpr int kMaiorIntervalo = 86400;  // one day, in seconds

// Does nothing when stat fails (a missing file) or when no group or other bit is set. Otherwise it
// keeps only the owner bits, so 0644 becomes 0600. It logs only when chmod succeeds.
void SomenteDono(const std::string& arquivo, const TLeitor& leitor) {
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  if (::chmod(arquivo.c_str(), st.st_mode & 0700) == 0)
    leitor.Avisar(
        "Arquivo de configuração estava acessível a outros usuários: acesso restrito "
        "ao dono.");
}

}  // namespace

// Only a dot after the last slash, and not its first character, starts an extension.
// "/opt/.oculto" has its slash at 4 and its dot at 5; 5 > 5 is false, so the whole name gets
// "_NFCE.ini". "/opt/v1.2/x" is also kept whole, because its dot lies before the slash.
std::string ArquivoConfiguracaoMonitor(const std::string& caminhoExecutavel) {
  const size_t barra = caminhoExecutavel.find_last_of('/');
  const size_t ponto = caminhoExecutavel.find_last_of('.');
  const bool temExtensao =
      ponto != std::string::npos && (barra == std::string::npos || ponto > barra + 1);
  return (temExtensao ? caminhoExecutavel.substr(0, ponto) : caminhoExecutavel) + "_NFCE.ini";
}

TConfiguracaoMonitor LerConfiguracaoMonitor(const std::string& arquivoIni,
                                            const TLogConfiguracao& log) {
  TConfiguracaoMonitor c;
  TMemIniFile ini;
  // A missing file loads as empty with no log line, as the read tests expect. Only a load that
  // throws reaches the catch, which returns every default.
  try {
    ini = TMemIniFile(arquivoIni);
  } catch (const std::exception& e) {
    if (log) log(std::string("Erro ao ler o arquivo de configuração: ") + e.what());
    return c;
  }
  const TLeitor l(ini, log);
  // Permissions are narrowed before any secret is read or sealed back into the file.
  SomenteDono(arquivoIni, l);

  c.IntervaloStatus_ON = l.Inteiro("Envio", "IntervaloStatus_ON", 1, 0, kMaiorIntervalo);
  c.INTERV_VERIF_NOVA_NFCE = l.Inteiro("Envio", "INTERV_VERIF_NOVA_NFCE", 3, 0, kMaiorIntervalo);
  // A zero interval would make the timers spin.
  c.INTERV_ENVIO_NFCE = l.Inteiro("Envio", "INTERV_ENVIO_NFCE", 2, 1, kMaiorIntervalo);
  c.INTERV_CHECK_INTERNET = l.Inteiro("Envio", "INTERV_CHECK_INTERNET", 1, 1, kMaiorIntervalo);
  c.INTERV_CHECK_THREAD = l.Inteiro("Envio", "INTERV_CHECK_THREAD", 3, 0, kMaiorIntervalo);
  c.NUM_REPET_CHEC_INTERNET = l.Inteiro("Envio", "NUM_REPET_CHEC_INTERNET", 3, 0, 1000000);
  c.AUTO_INICIAR = l.Logico("Envio", "AUTO_INICIAR", true);

  c.CNPJCPF = Trim(l.Texto("Autorizado", "CNPJCPF"));

  c.OrdemFiltroNumeracao = l.Inteiro("Geral", "OrdemFiltroNumeracao", 1, 0, 1);
  c.MostrarPOPUP = l.Logico("Geral", "MostrarPOPUP", false);
  c.AtualizarXMLCancelado = l.Logico("Geral", "AtualizarXMLCancelado", true);
  c.ExibirErroSchema = l.Logico("Geral", "ExibirErroSchema", true);
  c.RetirarAcentos = l.Logico("Geral", "RetirarAcentos", true);
  c.IdToken = Trim(l.Texto("Geral", "IdToken"));
  c.radioCores = l.Inteiro("Geral", "radioCores", 0, 0, 17);
  c.EnviarInfRespTec = l.Logico("Geral", "EnviarInfRespTec", false);
  c.MostrarLog = l.Logico("Geral", "MostrarLog", true);
  c.SalvarRetorno = l.Logico("Geral", "SalvarRetorno", true);
  c.PathSalvar = Trim(l.Texto("Geral", "PathSalvar"));
  c.IconTray = l.Logico("Geral", "IconTray", true);
  c.RespTecCNPJ = Trim(l.Texto("RespTec", "CNPJ"));
  c.RespTecContato = Trim(l.Texto("RespTec", "Contato"));
  c.RespTecEmail = Trim(l.Texto("RespTec", "Email"));
  c.RespTecFone = Trim(l.Texto("RespTec", "Fone"));

  c.CaminhoCertificado = Trim(l.Texto("Certificado", "CaminhoCertificado"));
  c.NumSerie = Trim(l.Texto("Certificado", "NumSerie"));
  // Codes outside the tables leave the component's current choice; they are
  // kept as read so that the transfer can tell.
  c.SSLLib = l.Inteiro("Certificado", "SSLLib", 6, INT32_MIN, INT32_MAX);
  if (c.SSLLib < 1 || c.SSLLib > 6)
    l.Avisar("Configuração [Certificado] SSLLib=" + std::to_string(c.SSLLib) +
             " fora da tabela: mantida a biblioteca atual.");
  c.SSLType = l.Inteiro("Certificado", "SSLType", 1, INT32_MIN, INT32_MAX);
  if (c.SSLType < 1 || c.SSLType > 7)
    l.Avisar("Configuração [Certificado] SSLType=" + std::to_string(c.SSLType) +
             " fora da tabela: mantido o tipo atual.");

  // Only 0 selects production: a damaged value must never send real invoices.
  c.Ambiente = l.Inteiro("WebService", "Ambiente", 1, 0, 1);
  const std::string uf = UpperCase(Trim(l.Texto("WebService", "UF")));
  // The state is trimmed and upper-cased first, so " sp " is accepted as "SP". Empty means no
  // state and passes. A code the table does not know, such as "XX", is logged and leaves UF empty.
  if (uf.empty() || CodigoDaSiglaUF(uf) != 0) {
    c.UF = uf;
  } else {
    l.Invalido("WebService", "UF", uf, "(vazio)");
  }
  c.Intervalo = l.Inteiro("WebService", "Intervalo", 5, 0, kMaiorIntervalo);
  c.Tentativas = l.Inteiro("WebService", "Tentativas", 5, 0, 1000);
  // TimeOut is kept in seconds between 1 and 3600; 0 falls back to 30.
  c.TimeOut = l.Inteiro("WebService", "TimeOut", 30, 1, 3600);
  c.ChecarWebService = l.Logico("WebService", "ChecarWebService", false);
  c.PastaCertificadosConfiaveis = Trim(l.Texto("WebService", "PastaCertificadosConfiaveis"));

  // Set when any secret was in clear text, so the file is rewritten once after the loop, not once
  // per secret.
  bool emClaro = false;
  for (const TSegredo& s : kSegredos) {
    // Secrets are read straight from the INI, untrimmed and outside TLeitor. An empty value is
    // skipped and leaves the field empty.
    const std::string valor = ini.ReadString(s.secao, s.chave);
    if (valor.empty()) continue;
    try {
      if (EhSegredoSelado(valor)) {
        c.*s.campo = TBytesSeguros(AbrirSegredo(valor, ""));
      } else {
        // An older file's clear text: taken as it stands and sealed below.
        c.*s.campo = TBytesSeguros(valor);
        // Only the in-memory INI changes here; the disk is written after the loop.
        ini.WriteString(s.secao, s.chave, SelarSegredo(valor, ""));
        emClaro = true;
      }
    } catch (const std::exception& e) {
      l.Avisar(std::string("Configuração [") + s.secao + "] " + s.chave +
               " não pôde ser lida: " + e.what());
    }
  }
  if (emClaro) {
    try {
      // The rewrite also sets mode 0600. If it fails, the values read are still returned and only
      // a log line reports it.
      GravarArquivoAtomico(arquivoIni, ini.GetText(), 0600);
      l.Avisar("Senhas e tokens do arquivo de configuração foram cifrados.");
    } catch (const std::exception& e) {
      l.Avisar(std::string("Não foi possível cifrar as senhas do arquivo de configuração: ") +
               e.what());
    }
  }
  return c;
}

void GravarConfiguracaoMonitor(const std::string& arquivoIni, const TConfiguracaoMonitor& c) {
  // Loads what is already on disk, so keys of sections this struct does not know, such as [Outro],
  // are kept.
  TMemIniFile ini(arquivoIni);
  ini.WriteInteger("Envio", "IntervaloStatus_ON", c.IntervaloStatus_ON);
  ini.WriteInteger("Envio", "INTERV_VERIF_NOVA_NFCE", c.INTERV_VERIF_NOVA_NFCE);
  ini.WriteInteger("Envio", "INTERV_ENVIO_NFCE", c.INTERV_ENVIO_NFCE);
  ini.WriteInteger("Envio", "INTERV_CHECK_INTERNET", c.INTERV_CHECK_INTERNET);
  ini.WriteInteger("Envio", "INTERV_CHECK_THREAD", c.INTERV_CHECK_THREAD);
  ini.WriteInteger("Envio", "NUM_REPET_CHEC_INTERNET", c.NUM_REPET_CHEC_INTERNET);
  ini.WriteBool("Envio", "AUTO_INICIAR", c.AUTO_INICIAR);
  ini.WriteString("Autorizado", "CNPJCPF", c.CNPJCPF);
  ini.WriteInteger("Geral", "OrdemFiltroNumeracao", c.OrdemFiltroNumeracao);
  ini.WriteBool("Geral", "MostrarPOPUP", c.MostrarPOPUP);
  ini.WriteBool("Geral", "AtualizarXMLCancelado", c.AtualizarXMLCancelado);
  ini.WriteBool("Geral", "ExibirErroSchema", c.ExibirErroSchema);
  ini.WriteBool("Geral", "RetirarAcentos", c.RetirarAcentos);
  ini.WriteString("Geral", "IdToken", c.IdToken);
  ini.WriteInteger("Geral", "radioCores", c.radioCores);
  ini.WriteBool("Geral", "EnviarInfRespTec", c.EnviarInfRespTec);
  ini.WriteBool("Geral", "MostrarLog", c.MostrarLog);
  ini.WriteBool("Geral", "SalvarRetorno", c.SalvarRetorno);
  ini.WriteString("Geral", "PathSalvar", c.PathSalvar);
  ini.WriteBool("Geral", "IconTray", c.IconTray);
  ini.WriteString("RespTec", "CNPJ", c.RespTecCNPJ);
  ini.WriteString("RespTec", "Contato", c.RespTecContato);
  ini.WriteString("RespTec", "Email", c.RespTecEmail);
  ini.WriteString("RespTec", "Fone", c.RespTecFone);
  ini.WriteString("Certificado", "CaminhoCertificado", c.CaminhoCertificado);
  ini.WriteString("Certificado", "NumSerie", c.NumSerie);
  ini.WriteInteger("Certificado", "SSLLib", c.SSLLib);
  ini.WriteInteger("Certificado", "SSLType", c.SSLType);
  ini.WriteInteger("WebService", "Ambiente", c.Ambiente);
  ini.WriteString("WebService", "UF", c.UF);
  ini.WriteInteger("WebService", "Intervalo", c.Intervalo);
  ini.WriteInteger("WebService", "Tentativas", c.Tentativas);
  ini.WriteInteger("WebService", "TimeOut", c.TimeOut);
  ini.WriteBool("WebService", "ChecarWebService", c.ChecarWebService);
  // A file without this key does not gain an empty one; an existing key is updated, even to empty.
  if (!c.PastaCertificadosConfiaveis.empty() ||
      ini.ValueExists("WebService", "PastaCertificadosConfiaveis"))
    ini.WriteString("WebService", "PastaCertificadosConfiaveis", c.PastaCertificadosConfiaveis);
  for (const TSegredo& s : kSegredos) {
    const std::string& valor = (c.*s.campo).str();
    // An empty secret is written as empty text, which the reader skips. Each non-empty one is
    // sealed anew on every write.
    ini.WriteString(s.secao, s.chave, valor.empty() ? "" : SelarSegredo(valor, ""));
  }
  // Throws to the caller when the file cannot be written, after the INI has been fully built in
  // memory.
  GravarArquivoAtomico(arquivoIni, ini.GetText(), 0600);
}

}  // namespace nfe

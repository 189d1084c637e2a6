#pragma once
// The monitor's settings file "<program>_NFCE.ini" beside the executable:
// every key with its default, read with a fall-back per key and written with
// owner-only access and the secrets sealed with the user's key.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/secure_bytes.h"

namespace nfe {

struct TConfiguracaoMonitor {
  // [Envio], intervals in seconds
  int IntervaloStatus_ON = 1;
  int INTERV_VERIF_NOVA_NFCE = 3;
  int INTERV_ENVIO_NFCE = 2;
  int INTERV_CHECK_INTERNET = 1;
  int INTERV_CHECK_THREAD = 3;
  int NUM_REPET_CHEC_INTERNET = 3;
  bool AUTO_INICIAR = true;
  // [Autorizado]
  std::string CNPJCPF;
  // [Geral]
  int OrdemFiltroNumeracao = 1;
  bool MostrarPOPUP = false;
  bool AtualizarXMLCancelado = true;
  bool ExibirErroSchema = true;
  bool RetirarAcentos = true;
  std::string IdToken;
  TBytesSeguros TokenProducao;
  TBytesSeguros TokenHomologacao;
  int radioCores = 0;
  bool EnviarInfRespTec = false;
  bool MostrarLog = true;
  bool SalvarRetorno = true;
  std::string PathSalvar;
  bool IconTray = true;
  // [RespTec]: the software house sent as responsible technician when
  // EnviarInfRespTec is on; nothing is sent in its place when empty.
  std::string RespTecCNPJ;
  std::string RespTecContato;
  std::string RespTecEmail;
  std::string RespTecFone;
  // [Certificado]
  std::string CaminhoCertificado;
  TBytesSeguros Senha;
  std::string NumSerie;
  int SSLLib = 6;
  int SSLType = 1;
  // [WebService]
  int Ambiente = 1;  // 0 production, 1 homologation
  std::string UF;
  int Intervalo = 5;
  int Tentativas = 5;
  int TimeOut = 30;
  bool ChecarWebService = false;
  // Extra trusted authorities for HTTPS (a test authority, for instance).
  std::string PastaCertificadosConfiaveis;
};

using TLogConfiguracao = std::function<void(const std::string& linha)>;

// The settings file of a program: its path with the extension replaced by
// "_NFCE.ini" ("/opt/Quelvane" and "/opt/Quelvane.exe" both give
// "/opt/Quelvane_NFCE.ini").
std::string ArquivoConfiguracaoMonitor(const std::string& caminhoExecutavel);

// Reads the file. A missing file or key gives the default; a value that is not
// a number, out of its range, or a secret that cannot be decrypted gives the
// default and a log line. Secrets found in clear text are encrypted in place.
TConfiguracaoMonitor LerConfiguracaoMonitor(const std::string& arquivoIni,
                                            const TLogConfiguracao& log = {});
// Writes every key, keeping the other keys of the file, with owner-only
// access. Throws EVEVuException when the file cannot be written.
void GravarConfiguracaoMonitor(const std::string& arquivoIni, const TConfiguracaoMonitor& cfg);

}  // namespace nfe

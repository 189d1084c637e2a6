/*
 * Turns the monitor's settings into the NFe component's configuration. ConfigurarComponentePadrao
 * sets fixed NFC-e values first. AplicarConfiguracaoNFe then sets certificate, CSC, TLS, web
 * service and file settings from TConfiguracaoMonitor, overwriting some of those defaults, such as
 * UF and AguardarConsultaRet. Option codes pass through the two lookup tables, and an unknown code
 * leaves the component's current value in place. EnderecoServicoStatus reads the status service
 * address from the same configuration.
 */
#include "monitor/configuracao_componente.h"

#include <sys/stat.h>

#include "client/vevu_nfe.h"
#include "model/document_codes.h"
#include "platform/files.h"
#include "security/dfe_ssl.h"

namespace nfe {

// The options dialog's list order, not the enumeration's.
bool SSLLibDoCodigo(int codigo, TSSLLib& lib) {
  // Codes 1 to 6 are accepted; any other code returns false and leaves lib untouched.
  switch (codigo) {
    case 1:
      lib = TSSLLib::libCapicom;
      return true;
    case 2:
      lib = TSSLLib::libCapicomSoap;
      return true;
    case 3:
      lib = TSSLLib::libCustom;
      return true;
    case 4:
      lib = TSSLLib::libNone;
      return true;
    case 5:
      lib = TSSLLib::libOpenSSL;
      return true;
    case 6:
      lib = TSSLLib::libWinCrypt;
      return true;
    default:
      return false;
  }
}

namespace {

// TLS 1.3 has no code of its own.
bool SSLTypeDoCodigo(int codigo, TSSLType& tipo) {
  // Codes 1 to 7; any other returns false, and the caller then leaves SSLType as it was.
  switch (codigo) {
    case 1:
      tipo = TSSLType::LT_all;
      return true;
    case 2:
      tipo = TSSLType::LT_SSLv2;
      return true;
    case 3:
      tipo = TSSLType::LT_SSLv3;
      return true;
    case 4:
      tipo = TSSLType::LT_TLSv1;
      return true;
    case 5:
      tipo = TSSLType::LT_TLSv1_1;
      return true;
    case 6:
      tipo = TSSLType::LT_TLSv1_2;
      return true;
    case 7:
      tipo = TSSLType::LT_SSHv2;
      return true;
    default:
      return false;
  }
}

}  // namespace

TpcnTipoAmbiente AmbienteDoMonitor(int ambiente) {
  // Only 0 means production; 1 and every other value give homologation.
  return ambiente == 0 ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
}

void ConfigurarComponentePadrao(TVEVuNFe& componente) {
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().ValidarDigest(false);
  c.Geral().FormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  c.Geral().AtualizarXMLCancelado(true);
  c.Geral().ExibirErroSchema(false);
  c.Geral().SSLLib(TSSLLib::libNone);
  c.WebServices().UF("SP");
  c.WebServices().AguardarConsultaRet(0);
  c.WebServices().QuebradeLinha("|");
  c.RespTec().IdCSRT(0);
}

void AplicarConfiguracaoNFe(TVEVuNFe& componente, const TConfiguracaoMonitor& cfg,
                            const std::string& pastaExecutavel,
                            const std::function<void(const std::string&)>& log) {
  const auto avisar = [&log](const std::string& linha) {
    if (log) log(linha);
  };
  TConfiguracoesNFe& c = componente.Configuracoes();

  c.Certificados().ArquivoPFX(cfg.CaminhoCertificado);
  c.Certificados().Senha(cfg.Senha.str());
  c.Certificados().NumeroSerie(cfg.NumSerie);
  // The next use loads the certificate again from these settings.
  componente.SSL().DescarregarCertificado();

  c.Geral().AtualizarXMLCancelado(cfg.AtualizarXMLCancelado);
  c.Geral().ExibirErroSchema(cfg.ExibirErroSchema);
  c.Geral().RetirarAcentos(cfg.RetirarAcentos);
  c.Geral().IdCSC(cfg.IdToken);
  // An Ambiente other than 0 or 1 sets no CSC, so the one set before stays.
  if (cfg.Ambiente == 0)
    c.Geral().CSC(cfg.TokenProducao.str());
  else if (cfg.Ambiente == 1)
    c.Geral().CSC(cfg.TokenHomologacao.str());

  // lib is read only when the lookup succeeded. If the setter throws, the error is logged and the
  // previous library stays; avisar does nothing when no log was given.
  if (TSSLLib lib; SSLLibDoCodigo(cfg.SSLLib, lib)) {
    try {
      c.Geral().SSLLib(lib);
    } catch (const std::exception& e) {
      avisar(std::string("Biblioteca de segurança não disponível: ") + e.what());
    }
  }
  if (TSSLType tipo; SSLTypeDoCodigo(cfg.SSLType, tipo)) c.WebServices().SSLType(tipo);

  c.WebServices().UF(cfg.UF);
  c.WebServices().Ambiente(AmbienteDoMonitor(cfg.Ambiente));
  c.WebServices().Visualizar(false);
  c.WebServices().Salvar(cfg.SalvarRetorno);
  // Seconds to milliseconds, widened before the multiplication. An Intervalo of 3 gives 3000 ms,
  // used both as the wait before the result query and as the gap between attempts.
  const uint32_t intervalo = static_cast<uint32_t>(cfg.Intervalo) * 1000u;
  c.WebServices().AguardarConsultaRet(intervalo);
  c.WebServices().IntervaloTentativas(intervalo);
  c.WebServices().Tentativas(cfg.Tentativas);
  c.WebServices().TimeOut(cfg.TimeOut * 1000);
  if (!cfg.PastaCertificadosConfiaveis.empty())
    c.WebServices().PastaCertificadosConfiaveis(cfg.PastaCertificadosConfiaveis);

  TArquivosConfNFe& a = c.Arquivos();
  a.Salvar(true);
  // A signed invoice is saved only once the authority has answered it: one
  // not (yet) authorised never lies under the authorised document's name.
  a.SalvarApenasNFeProcessadas(true);
  a.SepararPorMes(true);
  a.AdicionarLiteral(false);
  a.EmissaoPathNFe(true);
  a.SalvarEvento(false);
  a.SepararPorCNPJ(true);
  a.SepararPorModelo(false);
  // pastaExecutavel is joined with no separator, so it must end in one.
  a.PathSchemas(pastaExecutavel + "NFCe/Schemas/400");
  // Without a base folder the component keeps its own folders; the files
  // never go to the root of the disk.
  if (cfg.PathSalvar.empty()) {
    a.PathNFe("");
    a.PathSalvar("");
    a.PathInu("");
    a.PathEvento("");
    return;
  }
  // One trailing slash is dropped, so "/dados/nfce/" and "/dados/nfce" both give
  // "/dados/nfce/Log".
  const std::string base = cfg.PathSalvar.back() == '/'
                               ? cfg.PathSalvar.substr(0, cfg.PathSalvar.size() - 1)
                               : cfg.PathSalvar;
  for (const char* sub : {"/Log", "/Inutilizada", "/Evento"}) {
    const std::string pasta = base + sub;
    // mkdir creates only the last level, so the base folder must already exist. A failure is only
    // logged, and the paths below are set all the same.
    if (!PastaExiste(pasta) && ::mkdir(pasta.c_str(), 0755) != 0)
      avisar("Não foi possível criar a pasta " + pasta + ".");
  }
  a.PathNFe(base);
  a.PathSalvar(base + "/Log");
  a.PathInu(base + "/Inutilizada");
  a.PathEvento(base + "/Evento");
}

// Any exception from the table lookup gives an empty address instead of reaching the caller, so
// callers must expect "".
std::string EnderecoServicoStatus(TVEVuNFe& componente) {
  TWebServicesConf& w = componente.Configuracoes().WebServices();
  try {
    return componente.TabelaServicos().LerURLDeParams("NFCe", w.UF(), w.Ambiente(),
                                                      "NfeStatusServico", 4.00);
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace nfe

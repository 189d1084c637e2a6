#include "monitor/teste_configuracao.h"

#include <random>

#include "client/nfe_ret_recepcao.h"
#include "client/vevu_nfe.h"
#include "client/web_services.h"
#include "database/please_wait.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// A receipt number nobody holds: the call proves the service answers, not
// what it answers.
std::string ReciboAleatorio() {
  std::random_device gerador;
  return std::to_string(std::uniform_int_distribution<int>(0, 99998)(gerador));
}

// Dates compared as the operator reads them: the day, whatever the hour.
TDateTime SoData(TDateTime valor) { return DateOf(valor); }

class TAguardeAberto {
 public:
  explicit TAguardeAberto(const std::string& texto) { MostrarAguarde(texto); }
  ~TAguardeAberto() { FecharAguarde(); }
};

}  // namespace

std::string FalhaConfiguracaoInicial(const std::string& uf, TVEVuNFe& componente) {
  bool certificadoLido = true;
  TDateTime vencimento = 0;
  try {
    vencimento = SoData(componente.SSL().CertDataVenc());
  } catch (const std::exception&) {
    certificadoLido = false;
  }
  const TConfiguracoesNFe& c = componente.Configuracoes();
  if (uf.empty()) return "Necessário preencher o campo UF da Empresa Emitente (Webservice).";
  if (!certificadoLido) return "Erro ao ler certificado.";
  if (SoData(Now()) > vencimento) return "Verifique a data de validade do certificado.";
  if (Trim(c.Geral().CSC()).empty())
    return "Necessário preencher o campo código de seguraça do contribuinte(token).";
  if (Trim(c.Geral().IdCSC()).empty())
    return "Necessário preencher o campo código de seguraça do contribuinte(Id token).";
  return "";
}

std::string FalhaTesteSimplificado(TVEVuNFe& componente, const TConsultaRecibo& consultarRecibo) {
  TAguardeAberto aguarde("Verificando funcionamento...");
  try {
    componente.WebServices().StatusServico().Executar();
  } catch (const std::exception& e) {
    return std::string("Erro consulta webservice:") + e.what();
  }
  try {
    consultarRecibo(ReciboAleatorio());
  } catch (const std::exception& e) {
    return std::string("Erro consulta recibo: \r") + e.what();
  }
  return "";
}

std::string RelatorioTestesFalhas(TVEVuNFe& componente, bool comInternet, int ambiente,
                                  const TConsultaRecibo& consultarRecibo) {
  TAguardeAberto aguarde("Verificando funcionamento...");
  const TConfiguracoesNFe& c = componente.Configuracoes();
  std::string detalheWebService, detalheCertificado, detalheRecibo;

  bool sefaz = false;
  try {
    sefaz = componente.WebServices().StatusServico().Executar();
  } catch (const std::exception& e) {
    detalheWebService = std::string("\rErro consulta webservice:\r") + e.what();
  }
  const bool idCsc = !Trim(c.Geral().IdCSC()).empty();
  const bool csc = (ambiente == 0 || ambiente == 1) && !Trim(c.Geral().CSC()).empty();
  bool certificado = false;
  std::string validade;
  try {
    validade = FormatDateTime("dd/mm/yyyy", componente.SSL().CertDataVenc());
    certificado = true;
  } catch (const std::exception& e) {
    detalheCertificado = std::string("\r\rErro consulta certificado: \r") + e.what();
  }
  bool consulta = false;
  try {
    consultarRecibo(ReciboAleatorio());
    consulta = true;
  } catch (const std::exception& e) {
    detalheRecibo = std::string("\r\rErro consulta recibo: \r") + e.what();
  }

  std::string texto = comInternet ? "Internet OK...\r" : "Internet Falhou..\r";
  texto += sefaz ? "SEFAZ OK... " : "SEFAZ Falhou... ";
  texto +=
      "Certificado (validade : " + validade + (certificado ? ") OK... " : ") Falhou... ") + "\r";
  texto += consulta ? "Consulta OK... " : "Consulta Falhou... ";
  texto += idCsc ? "ID token(CSC) preenchido OK... " : "ID token(CSC) não foi preenchido ";
  texto += csc ? "Código de seguração do contribuinte(CSC) preenchido OK... "
               : "Código de seguração do contribuinte(CSC) não foi preenchido ";
  return texto + detalheWebService + detalheCertificado + detalheRecibo;
}

void ConsultaReciboIndisponivel(const std::string&) {
  throw EVEVuNFeException("Consulta de recibo não disponível neste programa.");
}

void ConsultaReciboPeloComponente(TVEVuNFe& componente, const std::string& recibo) {
  TNFeRecibo& servico = componente.WebServices().Recibo();
  servico.Recibo(recibo);
  servico.Executar();
}

}  // namespace nfe

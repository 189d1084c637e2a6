#pragma once
// TVEVuDFe: the base of the fiscal components. It owns the configuration, the
// security facade and the list of schema files, and gives everything below
// it logging, error raising and file saving.
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "client/configuracoes.h"
#include "client/services_table.h"
#include "security/dfe_ssl.h"

namespace nfe {

class TVEVuDFe;
class TVEVuIntegrador;
class TVEVuMail;

using TVEVuGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TVEVuDFeOnTransmit =
    std::function<void(const std::string& Dados, const std::string& URL,
                       const std::string& SoapAction, const std::string& MimeType,
                       std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
using TVEVuDFeOnTransmitError = std::function<void(
    int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
    const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
using TNotifyEvent = std::function<void(TVEVuDFe& Sender)>;

class TVEVuDFe : public TDonoConfiguracoes {
 public:
  virtual ~TVEVuDFe();
  TVEVuDFe(const TVEVuDFe&) = delete;
  TVEVuDFe& operator=(const TVEVuDFe&) = delete;

  TDFeSSL& SSL() override { return *FSSL; }
  TConfiguracoes& Configuracoes() { return *FPConfiguracoes; }

  // The mail component documents are e-mailed through; not owned, nullptr
  // for none. It unlinks itself when it goes.
  TVEVuMail* MAIL() const { return FMAIL; }
  void MAIL(TVEVuMail* AValue);

  // The fiscal integrator through which the calls go instead of HTTPS; not
  // owned, nullptr for none. It unlinks itself when it goes.
  TVEVuIntegrador* Integrador() const { return FIntegrador; }
  void Integrador(TVEVuIntegrador* AValue);

  TVEVuDFeOnTransmit OnTransmit;
  TVEVuDFeOnTransmitError OnTransmitError;
  TNotifyEvent OnStatusChange;
  TVEVuGravarLog OnGerarLog;
  // Kept by the facade: a handler set here is the facade's AntesDeAssinar.
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
  void OnAntesDeAssinar(TDFeSSLAntesDeAssinar v) { FSSL->AntesDeAssinar = std::move(v); }

  // Saves an XML text as UTF-8; the folder is that of NomeArquivo, else
  // aPath, else the configured PathSalvar. SomenteDono makes the file
  // readable by its owner only. False only when the log handler took the
  // failure as handled.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
              const std::string& aPath = "", bool ConteudoEhUTF8 = true, bool SomenteDono = false);
  void FazerLog(const std::string& Msg, bool& Tratado);
  // Logs "ERRO: " and the text (with E's message on a new line) and raises
  // RUROdUZiZarivadev with the text unless the log handler handled it.
  void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  // E-mails one message through the linked mail component: the body's
  // lines, the stream under NomeArq and the files of Anexos as attachments.
  // Every list and the stream may be null. Raises without a mail component.
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem = nullptr,
                           const std::vector<std::string>* sCC = nullptr,
                           const std::vector<std::string>* Anexos = nullptr,
                           std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                           const std::vector<std::string>* sReplyTo = nullptr,
                           const std::vector<std::string>* sBCC = nullptr);

  std::string GetNomeModeloDFe() override { return ""; }
  virtual std::string GetNameSpaceURI() { return ""; }
  virtual std::string NomeServicoParaNomeSchema(const std::string& NomeServico);
  virtual std::string VersaoDoArquivoSchema(const std::string& NomeArquivo);
  virtual std::string VersaoParaTexto(double Versao);
  virtual double TextoParaVersao(const std::string& Texto);
  // The schema file of that name and version, or of the highest version not
  // above it; '' (and Versao 0) when none. Raises when the folder has none.
  virtual std::string LocalizarSchema(const std::string& NomeSchema, double& Versao);

  // The services address table; the lookups are its own.
  TTabelaServicos& TabelaServicos() { return *FPTabelaServicos; }
  void CarregarParametrosServicos(bool ApenasSeNaoLido = true) {
    FPTabelaServicos->CarregarParametrosServicos(ApenasSeNaoLido);
  }
  std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                             TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                             double VersaoBase) {
    return FPTabelaServicos->LerURLDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase);
  }

 protected:
  TVEVuDFe();
  // Builds the configuration and the services table through their factories
  // and hands the configuration's settings to the facade; the most derived constructor calls it, so
  // that its factory is the one used.
  void Inicializar();
  virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
  virtual std::unique_ptr<TTabelaServicos> CriarTabelaServicos();

  std::unique_ptr<TConfiguracoes> FPConfiguracoes;
  std::unique_ptr<TTabelaServicos> FPTabelaServicos;
  std::string FPSeparadorVersaoSchema = "_v";

 private:
  TVEVuMail* FMAIL = nullptr;
  TVEVuIntegrador* FIntegrador = nullptr;
  std::unique_ptr<TDFeSSL> FSSL;
  std::vector<std::string> FListaDeSchemas;
  std::string FPathSchemas;
};

}  // namespace nfe

/*
 * Provides the base behaviour of a fiscal-document component. It owns the SSL facade and keeps
 * two-way links with an optional mail component and integrator. Inicializar builds the
 * configuration and the services table, then copies the certificate, proxy, timeout and library
 * settings into the facade. Errors go through GerarException, which logs them and throws unless a
 * log handler marks them handled. Gravar writes XML into a resolved folder, and LocalizarSchema
 * finds a schema file by name and version in a cached, sorted listing of the schema folder.
 */
#include "client/vevu_dfe.h"

#include <algorithm>
#include <filesystem>

#include "client/vevu_mail.h"
#include "security/integrador.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace fs = std::filesystem;

TVEVuDFe::TVEVuDFe() : FSSL(std::make_unique<TDFeSSL>()) {}

// Unlinking both on destruction removes this component from the mail's list and from the
// integrator.
TVEVuDFe::~TVEVuDFe() {
  MAIL(nullptr);
  Integrador(nullptr);
}

void TVEVuDFe::Integrador(TVEVuIntegrador* AValue) {
  // Setting the same pointer again returns early, so a link is never dropped and then made again.
  if (AValue == FIntegrador) return;
  if (FIntegrador) FIntegrador->Desligar(this);
  FIntegrador = AValue;
  // The callback handed to Ligar nulls FIntegrador when called, so the integrator can end the link
  // from its side.
  if (FIntegrador) FIntegrador->Ligar(this, [this] { FIntegrador = nullptr; });
}

void TVEVuDFe::MAIL(TVEVuMail* AValue) {
  if (AValue == FMAIL) return;
  // The component registers itself in the mail's FComponentes list; std::erase removes every entry
  // equal to this.
  if (FMAIL) std::erase(FMAIL->FComponentes, this);
  FMAIL = AValue;
  if (FMAIL) FMAIL->FComponentes.push_back(this);
}

void TVEVuDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem,
                           const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>* sReplyTo,
                           const std::vector<std::string>* sBCC) {
  if (!FMAIL) throw RUROdUZiZarivadev("Componente VEVuMail não associado");
  TVEVuMail& mail = *FMAIL;
  // Clear here and ClearAttachments below reset the shared mail object, so nothing from an earlier
  // message carries over.
  mail.Clear();
  mail.AddAddress(sPara);
  mail.Subject = sAssunto;
  if (sMensagem) {
    std::string corpo;
    // Each line ends with CRLF, for example two lines give "a\r\nb\r\n"; AltBody is the same text
    // passed through TextoSemTags.
    for (const std::string& linha : *sMensagem) corpo += linha + "\r\n";
    mail.Body = corpo;
    mail.AltBody = TextoSemTags(corpo);
  }
  mail.ClearAttachments();
  // The stream attachment, named NomeArq, goes first, ahead of the file attachments in Anexos.
  if (StreamNFe) mail.AddAttachment(*StreamNFe, NomeArq);
  // A null list is skipped, so every optional argument may be omitted.
  const auto cada = [](const std::vector<std::string>* lista, auto acao) {
    if (lista)
      for (const std::string& linha : *lista) acao(linha);
  };
  cada(Anexos, [&](const std::string& a) { mail.AddAttachment(a); });
  cada(sCC, [&](const std::string& a) { mail.AddCC(a); });
  cada(sBCC, [&](const std::string& a) { mail.AddBCC(a); });
  cada(sReplyTo, [&](const std::string& a) { mail.AddReplyTo(a); });
  mail.Send();
}

std::unique_ptr<TConfiguracoes> TVEVuDFe::CriarConfiguracoes() {
  return std::make_unique<TConfiguracoes>(this);
}

std::unique_ptr<TTabelaServicos> TVEVuDFe::CriarTabelaServicos() {
  return std::make_unique<TTabelaServicos>(*FPConfiguracoes);
}

void TVEVuDFe::Inicializar() {
  FPConfiguracoes = CriarConfiguracoes();
  // The table is built from *FPConfiguracoes, so the configuration has to be created first.
  FPTabelaServicos = CriarTabelaServicos();
  // The table calls back into this component for service-to-schema names and for schema lookup.
  FPTabelaServicos->NomeServicoParaNomeSchema = [this](const std::string& nome) {
    return NomeServicoParaNomeSchema(nome);
  };
  FPTabelaServicos->LocalizarSchema = [this](const std::string& nome, double& versao) {
    return LocalizarSchema(nome, versao);
  };
  const TConfiguracoes& c = *FPConfiguracoes;
  TDFeSSL& ssl = *FSSL;
  ssl.URLPFX(c.Certificados().URLPFX());
  ssl.ArquivoPFX(c.Certificados().ArquivoPFX());
  ssl.DadosPFX(c.Certificados().DadosPFX());
  ssl.NameSpaceURI(GetNameSpaceURI());
  ssl.NumeroSerie(c.Certificados().NumeroSerie());
  ssl.Senha(c.Certificados().Senha().str());
  ssl.ProxyHost(c.WebServices().ProxyHost());
  ssl.ProxyPort(c.WebServices().ProxyPort());
  ssl.ProxyUser(c.WebServices().ProxyUser());
  ssl.ProxyPass(c.WebServices().ProxyPass());
  ssl.TimeOut(c.WebServices().TimeOut());
  ssl.TimeOutPorThread(c.WebServices().TimeOutPorThread());
  ssl.TamanhoMaximoResposta(c.WebServices().TamanhoMaximoResposta());
  ssl.SSLCryptLib(c.Geral().SSLCryptLib());
  ssl.SSLHttpLib(c.Geral().SSLHttpLib());
  ssl.SSLXmlSignLib(c.Geral().SSLXmlSignLib());
}

void TVEVuDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Tratado is reset on every call; an empty message or a missing handler leaves it false.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

void TVEVuDFe::GerarException(const std::string& Msg, const std::exception* E) {
  std::string texto = Msg;
  if (E) texto += "\r\n" + std::string(E->what());
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  // Only a handler that sets Tratado stops the throw. The logged text starts with "ERRO: " but the
  // thrown text does not.
  if (!tratado) throw RUROdUZiZarivadev(texto);
}

bool TVEVuDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
                      const std::string& aPath, bool ConteudoEhUTF8, bool SomenteDono) {
  try {
    const fs::path caminho(NomeArquivo);
    const std::string arquivo = caminho.filename().string();
    if (arquivo.empty()) throw RUROdUZiZarivadev("Nome de arquivo não informado");

    // The folder is chosen in this order: the one inside NomeArquivo, then aPath, then the
    // configured PathSalvar. For example, "nota.xml" with an empty aPath is written to PathSalvar
    // plus "nota.xml".
    std::string pasta = caminho.parent_path().string();
    if (pasta.empty()) pasta = aPath;
    if (pasta.empty()) pasta = FPConfiguracoes->Arquivos().PathSalvar();
    pasta = ComBarraFinal(pasta);

    // Every "<-><->" marker is removed before the text is written.
    std::string conteudo = StringReplace(ConteudoXML, "<-><->", "");
    // When the text is not flagged as UTF-8, or when XmlDeclaraUTF8 holds, it goes through
    // XmlParaUTF8; otherwise XmlComDeclaracao is applied.
    if (!ConteudoEhUTF8 || XmlDeclaraUTF8(conteudo))
      conteudo = XmlParaUTF8(conteudo);
    else
      conteudo = XmlComDeclaracao(conteudo);

    // SomenteDono gives the file mode 0600, otherwise it gets 0644.
    GravarEmArquivo(pasta + arquivo, conteudo, false, false, true, SomenteDono ? 0600 : 0644);
    return true;
  } catch (const std::exception& e) {
    GerarException("Erro ao salvar.", &e);
    return false;
  }
}

// The base maps no service to a schema and answers empty text.
std::string TVEVuDFe::NomeServicoParaNomeSchema(const std::string&) { return ""; }

std::string TVEVuDFe::VersaoDoArquivoSchema(const std::string& NomeArquivo) {
  // With a separator of "_v", for example, "nfe_v4.00.xsd" gives "4.00". A name without the
  // separator gives empty text, and a name without ".xsd" gives the rest after the separator.
  const size_t p = NomeArquivo.find(FPSeparadorVersaoSchema);
  if (p == std::string::npos) return "";
  const size_t inicio = p + FPSeparadorVersaoSchema.size();
  const size_t fim = NomeArquivo.find(".xsd", inicio);
  return NomeArquivo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string TVEVuDFe::VersaoParaTexto(double Versao) {
  // Zero or negative versions give empty text; other versions are formatted with "." and the
  // pattern 0.00, so 4 becomes "4.00".
  if (Versao <= 0) return "";
  return RealParaTexto(Versao, '.', "0.00");
}

double TVEVuDFe::TextoParaVersao(const std::string& Texto) {
  return TextoParaRealComPadrao(Texto, 0);
}

std::string TVEVuDFe::LocalizarSchema(const std::string& NomeSchema, double& Versao) {
  if (NomeSchema.empty()) return "";
  const std::string pathSchemas = FPConfiguracoes->Arquivos().PathSchemas();
  // The cached listing is dropped whenever the configured folder changes, and refilled below.
  if (pathSchemas != FPathSchemas) {
    FListaDeSchemas.clear();
    FPathSchemas = pathSchemas;
  }
  if (FListaDeSchemas.empty()) {
    // The pattern is appended straight to the folder text, so PathSchemas must end with a
    // separator.
    for (const std::string& arquivo : ListarArquivos(FPathSchemas + "*.xsd"))
      FListaDeSchemas.push_back(fs::path(arquivo).filename().string());
    if (FListaDeSchemas.empty())
      throw RUROdUZiZarivadev("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pathSchemas);
    std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end());
  }

  // An exact name is tried first: version 4 looks for NomeSchema plus the separator plus
  // "4.00.xsd", and version 0 looks for NomeSchema plus ".xsd".
  const std::string procurado =
      Versao != 0 ? NomeSchema + FPSeparadorVersaoSchema + VersaoParaTexto(Versao) + ".xsd"
                  : NomeSchema + ".xsd";
  std::string achado;
  for (const std::string& nome : FListaDeSchemas) {
    if (SameText(nome, procurado)) {
      achado = nome;
      break;
    }
  }
  if (achado.empty()) {
    double melhor = 0;
    // With no exact match and a positive version, the highest file version not above the one asked
    // for wins. For example, asking for 4.00 with files of 3.10 and 4.01 picks 3.10. The 1e-9
    // margin absorbs rounding in the parsed text.
    if (Versao > 0) {
      const std::string prefixo = NomeSchema + FPSeparadorVersaoSchema;
      for (const std::string& nome : FListaDeSchemas) {
        if (nome.rfind(prefixo, 0) != 0) continue;
        const double v = TextoParaVersao(VersaoDoArquivoSchema(nome));
        if (v > 0 && v <= Versao + 1e-9 && v > melhor) {
          melhor = v;
          achado = nome;
        }
      }
    }
    // Versao is written back as the version found, or 0 when none was found; an exact match leaves
    // it unchanged.
    Versao = melhor;
  }
  return achado.empty() ? "" : pathSchemas + achado;
}

}  // namespace nfe

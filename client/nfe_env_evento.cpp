/*
 * Builds, signs and schema-checks a batch of NF-e events, sends it, and matches each of the
 * authority's answers to the event it belongs to. DefinirURL takes the endpoint from the first
 * event's key and type. DefinirDadosMsg copies each caller's event into a fresh batch, signs every
 * event on its own, and checks the batch and each detail against their schemas. TratarResposta
 * pairs every sent event with exactly one answer before writing anything back. For each registered
 * event, a processed-event document is cut from the signed text left in FPDadosMsg, joined to the
 * answer and saved when saving is on.
 */
#include "client/nfe_env_evento.h"

#include <filesystem>
#include <vector>

#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "model/layout_codes.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

// The n-th element (0 = first) of that name in the text, with its tags; ''
// when there are fewer.
std::string ElementoN(const std::string& texto, const std::string& tag, int n) {
  const std::string abre = "<" + tag;
  const std::string fecha = "</" + tag + ">";
  size_t p = 0;
  for (int k = 0;; ++k) {
    p = texto.find(abre, p);
    // Skips matches that are only the start of a longer name. "<infEvento" must be followed by a
    // space or '>', so "<infEventoX" is passed over.
    while (p != std::string::npos && p + abre.size() < texto.size() &&
           texto[p + abre.size()] != ' ' && texto[p + abre.size()] != '>')
      p = texto.find(abre, p + 1);
    if (p == std::string::npos) return "";
    // The element ends at the first closing tag after its opening. A nested element of the same
    // name is not counted.
    const size_t fim = texto.find(fecha, p);
    if (fim == std::string::npos) return "";
    if (k == n) return texto.substr(p, fim + fecha.size() - p);
    // Resumes after this element's close, so n counts elements that follow one another, not ones
    // nested inside.
    p = fim + fecha.size();
  }
}

// Cuts the events of an envEvento content one by one, each through its end tag.
std::vector<std::string> EventosDoLote(const std::string& conteudo) {
  std::vector<std::string> eventos;
  std::string resto = conteudo;
  const std::string fim = "</evento>";
  // Each piece runs from the remaining text's start through the next "</evento>". Text between two
  // events lands at the front of the next piece, and text after the last end tag is dropped. For
  // example, "<evento>a</evento><evento>b</evento>" gives two pieces.
  for (size_t p = resto.find(fim); !resto.empty() && p != std::string::npos; p = resto.find(fim)) {
    eventos.push_back(resto.substr(0, p + fim.size()));
    resto.erase(0, p + fim.size());
  }
  return eventos;
}

// The envEvento content from the first event on.
std::string ConteudoDosEventos(const std::string& lote) {
  const std::string conteudo = ConteudoDaTag(lote, "envEvento", false, true, true);
  // Drops whatever comes before the first event, leaving only the events. Content with no "<evento
  // " gives an empty string.
  const size_t p = conteudo.find("<evento ");
  return p == std::string::npos ? std::string() : conteudo.substr(p);
}

// Types without a detail schema of their own return the schema passed in. In DefinirDadosMsg this
// means the last mapped type in the batch wins, and schErro stays when no type is mapped.
TSchemaNFe SchemaDoEvento(TpcnTpEvento tipo, TSchemaNFe atual) {
  switch (tipo) {
    case TpcnTpEvento::teCCe:
      return TSchemaNFe::schEnvCCe;
    case TpcnTpEvento::teCancelamento:
      return TSchemaNFe::schcancNFe;
    case TpcnTpEvento::teManifDestConfirmacao:
      return TSchemaNFe::schManifDestConfirmacao;
    case TpcnTpEvento::teManifDestCiencia:
      return TSchemaNFe::schManifDestCiencia;
    case TpcnTpEvento::teManifDestDesconhecimento:
      return TSchemaNFe::schManifDestDesconhecimento;
    case TpcnTpEvento::teManifDestOperNaoRealizada:
      return TSchemaNFe::schManifDestOperNaoRealizada;
    case TpcnTpEvento::teEPECNFe:
      return TSchemaNFe::schEnvEPEC;
    case TpcnTpEvento::tePedProrrog1:
      return TSchemaNFe::schPedProrrog1;
    case TpcnTpEvento::tePedProrrog2:
      return TSchemaNFe::schPedProrrog2;
    case TpcnTpEvento::teCanPedProrrog1:
      return TSchemaNFe::schCanPedProrrog1;
    case TpcnTpEvento::teCanPedProrrog2:
      return TSchemaNFe::schCanPedProrrog2;
    case TpcnTpEvento::teCancSubst:
      return TSchemaNFe::schCancSubst;
    case TpcnTpEvento::teComprEntregaNFe:
      return TSchemaNFe::schCompEntrega;
    case TpcnTpEvento::teCancComprEntregaNFe:
      return TSchemaNFe::schCancCompEntrega;
    case TpcnTpEvento::teAtorInteressadoNFe:
      return TSchemaNFe::schAtorInteressadoNFe;
    default:
      return atual;
  }
}

// Copies what the request needs of a caller's event, by its type.
void CopiarDetalhe(const TInfEvento& de, TDetEvento& para) {
  // Only the detail fields of the event's own type are copied; any other type leaves the target
  // detail as it was.
  const TDetEvento& d = de.detEvento;
  switch (de.tpEvento) {
    case TpcnTpEvento::teCCe:
      para.xCorrecao = d.xCorrecao;
      para.xCondUso(d.xCondUso());
      break;
    case TpcnTpEvento::teCancelamento:
      para.nProt = d.nProt;
      para.xJust = d.xJust;
      break;
    case TpcnTpEvento::teManifDestOperNaoRealizada:
      para.xJust = d.xJust;
      break;
    case TpcnTpEvento::teEPECNFe:
      para.cOrgaoAutor = d.cOrgaoAutor;
      para.tpAutor = d.tpAutor;
      para.verAplic = d.verAplic;
      para.dhEmi = d.dhEmi;
      para.tpNF = d.tpNF;
      para.IE = d.IE;
      para.dest = d.dest;
      para.vNF = d.vNF;
      para.vICMS = d.vICMS;
      para.vST = d.vST;
      break;
    case TpcnTpEvento::tePedProrrog1:
    case TpcnTpEvento::tePedProrrog2:
      para.nProt = d.nProt;
      para.itemPedido = d.itemPedido;
      break;
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
      para.idPedidoCancelado = d.idPedidoCancelado;
      para.nProt = d.nProt;
      break;
    case TpcnTpEvento::teCancSubst:
      para.cOrgaoAutor = d.cOrgaoAutor;
      para.tpAutor = d.tpAutor;
      para.verAplic = d.verAplic;
      para.nProt = d.nProt;
      para.xJust = d.xJust;
      para.chNFeRef = d.chNFeRef;
      break;
    case TpcnTpEvento::teComprEntregaNFe:
      para.cOrgaoAutor = d.cOrgaoAutor;
      para.tpAutor = d.tpAutor;
      para.verAplic = d.verAplic;
      para.dhEntrega = d.dhEntrega;
      para.nDoc = d.nDoc;
      para.xNome = d.xNome;
      para.latGPS = d.latGPS;
      para.longGPS = d.longGPS;
      para.hashComprovante = d.hashComprovante;
      para.dhHashComprovante = d.dhHashComprovante;
      break;
    case TpcnTpEvento::teCancComprEntregaNFe:
      para.cOrgaoAutor = d.cOrgaoAutor;
      para.tpAutor = d.tpAutor;
      para.verAplic = d.verAplic;
      para.nProtEvento = d.nProtEvento;
      break;
    case TpcnTpEvento::teAtorInteressadoNFe:
      para.cOrgaoAutor = d.cOrgaoAutor;
      para.tpAutor = d.tpAutor;
      para.verAplic = d.verAplic;
      para.autXML.Assign(d.autXML);
      para.tpAutorizacao = d.tpAutorizacao;
      para.xCondUso(d.xCondUso());
      break;
    default:
      break;
  }
}

// Whether a returned answer is the one for that event: the same key, and the
// same type and sequence where the answer names them (rejections often don't).
bool RespostaDoEvento(const TRetInfEvento& r, const TInfEvento& e) {
  if (r.chNFe != e.chNFe) return false;
  if (r.tpEvento != TpcnTpEvento::teNaoMapeado && r.tpEvento != e.tpEvento) return false;
  // An answer with tpEvento teNaoMapeado and nSeqEvento 0 matches any event on the same key.
  return r.nSeqEvento == 0 || r.nSeqEvento == e.nSeqEvento;
}

// The published schema pack names two detail schemas otherwise than the
// rest: EPEC without the document kind ("e110140_v1.00.xsd") and the
// interested party without the leading "e" ("110150_v1.00.xsd"). The name
// given is kept when it is installed or when neither variant is.
std::string SchemaDetalheInstalado(const std::string& arquivo) {
  namespace fs = std::filesystem;
  // An empty name, or a file that exists, is returned unchanged.
  if (arquivo.empty() || fs::exists(arquivo)) return arquivo;
  const fs::path caminho(arquivo);
  std::string nome = caminho.filename().string();
  // Erases the model name but keeps "_v": the length minus 2 removes "NFe" or "NFCe". For example,
  // "e110140NFe_v1.00.xsd" becomes "e110140_v1.00.xsd".
  for (const char* modelo : {"NFCe_v", "NFe_v"})
    if (const size_t p = nome.find(modelo); p != std::string::npos)
      nome.erase(p, std::string(modelo).size() - 2);
  // Tries the name without the model first, then that name without its first character, next to
  // the original path.
  for (const std::string& alternativa : {nome, nome.substr(1)}) {
    const fs::path outro = caminho.parent_path() / alternativa;
    if (fs::exists(outro)) return outro.string();
  }
  return arquivo;
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TVEVuNFe& AOwner, TEventoNFe& AEvento)
    : TNFeWebService(AOwner), FEvento(&AEvento) {
  // Clear sets the layout, the file prefixes and a fresh answer object, so a new instance is ready
  // to send.
  Clear();
}

bool TNFeEnvEvento::EventoRegistrado(int cStat) {
  // TratarResposta builds and saves a processed-event document only for these statuses.
  return cStat == 135 || cStat == 136 || cStat == 155;
}

void TNFeEnvEvento::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stNFeEvento;
  FPLayout = TLayOut::LayNFeEvento;
  FPArqEnv = "ped-eve";
  FPArqResp = "eve";
  FcStat = 0;
  FxMotivo.clear();
  FErroGravacao.clear();
  // Starts from the configuration. DefinirURL replaces it with the first event's tpAmb, and
  // TratarResposta with the answer's.
  FTpAmb = FPConfiguracoes->WebServices().Ambiente();
  // A new answer object, so nothing from an earlier send can be read as this one's.
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirURL() {
  FPLayout = TLayOut::LayNFeEvento;
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  std::string modelo = ModeloDFToName(FPConfiguracoesNFe->Geral().ModeloDF());
  std::string uf;
  TpcnTpEvento tipo = TpcnTpEvento::teNaoMapeado;
  // With events present, the model, state and environment come from the first event's key, so the
  // whole batch is routed as its first event. The configured values are used only for an empty
  // batch.
  if (!FEvento->Evento.Empty()) {
    const TInfEvento& primeiro = FEvento->Evento[0].InfEvento;
    FTpAmb = primeiro.tpAmb;
    modelo = ModeloDFToName(ModeloDaChaveOuPadrao(primeiro.chNFe));
    uf = UFCodeToSigla(CodigoUFDaChave(primeiro.chNFe));
    tipo = primeiro.tpEvento;
  }
  const TpcnTipoEmissao forma = FPConfiguracoesNFe->Geral().FormaEmissao();
  // Contingency emission overrides the state taken from the key.
  if (forma == TpcnTipoEmissao::teSVCAN) uf = "SVC-AN";
  if (forma == TpcnTipoEmissao::teSVCRS) uf = "SVC-RS";

  // NFC-e EPEC, when the configured state code is 35, gets its own layout. The types listed next
  // keep the state's event service. Every other type, including teNaoMapeado for an empty batch,
  // goes to "AN".
  if (tipo == TpcnTpEvento::teEPECNFe && FPConfiguracoes->WebServices().UFCodigo() == 35 &&
      FPConfiguracoesNFe->Geral().ModeloDF() == TpcnModeloDF::moNFCe) {
    FPLayout = TLayOut::LayNFCeEPEC;
  } else if (tipo != TpcnTpEvento::teCCe && tipo != TpcnTpEvento::teCancelamento &&
             tipo != TpcnTpEvento::teCancSubst && tipo != TpcnTpEvento::tePedProrrog1 &&
             tipo != TpcnTpEvento::tePedProrrog2 && tipo != TpcnTpEvento::teCanPedProrrog1 &&
             tipo != TpcnTpEvento::teCanPedProrrog2) {
    // The national environment takes the recipient's manifestations, EPEC,
    // delivery receipts and interested parties.
    FPLayout = TLayOut::LayNFeEventoAN;
    uf = "AN";
  }
  FPURL.clear();
  Owner().TabelaServicos().LerServicoDeParams(modelo, uf, FTpAmb, LayOutToServiceName(FPLayout),
                                              versao, FPURL, FPServico, FPSoapAction);
  // The same text becomes the batch's Versao in DefinirDadosMsg and the version of the rebuilt
  // detail elements.
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TNFeEnvEvento::DefinirServicoEAction() {
  // Below 4.00 the service and action are fixed. From 4.00 on, values found by DefinirURL are kept
  // and only empty ones get defaults.
  if (FPConfiguracoesNFe->Geral().VersaoDF() < TpcnVersaoDF::ve400) {
    FPServico = RaizServicoWsdl() + "RecepcaoEvento";
    FPSoapAction = FPServico;
    return;
  }
  if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeRecepcaoEvento4";
  if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosMsg() {
  // A separate batch built from the caller's events, so only the fields the request needs are
  // generated. The caller's events are written to only at the end, when the ids are copied back.
  TEventoNFe lote;
  lote.idLote = FidLote;
  TSchemaNFe schema = TSchemaNFe::schErro;
  for (const auto& item : FEvento->Evento) {
    const TInfEvento& de = item.InfEvento;
    TInfEvento& para = lote.Evento.New().InfEvento;
    // Every event takes the environment chosen in DefinirURL, not the caller's tpAmb.
    para.tpAmb = FTpAmb;
    para.CNPJ = de.CNPJ;
    para.cOrgao(de.cOrgao());
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.tpEvento = de.tpEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    CopiarDetalhe(de, para.detEvento);
    schema = SchemaDoEvento(de.tpEvento, schema);
  }
  lote.Versao = FPVersaoServico;
  AplicarOpcoesGerador(lote.Gerador);
  // For the interested-party schema, the generator keeps accents whatever AplicarOpcoesGerador
  // set.
  if (schema == TSchemaNFe::schAtorInteressadoNFe) lote.Gerador.Opcoes.RetirarAcentos = false;
  // Alerts do not stop the call: the schema check below reports the document.
  lote.GerarXML();
  const std::string& gerado = lote.Gerador.ArquivoFormatoXML;

  // Everything before the first "<evento " is kept as the batch header that wraps the signed
  // events.
  const std::string cabecalho = gerado.substr(0, gerado.find("<evento "));
  std::string assinados;
  for (const std::string& evento : EventosDoLote(BytesUTF8DoTexto(ConteudoDosEventos(gerado)))) {
    // AssinarDadosMsg leaves the signed event in FPDadosMsg, which is read right after, so the two
    // lines must stay together.
    AssinarDadosMsg(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
    // Only the batch may carry a declaration, in front.
    assinados += assinados.empty() ? FPDadosMsg : XmlSemDeclaracao(FPDadosMsg);
  }
  // If the first signed event kept a declaration, it is placed in front of the header. The result
  // is declaration, header, events, then the closing envEvento.
  const size_t fimDeclaracao = assinados.find("?>");
  if (fimDeclaracao != std::string::npos)
    FPDadosMsg = assinados.substr(0, fimDeclaracao + 2) + cabecalho +
                 assinados.substr(fimDeclaracao + 2) + "</envEvento>";
  else
    FPDadosMsg = cabecalho + assinados + "</envEvento>";

  const double versao = TextoParaRealComPadrao(FPVersaoServico, 0);
  std::string msg;
  const bool valido =
      Owner().SSL().Validar(FPDadosMsg, OwnerNFe().GerarNomeArqSchema(FPLayout, versao), msg);
  // Also fails when no event type mapped to a schema. In that case a message of its own is given
  // if the validator gave none.
  if (!valido || schema == TSchemaNFe::schErro) {
    if (schema == TSchemaNFe::schErro && msg.empty()) msg = "Schema do Evento não foi definido";
    throw EVEVuNFeException("Falha na validação da Mensagem do Evento: " + msg);
  }

  // One detail schema for the whole batch, resolved once to the installed file name.
  const std::string arquivoDetalhe =
      SchemaDetalheInstalado(OwnerNFe().GerarNomeArqSchemaEvento(schema, versao));
  for (const std::string& evento : EventosDoLote(BytesUTF8DoTexto(ConteudoDosEventos(gerado)))) {
    // Each event's detail is wrapped as a standalone detEvento with the service version and
    // namespace, so it validates on its own.
    const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                                Owner().GetNameSpaceURI() + "\">" +
                                ConteudoDaTag(evento, "detEvento") + "</detEvento>";
    msg.clear();
    if (!Owner().SSL().Validar(detalhe, arquivoDetalhe, msg))
      throw EVEVuNFeException("Falha na validação dos dados do Evento: " + msg);
  }

  // Copies the ids given by the generator back to the caller's events, by position.
  // TratarResposta's errors and SalvarProcEvento's file name read them there.
  for (int i = 0; i < lote.Evento.Count() && i < FEvento->Evento.Count(); ++i)
    FEvento->Evento[i].InfEvento.id = lote.Evento[i].InfEvento.id;
}

void TNFeEnvEvento::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  TNotasFiscais& notas = OwnerNFe().NotasFiscais();
  // Only a cancellation with a loaded invoice passes the first invoice's data as parameters; other
  // events set only the method.
  if (!FEvento->Evento.Empty() &&
      FEvento->Evento[0].InfEvento.tpEvento == TpcnTpEvento::teCancelamento &&
      notas.Count() > 0) {
    const TNFe& nfe = notas[0].NFe();
    integrador.Parametro("versaoDados", RealParaTexto(nfe.infNFe.Versao(), '.', "0.00"));
    integrador.Parametro("NumeroNFCe", SoDigitos(nfe.infNFe.ID));
    integrador.Parametro("DataHoraNFCeGerado", FormatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
    integrador.Parametro("ValorNFCe", RealParaTexto(nfe.Total.ICMSTot.vNF.ToDouble(), '.', "0.00"));
  }
  // The second argument is whether the configured environment is homologation.
  integrador.SetNomeMetodo("RecepcaoEvento", FPConfiguracoes->WebServices().Ambiente() ==
                                                 TpcnTipoAmbiente::taHomologacao);
}

std::string TNFeEnvEvento::MontarProcEvento(int i, int j, const std::string& versao) const {
  // The authority's retEvento as it wrote it, so its signature verifies in
  // the stored document.
  const TRetInfEvento& retorno = FEventoRetorno->retEvento[j].RetInfEvento;
  // When the raw answer was not kept, the parsed answer is wrapped in a retEvento carrying the
  // given version.
  const std::string retEvento =
      !retorno.XMLretEvento.empty()
          ? retorno.XMLretEvento
          : "<retEvento versao=\"" + versao + "\">" + retorno.XML + "</retEvento>";
  // i picks the i-th signed event in FPDadosMsg, cut into infEvento, SignedInfo, SignatureValue
  // and KeyInfo and rejoined under a new Signature. j is the answer paired with that event.
  return "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + Owner().GetNameSpaceURI() +
         "\"><evento versao=\"" + versao + "\">" + ElementoN(FPDadosMsg, "infEvento", i) +
         "<Signature xmlns=\"" + NameSpaceXmlDSig + "\">" + ElementoN(FPDadosMsg, "SignedInfo", i) +
         ElementoN(FPDadosMsg, "SignatureValue", i) + ElementoN(FPDadosMsg, "KeyInfo", i) +
         "</Signature></evento>" + retEvento + "</procEventoNFe>";
}

void TNFeEnvEvento::SalvarProcEvento(TInfEventoCollectionItem& item, TRetInfEvento& retorno,
                                     const std::string& texto) {
  // The authority has registered the event: a file we could not write must
  // not make it look refused (it would be sent again). The failure is logged
  // and kept apart in ErroGravacao.
  const std::string nome = SoDigitos(item.InfEvento.id) + "-procEventoNFe.xml";
  // Messages are joined by CRLF, each prefixed with the file name.
  auto registrarErro = [&](const std::string& texto) {
    if (!FErroGravacao.empty()) FErroGravacao += "\r\n";
    FErroGravacao += nome + ": " + texto;
  };
  std::string pasta;
  try {
    // The folder follows the batch's first event type, with this event's CNPJ and IE.
    pasta = ComBarraFinal(FPConfiguracoesNFe->Arquivos().GetPathEvento(
        FEvento->Evento[0].InfEvento.tpEvento, item.InfEvento.CNPJ, item.InfEvento.detEvento.IE));
  } catch (const std::exception& e) {
    FazerLog("ERRO: Erro ao salvar.\r\n" + std::string(e.what()), false);
    registrarErro(e.what());
    return;
  }
  try {
    // A false return leaves NomeArquivo empty and adds nothing to ErroGravacao.
    if (!Owner().Gravar(nome, texto, pasta, true)) return;  // Gravar has logged it
  } catch (const std::exception& e) {
    registrarErro(e.what());
    return;
  }
  // The name is recorded only once the file has been written.
  retorno.NomeArquivo = pasta + nome;
  item.RetInfEvento.NomeArquivo = pasta + nome;
}

bool TNFeEnvEvento::TratarResposta() {
  // The lot id reaches the caller's batch even when the answer is refused below.
  FEvento->idLote = FidLote;
  FPRetWS = ExtrairRetorno({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"},
                           {"retEnvEvento"});
  ExigirRetorno();

  if (!FEventoRetorno->LerXml(NoDoRetorno())) RespostaIlegivel();
  FcStat = FEventoRetorno->cStat;
  FxMotivo = FEventoRetorno->xMotivo;
  FPMsg = FxMotivo;
  FTpAmb = FEventoRetorno->tpAmb;
  // Any status but 128 means the batch itself was not accepted. Status and motive are set, no
  // event answer is read, and false is returned.
  if (FcStat != 128) return false;

  // Pair every sent event with its own answer before anything is written
  // back, so that an answer for another invoice or a missing one is never
  // read as this batch's outcome.
  TRetInfEventoCollection& retornos = FEventoRetorno->retEvento;
  // Each sent event, in order, takes the first unused answer that matches, and an answer serves
  // one event only. For example, events on one key with sequences 1 and 2, answered as 2 then 1,
  // pair event 0 with answer 1 and event 1 with answer 0.
  std::vector<bool> usado(retornos.Count(), false);
  std::vector<int> par(FEvento->Evento.Count(), -1);
  for (int i = 0; i < FEvento->Evento.Count(); ++i) {
    const TInfEvento& e = FEvento->Evento[i].InfEvento;
    for (int j = 0; j < retornos.Count() && par[i] < 0; ++j)
      if (!usado[j] && RespostaDoEvento(retornos[j].RetInfEvento, e)) {
        par[i] = j;
        usado[j] = true;
      }
    // An event left without an answer raises before anything is written back.
    if (par[i] < 0)
      throw RUROdUZiZarivadev("Lote de eventos aceito sem o retorno do evento " + e.id +
                              " (chave " + e.chNFe + ")");
  }
  // An answer left unpaired raises too, for example one for a key the batch did not send.
  for (int j = 0; j < retornos.Count(); ++j)
    if (!usado[j])
      throw RUROdUZiZarivadev("Retorno de evento para a chave " + retornos[j].RetInfEvento.chNFe +
                              ", que não faz parte do lote enviado");

  for (int i = 0; i < FEvento->Evento.Count(); ++i) {
    TInfEventoCollectionItem& item = FEvento->Evento[i];
    TRetInfEvento& r = retornos[par[i]].RetInfEvento;
    item.RetInfEvento.tpAmb = r.tpAmb;
    item.RetInfEvento.nProt = r.nProt;
    item.RetInfEvento.dhRegEvento = r.dhRegEvento;
    item.RetInfEvento.cStat = r.cStat;
    item.RetInfEvento.xMotivo = r.xMotivo;
    std::string texto;
    // Only registered events get a document; the others get an empty XML.
    if (EventoRegistrado(r.cStat)) {
      // The version comes from the parameters for the event layout, not from the answer.
      texto = MontarProcEvento(i, par[i], OwnerNFe().LerVersaoDeParams(TLayOut::LayNFeEvento));
      // Saved before the conversion below, so the file holds the text exactly as built.
      if (FPConfiguracoes->Arquivos().Salvar()) SalvarProcEvento(item, r, texto);
      // The document is kept as signed: decoding its entities would break it.
      texto = XmlParaUTF8(texto);
    }
    r.XML = texto;
    item.RetInfEvento.XML = texto;
  }
  return true;
}

std::string TNFeEnvEvento::TextoResumo() {
  std::string texto = "Versão Layout: " + FEventoRetorno->versao + " \r\n" +
                      "Ambiente: " + TipoAmbienteToCode(FEventoRetorno->tpAmb) + " \r\n" +
                      "Versão Aplicativo: " + FEventoRetorno->verAplic + " \r\n" +
                      "Status Código: " + std::to_string(FEventoRetorno->cStat) + " \r\n" +
                      "Status Descrição: " + FEventoRetorno->xMotivo + " \r\n";
  if (FEventoRetorno->retEvento.Count() > 0) {
    // Only the first answer's registration time is shown, blank when it is zero.
    const TDateTime d = FEventoRetorno->retEvento[0].RetInfEvento.dhRegEvento;
    texto += "Recebimento: " + (d == 0 ? std::string() : FormatarDataHoraBr(d)) + " \r\n";
  }
  return texto;
}

// Files of a send are prefixed with the lot id.
std::string TNFeEnvEvento::PrefixoDosArquivos() { return std::to_string(FidLote); }

}  // namespace nfe

/*
 * Builds the request for documents of interest (distDFeInt) and reads the reply, unpacking each
 * docZip into a summary, a full document or an event. TDistribuicaoDFe drives one call. DefinirURL
 * looks the URL up in the service table under "AN", for the model of the key or the configured
 * one. DefinirDadosMsg fills a TDistDFeInt from the service's fields and generates its XML.
 * TratarResposta extracts retDistDFeInt, reads it once through TRetDistDFeInt, saves the documents
 * and logs the ones left out. One byte budget runs across every document of a reply, and a
 * document that is corrupt, too big or unreadable gets an Erro instead of failing the batch.
 */
#include "client/distribuicao_dfe.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <utility>

#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "model/fiscal_text.h"
#include "model/leitor_xml.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

// An NSU as the request writes it: fifteen digits; text that is no number
// of 32 bits counts as 0.
std::string NSUComZeros(const std::string& nsu) {
  // StrToIntDef gives 0 for non-numbers; "123" becomes "000000000000123", and "5000000000", above
  // INT_MAX, becomes fifteen zeros.
  int64_t n = StrToIntDef(nsu, 0);
  if (n < INT_MIN || n > INT_MAX) n = 0;
  return NumeroComZeros(n, 15);
}

// Reads the fields of the current group of a distributed document.
class TCampos {
 public:
  // TCampos reads from whatever group the reader holds at the time, so an rExtrai between reads
  // changes where the fields come from.
  TCampos(TLeitor& leitor, std::string kind) : l(leitor), kind_(std::move(kind)) {}

  std::string Texto(std::string_view tag) const {
    return l.rCampo(TpcnTipoCampo::tcStr, tag).AsString();
  }
  int Inteiro(std::string_view tag) const {
    return l.rCampo(TpcnTipoCampo::tcInt, tag).AsInteger();
  }
  TDateTime DataHora(std::string_view tag) const {
    return l.rCampo(TpcnTipoCampo::tcDatHor, tag).AsDateTime();
  }
  // The CNPJ is preferred; the CPF is read only when the CNPJ is empty.
  std::string CNPJCPF() const {
    const std::string cnpj = Texto("CNPJ");
    return cnpj.empty() ? Texto("CPF") : cnpj;
  }
  // Event codes are read by the converter of the document kind.
  TpcnTpEvento TipoEvento(std::string_view tag) const {
    // The success flag is discarded; an unknown code gives whatever the converter returns.
    bool ok = false;
    return CodeToTpEventoByDFe(Texto(tag), kind_, ok);
  }

  // Public so that callers can narrow the reader's group with rExtrai and read fields TCampos does
  // not wrap.
  TLeitor& l;

 private:
  std::string kind_;
};

}  // namespace

// --- request ---------------------------------------------------------------------

TDistDFeInt::TDistDFeInt(const std::string& AVersao, const std::string& ANameSpace,
                         const std::string& AtagGrupoMsg, const std::string& AtagconsChDFe,
                         const std::string& AtagchDFe, bool AGerarcUFAutor)
    : FVersao(AVersao),
      FNameSpace(ANameSpace),
      FtagGrupoMsg(AtagGrupoMsg),
      FtagconsChDFe(AtagconsChDFe),
      FtagchDFe(AtagchDFe),
      FGerarcUFAutor(AGerarcUFAutor) {}

// Clearing the output first keeps repeated calls from appending. Exactly one query group is
// written: NSU wins over Chave, and Chave over ultNSU.
bool TDistDFeInt::GerarXML() {
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  if (!FtagGrupoMsg.empty()) g.wGrupo(FtagGrupoMsg);
  g.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
  g.wCampo(TpcnTipoCampo::tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(tpAmb),
           "Identificação do Ambiente");
  // cUFAutor is left out when the constructor turned it off or when it is 0.
  if (FGerarcUFAutor && cUFAutor != 0)
    g.wCampo(TpcnTipoCampo::tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  g.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  if (!NSU.empty()) {
    g.wGrupo("consNSU");
    g.wCampo(TpcnTipoCampo::tcStr, "A10", "NSU", 1, 15, 1, NSUComZeros(NSU), "NSU específico");
    g.wGrupo("/consNSU");
  } else if (!Chave.empty()) {
    g.wGrupo(FtagconsChDFe);
    g.wCampo(TpcnTipoCampo::tcStr, "A12", FtagchDFe, 44, 44, 1, Chave, "Chave do DFe");
    // An invalid key is still written; the alert makes GerarXML return false.
    if (!ChaveDeAcessoValida(Chave))
      g.wAlerta("A12", FtagchDFe, "Chave do DFe", "Chave do DFe inválida");
    g.wGrupo("/" + FtagconsChDFe);
  } else {
    g.wGrupo("distNSU");
    g.wCampo(TpcnTipoCampo::tcStr, "A08", "ultNSU", 1, 15, 1, NSUComZeros(ultNSU),
             "Último NSU recebido pela Empresa");
    g.wGrupo("/distNSU");
  }
  g.wGrupo("/distDFeInt");
  if (!FtagGrupoMsg.empty()) g.wGrupo("/" + FtagGrupoMsg);
  // True only when no alert was raised.
  return g.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const {
  // Named from the current time: 2026-12-12 09:08:07 gives "20261212090807-con-dist-dfe.xml".
  return FormatDateTime("yyyymmddhhnnss", Now()) + "-con-dist-dfe.xml";
}

// --- reply -----------------------------------------------------------------------

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
  // Read in binary so that the bytes reach the reader unchanged; a missing file raises with its
  // path.
  std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
  if (!arquivo) throw EVEVuException("Arquivo não encontrado: " + CaminhoArquivo);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  FLeitor.SetArquivo(texto.str());
  return LerXml();
}

bool TRetDistDFeInt::LerXml() {
  // FXML holds the loaded text even when parsing fails and false is returned.
  FXML = FLeitor.Arquivo();
  TLeitorXml leitor;
  if (!leitor.Carregar(FXML)) return false;
  const bool lido = LerXml(leitor.Raiz());
  // The node overload left FXML as the rewritten element; on this path it is set back to the text
  // as loaded.
  FXML = FLeitor.Arquivo();
  return lido;
}

bool TRetDistDFeInt::LerXml(const xmlNode* de) {
  using X = TLeitorXml;
  using T = TpcnTipoCampo;
  const xmlNode* r = X::Procurar(de, "retDistDFeInt");
  // Without a retDistDFeInt element the reply's fields are left as they were.
  if (!r) return false;
  // The reply as the authority wrote it.
  FXML = X::Escrever(r, "");
  Fversao = X::Atributo(r, "versao");
  bool ok = false;
  FtpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
  FverAplic = X::Campo(r, T::tcStr, "verAplic").AsString();
  FcStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
  FxMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
  FdhResp = X::Campo(r, T::tcDatHor, "dhResp").AsDateTime();
  FultNSU = X::Campo(r, T::tcStr, "ultNSU").AsString();
  FmaxNSU = X::Campo(r, T::tcStr, "maxNSU").AsString();

  // One budget for the whole reply, reduced by each document's unpacked size.
  size_t restante = kTamanhoMaximoLote;
  for (const xmlNode* doc : X::Filhos(X::Filho(r, "loteDistDFeInt"), "docZip")) {
    // The item is added before reading, so its place follows the docZip order even when reading
    // fails.
    TdocZipCollectionItem& item = FdocZip.Add();
    item.NSU = X::Atributo(doc, "NSU");
    item.schema = NameToSchemaDFe(X::Atributo(doc, "schema"));
    item.InfZip = X::Texto(doc);
    try {
      LerDocumento(item, restante);
    } catch (const std::exception& e) {
      // A document that cannot be read is left out like one that cannot
      // be unpacked.
      TdocZipCollectionItem lido;
      lido.NSU = item.NSU;
      lido.schema = item.schema;
      lido.InfZip = item.InfZip;
      lido.Erro = "Documento do NSU " + item.NSU + " ignorado: " + e.what();
      // The fresh item keeps only NSU, schema, packed data and the reason, so nothing half read by
      // LerDocumento remains.
      item = std::move(lido);
    }
  }
  return true;
}

void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& item, size_t& restante) {
  // One bad document must not cost the rest of the batch: it is left out
  // with the reason, and can be asked for again by its NSU. Nor may the
  // documents of one reply together take more than the batch's share.
  const size_t limite = std::min(kTamanhoMaximoDocumento, restante);
  const std::string documento =
      limite == 0 ? std::string() : Descompactar(DecodificarBase64(item.InfZip), limite);
  if (documento.empty()) {
    // An empty result under a reduced limit is blamed on the batch budget; under the full cap, on
    // corruption or size.
    item.Erro = limite < kTamanhoMaximoDocumento
                    ? "Documento do NSU " + item.NSU +
                          " ignorado: documentos da resposta acima de " +
                          std::to_string(kTamanhoMaximoLote) + " bytes descompactados."
                    : "Documento do NSU " + item.NSU + " ignorado: docZip corrompido ou acima de " +
                          std::to_string(kTamanhoMaximoDocumento) + " bytes descompactado.";
    return;
  }
  // What this document used is taken from what later documents may use.
  restante -= documento.size();

  TLeitor l;
  l.SetArquivo(documento);
  l.SetGrupo(documento);
  // For kind "NFe" the tags sought are resNFe, chNFe, nfeProc, nfeOSProc and procEventoNFe.
  const std::string kind = FtpDFe;
  const std::string kindMin = LowerCase(kind);
  const TCampos c(l, kind);
  bool ok = false;

  // A summary: all fields come from the res group; its situation tag is cSitNFe whatever the kind.
  if (std::string g = l.rExtrai(1, "res" + kind); !g.empty()) {
    item.XML = XmlComDeclaracao(g);
    TresDFe& r = item.resDFe;
    r.chDFe = c.Texto("ch" + kind);
    r.CNPJCPF = c.CNPJCPF();
    r.xNome = c.Texto("xNome");
    r.IE = c.Texto("IE");
    r.dhEmi = c.DataHora("dhEmi");
    r.tpNF = CodeToTipoNFe(c.Texto("tpNF"), ok);
    r.vNF = l.rCampo(TpcnTipoCampo::tcDe2, "vNF").AsCurrency();
    r.digVal = c.Texto("digVal");
    r.dhRecbto = c.DataHora("dhRecbto");
    r.nProt = c.Texto("nProt");
    r.cSitDFe = CodeToSituacaoDFe(c.Texto("cSitNFe"), ok);
  }

  // Not an else: when several blocks match, the last one read decides item.XML.
  if (std::string g = l.rExtrai(1, "resEvento"); !g.empty()) {
    item.XML = XmlComDeclaracao(g);
    TresEvento& r = item.resEvento;
    r.cOrgao = c.Inteiro("cOrgao");
    r.CNPJCPF = c.CNPJCPF();
    r.chDFe = c.Texto("ch" + kind);
    r.dhEvento = c.DataHora("dhEvento");
    r.tpEvento = c.TipoEvento("tpEvento");
    r.nSeqEvento = static_cast<int8_t>(c.Inteiro("nSeqEvento"));
    r.xEvento = c.Texto("xEvento");
    r.dhRecbto = c.DataHora("dhRecbto");
    r.nProt = c.Texto("nProt");
  }

  // Three root forms of the full document are tried in turn.
  std::string proc = l.rExtrai(1, kindMin + "Proc");
  if (proc.empty()) proc = l.rExtrai(1, kindMin + "OSProc");
  if (proc.empty()) proc = l.rExtrai(1, "GTVeProc");
  if (!proc.empty()) {
    item.XML = XmlComDeclaracao(proc);
    TresDFe& r = item.resDFe;
    // CT-e spells its element infCte, unlike the "inf" + kind pattern.
    const std::string inf = l.rExtrai(2, kind == "CTe" ? "infCte" : "inf" + kind);
    const std::string marca = "Id=\"" + kind;
    if (const size_t p = inf.find(marca); p != std::string::npos)
      r.chDFe = inf.substr(p + marca.size(), 44);
    // Narrowing to emit makes CNPJ, name and IE the issuer's, not another party's.
    l.rExtrai(3, "emit");
    r.CNPJCPF = c.CNPJCPF();
    r.xNome = c.Texto("xNome");
    r.IE = c.Texto("IE");
    l.rExtrai(3, "ide");
    r.dhEmi = c.DataHora("dhEmi");
    // Documents that carry only the date in dEmi fill dhEmi from it.
    if (r.dhEmi == 0) r.dhEmi = l.rCampo(TpcnTipoCampo::tcDat, "dEmi").AsDateTime();
    r.tpNF = CodeToTipoNFe(c.Texto("tpNF"), ok);
    l.rExtrai(3, "total");
    r.vNF = l.rCampo(TpcnTipoCampo::tcDe2, "vNF").AsCurrency();
    // Without vNF, the total is read from vTPrest inside vPrest.
    if (r.vNF == Currency(0) && !l.rExtrai(3, "vPrest").empty())
      r.vNF = l.rCampo(TpcnTipoCampo::tcDe2, "vTPrest").AsCurrency();
    // The group goes back to the whole proc element, because infProt lies outside the groups
    // narrowed above.
    l.SetGrupo(proc);
    if (!l.rExtrai(2, "infProt").empty()) {
      r.digVal = c.Texto("digVal");
      r.dhRecbto = c.DataHora("dhRecbto");
      r.nProt = c.Texto("nProt");
      switch (c.Inteiro("cStat")) {
        case 100:
          r.cSitDFe = TSituacaoDFe::snAutorizado;
          break;
        case 101:
          r.cSitDFe = TSituacaoDFe::snCancelado;
          break;
        case 110:
          r.cSitDFe = TSituacaoDFe::snDenegado;
          break;
        case 132:
          r.cSitDFe = TSituacaoDFe::snEncerrado;
          break;
        // Any other code leaves the situation as it was.
        default:
          break;
      }
    }
  }

  // Back to the whole document, since the steps above left the group narrowed.
  l.SetGrupo(documento);
  if (std::string g = l.rExtrai(1, "procEvento" + kind); !g.empty()) {
    item.XML = XmlComDeclaracao(g);
    LerProcEvento(l, item);
  }
}

// Reads from the group the caller just extracted with rExtrai.
void TRetDistDFeInt::LerProcEvento(TLeitor& l, TdocZipCollectionItem& item) {
  const std::string kind = FtpDFe;
  const TCampos c(l, kind);
  bool ok = false;

  TprocEvento& p = item.procEvento;
  p.Id = l.rAtributo("Id");
  p.cOrgao = c.Inteiro("cOrgao");
  p.tpAmb = c.Texto("tpAmb");
  p.CNPJ = c.Texto("CNPJ");
  p.chDFe = c.Texto("ch" + kind);
  p.dhEvento = c.DataHora("dhEvento");
  p.tpEvento = c.TipoEvento("tpEvento");
  p.nSeqEvento = c.Inteiro("nSeqEvento");
  p.verEvento = c.Texto("verEvento");

  if (!l.rExtrai(2, "detEvento").empty()) {
    TprocEvento_DetEvento& d = p.detEvento;
    d.versao = l.rAtributo("versao", "detEvento");
    d.nProt = c.Texto("nProt");
    d.xJust = c.Texto("xJust");
    d.xCorrecao = c.Texto("xCorrecao");
    d.descEvento = c.Texto("descEvento");
    d.tpAutor = c.Inteiro("tpAutor");
    d.verAplic = c.Texto("verAplic");
    if (!l.rExtrai(3, "CTe").empty()) {
      d.CTe.chCTe = c.Texto("chCTe");
      d.CTe.modal = CodeToModal(c.Texto("modal"), ok);
      d.CTe.dhEmi = c.DataHora("dhEmi");
      d.CTe.nProt = c.Texto("nProt");
      d.CTe.dhRecbto = c.DataHora("dhRecbto");
    }
    // Extracting detEvento again undoes the narrowing to CTe, so emit is searched across the whole
    // detEvento.
    l.rExtrai(2, "detEvento");
    if (!l.rExtrai(3, "emit").empty()) {
      d.Emit.CNPJ = c.Texto("CNPJ");
      d.Emit.IE = c.Texto("IE");
      d.Emit.xNome = c.Texto("xNome");
    }
    // The n-th occurrence is read on each pass; the loop stops at the first missing one.
    for (int n = 1; !l.rExtrai(3, "itensAverbados", "", n).empty(); ++n) {
      TitensAverbadosCollectionItem& i = d.itensAverbados.Add();
      i.dhEmbarque = c.DataHora("dhEmbarque");
      i.dhAverbacao = c.DataHora("dhAverbacao");
      i.nDue = c.Texto("nDue");
      i.nItem = c.Inteiro("nItem");
      i.nItemDue = c.Inteiro("nItemDue");
      i.qItem = c.Inteiro("qItem");
      i.motAlteracao = c.Inteiro("motAlteracao");
    }
  }

  // retEvento is tried first; the kind-suffixed element only when it is absent.
  if (!l.rExtrai(2, "retEvento").empty() || !l.rExtrai(2, "retEvento" + kind).empty()) {
    TprocEvento_RetInfEvento& r = p.RetinfEvento;
    r.Id = l.rAtributo("Id");
    r.tpAmb = CodeToTipoAmbiente(c.Texto("tpAmb"), ok);
    r.verAplic = c.Texto("verAplic");
    r.cOrgao = c.Inteiro("cOrgao");
    r.cStat = c.Inteiro("cStat");
    r.xMotivo = c.Texto("xMotivo");
    r.chDFe = c.Texto("ch" + kind);
    r.tpEvento = c.TipoEvento("tpEvento");
    r.xEvento = c.Texto("xEvento");
    r.nSeqEvento = c.Inteiro("nSeqEvento");
    r.CNPJDest = c.Texto("CNPJDest");
    r.dhRegEvento = c.DataHora("dhRegEvento");
    r.nProt = c.Texto("nProt");
  }
}

// --- service ---------------------------------------------------------------------

TDistribuicaoDFe::TDistribuicaoDFe(TVEVuNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// A new reply object drops the previous call's documents, and the list of saved names is emptied
// too.
void TDistribuicaoDFe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stDistDFeInt;
  FPLayout = TLayOut::LayDistDFeInt;
  FPArqEnv = "con-dist-dfe";
  FPArqResp = "dist-dfe";
  FPBodyElement = "nfeDistDFeInteresse";
  FPHeaderElement.clear();
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
  FlistaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  // The model comes from the key when one is given, otherwise from the configuration; the URL is
  // always looked up under "AN".
  Owner().TabelaServicos().LerServicoDeParams(ModeloDFToName(ModeloDaChaveOuPadrao(FchNFe)), "AN",
                                              FPConfiguracoes->WebServices().Ambiente(),
                                              LayOutToServiceName(FPLayout), versao, FPURL,
                                              FPServico, FPSoapAction);
  // Written with a point and two decimals, so 1 becomes "1.00".
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  // Service and action are fixed here, whatever the table holds.
  FPServico = RaizServicoWsdl() + "NFeDistribuicaoDFe";
  FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  // The request is wrapped in nfeDadosMsg, with the key query as consChNFe/chNFe and cUFAutor
  // turned on.
  TDistDFeInt pedido(FPVersaoServico, "xmlns=\"" + Owner().GetNameSpaceURI() + "\"", "nfeDadosMsg",
                     "consChNFe", "chNFe", true);
  pedido.tpAmb = FPConfiguracoes->WebServices().Ambiente();
  pedido.cUFAutor = FcUFAutor;
  pedido.CNPJCPF = FCNPJCPF;
  // Trimming keeps spaces from making NSU or Chave non-empty, which would change which query is
  // sent.
  pedido.ultNSU = Trim(FultNSU);
  pedido.NSU = Trim(FNSU);
  pedido.Chave = Trim(FchNFe);
  AplicarOpcoesGerador(pedido.Gerador());
  pedido.GerarXML();
  FPDadosMsg = pedido.Gerador().ArquivoFormatoXML;
}

bool TDistribuicaoDFe::TratarResposta() {
  // Either result element name is accepted around retDistDFeInt.
  FPRetWS = ExtrairRetorno({"nfeDistDFeInteresseResult", "nfeResultMsg"}, {"retDistDFeInt"});
  ExigirRetorno();

  // Read once: every text field is decoded as it is read, and the
  // documents, unpacked once, are saved from the same reading.
  if (NoDoRetorno()) {
    FretDistDFeInt->LerXml(NoDoRetorno());
  } else {
    FretDistDFeInt->Leitor().SetArquivo(FPRetWS);
    FretDistDFeInt->LerXml();
  }
  SalvarDocumentos();
  // Each document that was left out is logged with its reason.
  for (const TdocZipCollectionItem& item : FretDistDFeInt->docZip())
    if (!item.Erro.empty()) FazerLog(item.Erro, false);

  const TRetDistDFeInt& r = *FretDistDFeInt;
  FPMsg = r.xMotivo();
  // Codes 137 and 138 both count as success.
  const bool sucesso = r.cStat() == 137 || r.cStat() == 138;
  // A call by the last NSU continues, next time, where this one stopped.
  if (sucesso && Trim(FNSU).empty() && Trim(FchNFe).empty() && !r.ultNSU().empty())
    FultNSU = r.ultNSU();
  return sucesso;
}

void TDistribuicaoDFe::SalvarDocumentos() {
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe->Arquivos();
  for (TdocZipCollectionItem& item : FretDistDFeInt->docZip()) {
    FNomeArq.clear();
    // Items without unpacked XML have nothing to save.
    if (item.XML.empty()) continue;
    // Names come from the reply: only their digits reach the file system.
    switch (item.schema) {
      case TSchemaDFe::schresNFe:
        FNomeArq = SoDigitos(item.resDFe.chDFe) + "-resNFe.xml";
        break;
      case TSchemaDFe::schresEvento:
        // The event name joins the event code, the key and a two-digit sequence, then keeps only
        // the digits.
        FNomeArq = SoDigitos(TpEventoToCode(item.resEvento.tpEvento) + item.resEvento.chDFe +
                             InteiroComZeros(item.resEvento.nSeqEvento, 2)) +
                   "-resEventoNFe.xml";
        break;
      case TSchemaDFe::schprocNFe:
        FNomeArq = SoDigitos(item.resDFe.chDFe) + "-nfe.xml";
        break;
      case TSchemaDFe::schprocEventoNFe:
        FNomeArq = SoDigitos(item.procEvento.Id) + "-procEventoNFe.xml";
        break;
      default:
        break;
    }
    // Schemas without a case get no name and are neither listed nor saved.
    if (FNomeArq.empty()) continue;
    item.NomeArq = FNomeArq;
    // Names are listed even when saving is switched off.
    FlistaArqs.push_back(FNomeArq);

    const bool ehEvento =
        item.schema == TSchemaDFe::schresEvento || item.schema == TSchemaDFe::schprocEventoNFe;
    // Events also need SalvarEvento switched on.
    if (!arquivos.Salvar() || (ehEvento && !arquivos.SalvarEvento())) continue;

    TDateTime data = Now();
    // The folder date falls back from emission to event date; when all are 0 it stays 0, not the
    // current time.
    if (arquivos.EmissaoPathNFe()) {
      data = item.resDFe.dhEmi;
      if (data == 0) data = item.resEvento.dhEvento;
      if (data == 0) data = item.procEvento.dhEvento;
    }
    std::string pasta;
    if (item.schema == TSchemaDFe::schresEvento)
      pasta = arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome,
                                             item.resEvento.CNPJCPF, item.resDFe.IE, data);
    else if (item.schema == TSchemaDFe::schprocEventoNFe)
      pasta = arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome,
                                             item.procEvento.CNPJ, item.resDFe.IE, data);
    else
      pasta =
          arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
    // Written under the folder chosen above, by the owner's Gravar.
    Owner().Gravar(FNomeArq, item.XML, pasta, true);
  }
}

std::string TDistribuicaoDFe::TextoResumo() {
  const TRetDistDFeInt& r = *FretDistDFeInt;
  // A zero response time is shown as empty.
  return "Versão Layout: " + r.versao() + " \r\nAmbiente: " + TipoAmbienteToCode(r.tpAmb()) +
         " \r\nVersão Aplicativo: " + r.verAplic() +
         " \r\nStatus Código: " + std::to_string(r.cStat()) +
         " \r\nStatus Descrição: " + r.xMotivo() +
         " \r\nResposta: " + (r.dhResp() == 0 ? "" : FormatarDataHoraBr(r.dhResp())) +
         " \r\nÚltimo NSU: " + r.ultNSU() + " \r\nMáximo NSU: " + r.maxNSU() + " \r\n";
}

std::string TDistribuicaoDFe::TextoErro(const std::exception&) {
  // The exception is not used; the text is always the same.
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace nfe

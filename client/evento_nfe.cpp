/*
 * Builds, reads and names NF-e event requests. GerarXML writes one envEvento batch. For each event
 * it writes the id, issuer document, key, time with the state's offset, description and the detail
 * its type needs, then the signature when set. It succeeds only when no alerts were raised.
 * LerXMLFromString parses one event through TRetEventoNFe and copies it into a new item.
 * LerFromIni fills events from numbered EVENTO sections. Both descriptions come from one static
 * table searched by event type.
 */
#include "client/evento_nfe.h"

#include "client/ret_evento_nfe.h"
#include "model/access_key.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/ini_file.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Default correction conditions: the xCondUso setter stores this text whenever it is given an
// empty value.
constexpr const char* CondUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// Written as xCondUso of the interested-party event only when its authorization is taPermite.
constexpr const char* CondUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo "
    "CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou redespachados a terem "
    "acesso ao download da NF-e";

// Types missing from the table get an empty desc and the description "Não Definido".
struct TTextosEvento {
  TpcnTpEvento tipo;
  const char* desc;       // written in descEvento
  const char* descricao;  // shown to people
};

// Searched in order, so if a type ever appeared twice only its first row would be used.
constexpr TTextosEvento TextosEvento[] = {
    {TpcnTpEvento::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {TpcnTpEvento::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {TpcnTpEvento::teCancSubst, "Cancelamento por substituicao", "Cancelamento por substituicao"},
    {TpcnTpEvento::teEPECNFe, "EPEC", "EPEC"},
    {TpcnTpEvento::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestDesconhecimento, "Desconhecimento da Operacao",
     "DESCONHECIMENTO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, "Operacao nao Realizada",
     "OPERAÇÃO NÃO REALIZADA"},
    {TpcnTpEvento::tePedProrrog1, "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {TpcnTpEvento::tePedProrrog2, "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {TpcnTpEvento::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao",
     "Cancelamento de Pedido de Prorrogacao"},
    {TpcnTpEvento::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao",
     "Cancelamento de Pedido de Prorrogacao"},
    {TpcnTpEvento::teComprEntregaNFe, "Comprovante de Entrega da NF-e",
     "Comprovante de Entrega da NF-e"},
    {TpcnTpEvento::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e",
     "Cancelamento Comprovante de Entrega da NF-e"},
    {TpcnTpEvento::teAtorInteressadoNFe, "Ator interessado na NF-e", "Ator interessado na NF-e"},
    // Other document kinds' events.
    {TpcnTpEvento::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {TpcnTpEvento::teEPEC, "EPEC", "EPEC"},
    {TpcnTpEvento::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {TpcnTpEvento::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {TpcnTpEvento::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {TpcnTpEvento::teRegistroPassagemBRId, "Registro de Passagem BRId",
     "REGISTRO DE PASSAGEM BRId"},
    {TpcnTpEvento::teRegistroCTe, "CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado",
     "Registro de Passagem para NF-e Cancelado"},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID",
     "Registro de Passagem para NF-e RFID"},
    {TpcnTpEvento::teCTeCancelado, "CT-e Cancelado", "CT-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado, "MDF-e Cancelado", "MDF-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado2, "MDF-e Cancelado", "MDF-e Cancelado"},
    {TpcnTpEvento::teVistoriaSuframa, "Vistoria SUFRAMA", "Vistoria SUFRAMA"},
    {TpcnTpEvento::teEventoFiscoPP1, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoPP2, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoCPP1, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoCPP2, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teRegistroPassagemNFe, "Registro de Passagem NF-e",
     "REGISTRO DE PASSAGEM NF-e"},
    {TpcnTpEvento::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
    {TpcnTpEvento::teCTeAutorizado, "CT-e Autorizado", "CT-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado, "MDF-e Autorizado", "MDF-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado2, "MDF-e Autorizado", "MDF-e Autorizado"},
    {TpcnTpEvento::teComprEntrega, "Comprovante de Entrega do CT-e",
     "Comprovante de Entrega do CT-e"},
};

// Points into the static table, so the result stays valid for the whole program; returns null for
// a type with no row.
const TTextosEvento* TextosDe(TpcnTpEvento tipo) {
  for (const TTextosEvento& t : TextosEvento)
    if (t.tipo == tipo) return &t;
  return nullptr;
}

// The four recipient manifestation types, which keep the full 14-digit document even on series 910
// to 969.
bool EhManifestacao(TpcnTpEvento tipo) {
  return tipo == TpcnTpEvento::teManifDestConfirmacao ||
         tipo == TpcnTpEvento::teManifDestCiencia ||
         tipo == TpcnTpEvento::teManifDestDesconhecimento ||
         tipo == TpcnTpEvento::teManifDestOperNaoRealizada;
}

// Date and time with the offset of the state at that moment.
std::string DataHoraComFuso(TDateTime dataHora, int cUF) {
  // The moment is passed along with the state, so the offset is computed for that instant of the
  // event, not for the current time.
  return TextoDataHoraXML(dataHora) + DeslocamentoUTC(SiglaUFDoCodigo(cUF), dataHora);
}

// CPF or CNPJ by the number of digits, with the check-digit alert.
void EscreverDocumento(TGerador& g, const std::string& digitos, const char* idCPF,
                       const char* idCNPJ) {
  // Any other length, empty included, writes nothing and raises no alert.
  if (digitos.size() == 11) {
    g.wCampo(TpcnTipoCampo::tcStr, idCPF, "CPF", 11, 11, 1, digitos, "CPF");
    if (!CPFValido(digitos)) g.wAlerta(idCPF, "CPF", "CPF", "Conteúdo inválido");
  } else if (digitos.size() == 14) {
    g.wCampo(TpcnTipoCampo::tcStr, idCNPJ, "CNPJ", 14, 14, 1, digitos, "CNPJ(MF)");
    if (!CNPJValido(digitos)) g.wAlerta(idCNPJ, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  }
}

void EscreverAutor(TGerador& g, const TDetEvento& d) {
  // Shared opening of the EPEC, delivery-proof, delivery-proof cancellation and interested-party
  // details.
  g.wCampo(TpcnTipoCampo::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
  g.wCampo(TpcnTipoCampo::tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorToCode(d.tpAutor));
  g.wCampo(TpcnTipoCampo::tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
}

void EscreverEPEC(TGerador& g, const TDetEvento& d, const std::string& modelo) {
  EscreverAutor(g, d);
  // The offset comes from the author's state, cOrgaoAutor, not from the key's state.
  g.wCampo(TpcnTipoCampo::tcStr, "P23", "dhEmi", 1, 50, 1, DataHoraComFuso(d.dhEmi, d.cOrgaoAutor));
  g.wCampo(TpcnTipoCampo::tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeToCode(d.tpNF));
  g.wCampo(TpcnTipoCampo::tcStr, "P25", "IE", 2, 14, 1, d.IE);
  auto documentoDest = [&] {
    // A recipient counts as foreign when idEstrangeiro is set or UF is "EX". Otherwise the
    // document goes to EscreverDocumento, which drops it when its digit count is neither 11 nor
    // 14.
    if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
      g.wCampo(TpcnTipoCampo::tcStr, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
    else
      EscreverDocumento(g, SoDigitos(d.dest.CNPJCPF), "P29", "P28");
  };
  auto valores = [&] {
    g.wCampo(TpcnTipoCampo::tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
    g.wCampo(TpcnTipoCampo::tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
  };
  // Model "55" always writes dest, with UF, IE when present, and vST. Any other model takes the
  // branch below and never writes vST.
  if (modelo == "55") {
    g.wGrupo("dest");
    g.wCampo(TpcnTipoCampo::tcStr, "P27", "UF", 2, 2, 1, d.dest.UF);
    documentoDest();
    if (!d.dest.IE.empty()) g.wCampo(TpcnTipoCampo::tcStr, "P31", "IE", 2, 14, 1, d.dest.IE);
    valores();
    g.wCampo(TpcnTipoCampo::tcDe2, "P34", "vST", 1, 15, 1, d.vST,
             "Valor TOTAL Icms substituição Tributária");
    g.wGrupo("/dest");
    return;
  }
  // An NFC-e names its consumer only when it has one.
  if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
    g.wGrupo("dest");
    g.wCampo(TpcnTipoCampo::tcStr, "P27", "UF", 2, 2, 1, d.dest.UF);
    documentoDest();
    g.wGrupo("/dest");
  }
  // Outside dest for this model, so vNF and vICMS sit directly in detEvento.
  valores();
}

void EscreverDetalhe(TGerador& g, const TInfEvento& e, const std::string& modelo) {
  const TDetEvento& d = e.detEvento;
  using T = TpcnTipoCampo;
  switch (e.tpEvento) {
    case TpcnTpEvento::teCCe:
      g.wCampo(T::tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
      g.wCampo(T::tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
      break;
    case TpcnTpEvento::teCancelamento:
      g.wCampo(T::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
      g.wCampo(T::tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
      break;
    case TpcnTpEvento::teManifDestOperNaoRealizada:
      g.wCampo(T::tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
      break;
    case TpcnTpEvento::teCancSubst:
      g.wCampo(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      // Only the issuer cancels by substitution.
      g.wCampo(T::tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
      g.wCampo(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
      g.wCampo(T::tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
      g.wCampo(T::tcStr, "HP30", "xJust", 15, 255, 1, d.xJust);
      g.wCampo(T::tcStr, "HP31", "chNFeRef", 44, 44, 1, d.chNFeRef, "Chave do DFe");
      // The alert only flags the referenced key; the field has already been written.
      if (!ChaveDeAcessoValida(d.chNFeRef))
        g.wAlerta("HP31", "chNFeRef", "", "Chave de NFe Refenciada inválida");
      break;
    case TpcnTpEvento::teEPECNFe:
      EscreverEPEC(g, d, modelo);
      break;
    case TpcnTpEvento::tePedProrrog1:
    case TpcnTpEvento::tePedProrrog2:
      g.wCampo(T::tcStr, "P19", "nProt", 15, 15, 1, d.nProt);
      // Each requested item becomes an itemPedido group carrying numItem as attribute; an empty
      // list writes only nProt.
      for (const auto& item : d.itemPedido) {
        g.wGrupo("itemPedido numItem=\"" + std::to_string(item.numItem) + "\"");
        g.wCampo(T::tcDe2, "P22", "qtdeItem", 1, 15, 1, item.qtdeItem, "***");
        g.wGrupo("/itemPedido");
      }
      break;
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
      g.wCampo(T::tcStr, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
      g.wCampo(T::tcStr, "P20", "nProt", 15, 15, 1, d.nProt);
      break;
    case TpcnTpEvento::teComprEntregaNFe:
      EscreverAutor(g, d);
      g.wCampo(T::tcStr, "P30", "dhEntrega", 25, 25, 1, DataHoraComFuso(d.dhEntrega, d.cOrgaoAutor),
               "Data de emissão");
      g.wCampo(T::tcStr, "P31", "nDoc", 2, 20, 1, d.nDoc);
      g.wCampo(T::tcStr, "P32", "xNome", 2, 60, 1, d.xNome);
      g.wCampo(T::tcDe6, "P33", "latGPS", 1, 10, 0, d.latGPS);
      g.wCampo(T::tcDe6, "P34", "longGPS", 1, 11, 0, d.longGPS);
      g.wCampo(T::tcStr, "P35", "hashComprovante", 28, 28, 1, d.hashComprovante);
      g.wCampo(T::tcStr, "P36", "dhHashComprovante", 25, 25, 1,
               DataHoraComFuso(d.dhHashComprovante, d.cOrgaoAutor), "Data de emissão");
      break;
    case TpcnTpEvento::teCancComprEntregaNFe:
      EscreverAutor(g, d);
      g.wCampo(T::tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
      break;
    case TpcnTpEvento::teAtorInteressadoNFe:
      EscreverAutor(g, d);
      for (const auto& aut : d.autXML) {
        g.wGrupo("autXML");
        g.wCampoCNPJCPF("P24", "P25", aut.CNPJCPF);
        g.wGrupo("/autXML");
      }
      g.wCampo(T::tcStr, "P26", "tpAutorizacao", 1, 1, 1, AutorizacaoToCode(d.tpAutorizacao));
      // Any other authorization writes only tpAutorizacao.
      if (d.tpAutorizacao == TAutorizacao::taPermite)
        g.wCampo(T::tcStr, "P27", "xCondUso", 1, 255, 1, CondUsoAtorInteressado);
      break;
    // Confirmation, ciência and desconhecimento, along with the other types without detail fields,
    // get only descEvento.
    default:
      break;
  }
}

}  // namespace

// An empty value selects the standard conditions text, so an event read back without xCondUso
// still carries it.
void TDetEvento::xCondUso(const std::string& v) { FxCondUso = v.empty() ? CondUsoCCe : v; }

int TInfEvento::cOrgao() const {
  // A code set explicitly wins. Otherwise the key's first two characters are read as a number, so
  // a key starting "35" gives 35 and a non-numeric start gives 0.
  if (FcOrgao != 0) return FcOrgao;
  return static_cast<int>(StrToIntDef(Copy(chNFe, 1, 2), 0));
}

std::string TInfEvento::TipoEvento() const { return TpEventoToCode(tpEvento); }

std::string TInfEvento::DescEvento() const {
  const TTextosEvento* t = TextosDe(tpEvento);
  return t ? t->desc : "";
}

std::string TInfEvento::DescricaoTipoEvento(TpcnTpEvento TipoEvento) {
  const TTextosEvento* t = TextosDe(TipoEvento);
  // Unknown types read "Não Definido" here but an empty string from DescEvento.
  return t ? t->descricao : "Não Definido";
}

bool TEventoNFe::GerarXML() {
  TGerador& g = Gerador;
  using T = TpcnTipoCampo;
  // Output and alerts are cleared first, so the return value reflects only this run's alerts.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  // Groups opened with attributes: a batch written again must not leave
  // the alert path longer each time.
  g.FecharGruposComAtributos = true;
  // The same namespace and version attributes go on envEvento and on every evento.
  const std::string atributos =
      std::string(" xmlns=\"") + NameSpaceNFe + "\" versao=\"" + Versao + "\"";
  g.wGrupo("envEvento" + atributos);
  g.wCampo(T::tcInt64, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (auto& item : Evento) {
    TInfEvento& e = item.InfEvento;
    const std::string chave = SoDigitos(e.chNFe);
    // Characters 21 and 22 of the digits-only key give the document model, such as "55", which
    // picks the EPEC layout.
    const std::string modelo = Copy(chave, 21, 2);
    char sequencia[8];
    // Pads nSeqEvento to two digits: 1 becomes "01". That makes "ID", the 6-digit type, the
    // 44-digit key and 2 digits add up to 54 characters. A shorter key leaves the id under 54 and
    // raises the HP07 alert.
    snprintf(sequencia, sizeof sequencia, "%.2d", e.nSeqEvento);
    // The id is stored back into the event, so it stays on the object after generation.
    e.id = "ID" + e.TipoEvento() + chave + sequencia;

    g.wGrupo("evento" + atributos);
    g.wGrupo("infEvento Id=\"" + e.id + "\"");
    if (e.id.size() < 54) g.wAlerta("HP07", "ID", "", "ID de Evento inválido");
    g.wCampo(T::tcInt, "HP08", "cOrgao", 1, 2, 1, e.cOrgao());
    g.wCampo(T::tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToCode(e.tpAmb),
             "Identificação do Ambiente");

    std::string documento = SoDigitos(e.CNPJ);
    // With no CNPJ given, the issuer's document is taken from the key itself.
    if (documento.empty()) documento = CNPJCPFDaChave(e.chNFe);
    // Series 910 to 969 carry an individual's CPF in the key's CNPJ field.
    const int serie = SerieDaChave(e.chNFe);
    // substr(3) keeps the last 11 digits: 00012345678909 becomes 12345678909, which
    // EscreverDocumento then writes as a CPF.
    if (documento.size() == 14 && serie >= 910 && serie <= 969 && !EhManifestacao(e.tpEvento))
      documento = documento.substr(3);
    EscreverDocumento(g, documento, "HP11", "HP10");

    g.wCampo(T::tcStr, "HP12", "chNFe", 44, 44, 1, e.chNFe, "Chave do DFe");
    if (!ChaveDeAcessoValida(e.chNFe)) g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    // The event time uses the organ's state, which may come from the key's first two digits.
    g.wCampo(T::tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraComFuso(e.dhEvento, e.cOrgao()));
    g.wCampo(T::tcInt, "HP14", "tpEvento", 6, 6, 1, e.TipoEvento());
    g.wCampo(T::tcInt, "HP15", "nSeqEvento", 1, 2, 1, e.nSeqEvento);
    g.wCampo(T::tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
    g.wGrupo("detEvento versao=\"" + Versao + "\"");
    g.wCampo(T::tcStr, "HP19", "descEvento", 4, 60, 1, e.DescEvento());
    EscreverDetalhe(g, e, modelo);
    g.wGrupo("/detEvento");
    g.wGrupo("/infEvento");
    // The signature is written only when its URI is set, using the batch's indentation setting.
    if (!item.signature.URI.empty()) {
      item.signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
      item.signature.GerarXML();
      g.wTexto(item.signature.Gerador.ArquivoFormatoXML);
    }
    g.wGrupo("/evento");
  }
  g.wGrupo("/envEvento");
  // Alerts do not stop generation: the XML stays in ArquivoFormatoXML even when false is returned.
  return g.ListaDeAlertas.empty();
}

bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
  TLeitor leitor;
  leitor.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(leitor.Arquivo());
}

bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
  TRetEventoNFe lido;
  lido.Leitor.SetArquivo(AXML);
  // The parse result is only returned; the copying below runs regardless, so a failed parse still
  // appends an item.
  const bool resultado = lido.LerXml();

  // Appends a new item, so each call adds one event and keeps the earlier ones.
  TInfEventoCollectionItem& item = Evento.New();
  item.XML = AXML;
  TInfEvento& e = item.InfEvento;
  const TInfEvento& o = lido.InfEvento;
  e.id = o.id;
  e.cOrgao(o.cOrgao());
  e.tpAmb = o.tpAmb;
  e.CNPJ = o.CNPJ;
  e.chNFe = o.chNFe;
  e.dhEvento = o.dhEvento;
  e.tpEvento = o.tpEvento;
  e.nSeqEvento = o.nSeqEvento;
  e.versaoEvento = o.versaoEvento;
  TDetEvento& d = e.detEvento;
  const TDetEvento& od = o.detEvento;
  d.descEvento = od.descEvento;
  d.xCorrecao = od.xCorrecao;
  // Goes through the setter, so an empty conditions text becomes the standard one.
  d.xCondUso(od.xCondUso());
  d.nProt = od.nProt;
  d.xJust = od.xJust;
  d.chNFeRef = od.chNFeRef;
  d.cOrgaoAutor = od.cOrgaoAutor;
  d.tpAutor = od.tpAutor;
  d.verAplic = od.verAplic;
  d.dhEmi = od.dhEmi;
  d.tpNF = od.tpNF;
  d.IE = od.IE;
  d.dest = od.dest;
  d.vNF = od.vNF;
  d.vICMS = od.vICMS;
  d.vST = od.vST;
  d.dhEntrega = od.dhEntrega;
  d.nDoc = od.nDoc;
  d.xNome = od.xNome;
  d.latGPS = od.latGPS;
  d.longGPS = od.longGPS;
  d.hashComprovante = od.hashComprovante;
  d.dhHashComprovante = od.dhHashComprovante;
  d.nProtEvento = od.nProtEvento;
  d.tpAutorizacao = od.tpAutorizacao;
  // Only the first authorized document is copied.
  if (od.autXML.Count() > 0) d.autXML.New().CNPJCPF = od.autXML[0].CNPJCPF;

  item.signature.Assign(lido.signature);
  // Only the first return is kept, with its file name and pending keys cleared before it is
  // stored.
  if (lido.retEvento.Count() > 0) {
    TRetInfEvento r = lido.retEvento[0].RetInfEvento;
    r.NomeArquivo.clear();
    r.chNFePend.Clear();
    item.RetInfEvento = r;
  }
  return resultado;
}

bool TEventoNFe::LerFromIni(const std::string& AIniString, bool CCe) {
  TMemIniFile ini;
  CarregarIni(ini, AIniString);
  bool ok = false;
  // The EVENTO section's idLote wins, then CCE's, then 0.
  idLote = ini.ReadInteger("EVENTO", "idLote", ini.ReadInteger("CCE", "idLote", 0));
  auto data = [&](const std::string& secao, const char* chave) {
    return TextoParaDataHora(ini.ReadString(secao, chave, ""));
  };
  auto real = [&](const std::string& secao, const char* chave) {
    return TextoParaRealComPadrao(ini.ReadString(secao, chave, ""), 0);
  };
  // Sections EVENTO001, EVENTO002 and so on are read until one has an empty chNFe or none at all
  // (the default "FIM"); a gap in the numbering ends the list.
  for (int i = 1;; ++i) {
    const std::string secao = "EVENTO" + InteiroComZeros(i, 3);
    const std::string chave = ini.ReadString(secao, "chNFe", "FIM");
    if (chave == "FIM" || chave.empty()) break;
    TInfEvento& e = Evento.New().InfEvento;
    e.cOrgao(static_cast<int>(ini.ReadInteger(secao, "cOrgao", 0)));
    e.CNPJ = ini.ReadString(secao, "CNPJ", "");
    e.chNFe = chave;
    e.dhEvento = data(secao, "dhEvento");
    // With CCe set every event is a correction letter, whatever tpEvento says. The ok flags from
    // the conversions do not affect the result, which is always true.
    e.tpEvento = CCe ? TpcnTpEvento::teCCe
                     : CodeToTpEventoNFe(ini.ReadString(secao, "tpEvento", ""), ok);
    e.nSeqEvento = static_cast<int>(ini.ReadInteger(secao, "nSeqEvento", 1));
    e.versaoEvento = ini.ReadString(secao, "versaoEvento", "1.00");
    TDetEvento& d = e.detEvento;
    auto autor = [&] {
      d.cOrgaoAutor = static_cast<int>(ini.ReadInteger(secao, "cOrgaoAutor", 0));
      d.tpAutor = CodeToTipoAutor(ini.ReadString(secao, "tpAutor", "1"), ok);
      d.verAplic = ini.ReadString(secao, "verAplic", "1.0");
    };
    if (e.tpEvento == TpcnTpEvento::teEPECNFe) {
      autor();
      d.dhEmi = data(secao, "dhEmi");
      d.tpNF = CodeToTipoNFe(ini.ReadString(secao, "tpNF", "1"), ok);
      d.IE = ini.ReadString(secao, "IE", "");
      // Recipient data comes from one shared DEST section, so every EPEC event in the file gets
      // the same recipient.
      d.dest.UF = ini.ReadString("DEST", "DestUF", "");
      d.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
      d.dest.IE = ini.ReadString("DEST", "DestIE", "");
      d.vNF = Currency(real(secao, "vNF"));
      d.vICMS = Currency(real(secao, "vICMS"));
      d.vST = Currency(real(secao, "vST"));
      // EPEC events skip all fields below, so their correction, justification and protocol fields
      // stay as created.
      continue;
    }
    d.xCorrecao = ini.ReadString(secao, "xCorrecao", "");
    d.xCondUso(ini.ReadString(secao, "xCondUso", ""));
    d.nProt = ini.ReadString(secao, "nProt", "");
    d.xJust = ini.ReadString(secao, "xJust", "");
    // Read for every type other than EPEC. The author branches below read cOrgaoAutor and verAplic
    // again and add tpAutor.
    d.cOrgaoAutor = static_cast<int>(ini.ReadInteger(secao, "cOrgaoAutor", 0));
    d.verAplic = ini.ReadString(secao, "verAplic", "1.0");
    d.chNFeRef = ini.ReadString(secao, "chNFeRef", "");
    d.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
    if (e.tpEvento == TpcnTpEvento::teComprEntregaNFe) {
      autor();
      d.dhEntrega = data(secao, "dhEntrega");
      d.nDoc = ini.ReadString(secao, "nDoc", "");
      d.xNome = ini.ReadString(secao, "xNome", "");
      d.latGPS = real(secao, "latGPS");
      d.longGPS = real(secao, "longGPS");
      d.hashComprovante = ini.ReadString(secao, "hashComprovante", "");
      d.dhHashComprovante = data(secao, "dhHashComprovante");
    } else if (e.tpEvento == TpcnTpEvento::teCancComprEntregaNFe) {
      autor();
      d.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
    } else if (e.tpEvento == TpcnTpEvento::teAtorInteressadoNFe) {
      autor();
      d.tpAutorizacao = CodeToAutorizacao(ini.ReadString(secao, "tpAutorizacao", "0"), ok);
      // Sections autXML01, autXML02 and so on are read until one has no digits. They are not tied
      // to an event, so every interested-party event gets the same list.
      for (int j = 1;; ++j) {
        const std::string doc =
            SoDigitos(ini.ReadString("autXML" + InteiroComZeros(j, 2), "CNPJCPF", ""));
        if (doc.empty()) break;
        d.autXML.New().CNPJCPF = doc;
      }
    }
  }
  return true;
}

std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
  const std::string lote = std::to_string(idLote);
  // Empty when the batch has no events, which leaves names such as "-ped-epec.xml".
  auto chave = [&] { return Evento.Empty() ? std::string() : Evento[0].InfEvento.chNFe; };
  // Correction, cancellation and manifestation files are named by batch number; EPEC and extension
  // files by the first event's key; any other type throws.
  switch (tpEvento) {
    case TpcnTpEvento::teCCe:
      return lote + "-cce.xml";
    case TpcnTpEvento::teCancelamento:
    case TpcnTpEvento::teCancSubst:
      return lote + "-can-eve.xml";
    case TpcnTpEvento::teManifDestConfirmacao:
    case TpcnTpEvento::teManifDestCiencia:
    case TpcnTpEvento::teManifDestDesconhecimento:
    case TpcnTpEvento::teManifDestOperNaoRealizada:
      return lote + "-man-des.xml";
    case TpcnTpEvento::teEPECNFe:
      return chave() + "-ped-epec.xml";
    case TpcnTpEvento::tePedProrrog1:
    case TpcnTpEvento::tePedProrrog2:
      return chave() + "-ped-prorr.xml";
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
      return chave() + "-can-prorr.xml";
    default:
      throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

}  // namespace nfe

// Voiding of numbers and the event service (cancellations among the events).
#include <cstring>

#include "platform/text.h"
#include "platform/xml_text.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/signature_check.h"

namespace nfe::authority {

namespace {

// Integer text of the first element of that name below `n`, or -1 when it is absent or not a
// number.
int Inteiro(xmlNode* n, const char* nome) {
  return static_cast<int>(StrToIntDef(TextoDe(n, nome), -1));
}

// The schema of an event batch: the event's own where there is one.
std::string EsquemaDoEvento(const std::string& tpEvento) {
  // Cancellation, substitution cancellation and correction letter have their own batch schemas;
  // any other event type uses the generic one.
  if (tpEvento == "110111") return "envEventoCancNFe_v1.00.xsd";
  if (tpEvento == "110112") return "envEventoCancSubst_v1.00.xsd";
  if (tpEvento == "110110") return "envCCe_v1.00.xsd";
  return "envEvento_v1.00.xsd";
}

// Text for xEvento in a registered event's reply, chosen by the same event types.
std::string NomeDoEvento(const std::string& tpEvento) {
  if (tpEvento == "110111") return "Cancelamento registrado";
  if (tpEvento == "110112") return "Cancelamento por substituicao registrado";
  if (tpEvento == "110110") return "Carta de Correcao registrada";
  return "Evento registrado";
}

}  // namespace

// Answers a voiding request. Message checks and the state code come first, then signature and
// business rules, then overlap with earlier voidings; only a 102 registers the range and gets a
// protocol.
TAuthorityServices::TReplyDoc TAuthorityServices::Inutilizacao(const TSoapMessage& msg) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  xmlNode* inf = ElementoDe(raiz, "infInut");
  const std::string cnpj = TextoDe(inf, "CNPJ"), cpf = TextoDe(inf, "CPF");
  const int modelo = Inteiro(inf, "mod"), serie = Inteiro(inf, "serie");
  const int inicio = Inteiro(inf, "nNFIni"), fim = Inteiro(inf, "nNFFin");
  const int ano = Inteiro(inf, "ano");
  // A non-zero code from ChecarMensagem means the message was refused, and that code becomes the
  // reply.
  int cStat = ChecarMensagem(msg, "inutNFe", "inutNFe_v4.00.xsd");
  if (cStat != 0) {
    // the message itself was refused
  } else if (TextoDe(inf, "cUF") != std::to_string(options_.cUF)) {
    cStat = 226;
  } else {
    cStat = 102;
    // Checks run in this order and the first failure wins: signature, the document's CNPJ/CPF
    // rules (207 and 401 are this service's codes), signer matching the document (213), voiding
    // rules, then earlier voidings.
    const TSignatureCheck assinatura = VerificarAssinatura(msg.doc.get(), raiz, "infInut", caFile_);
    const TRegrasDaAutoridade regras = Regras();
    if (assinatura.cStat != 0) {
      cStat = assinatura.cStat;
    } else if (const int regra = regras.Documento(cnpj, cpf, 207, 401)) {
      cStat = regra;
    } else if (!AssinadoPor(assinatura, cnpj, cpf)) {
      cStat = 213;
    } else if (const int regra = regras.Inutilizacao(inf)) {
      cStat = regra;
    } else {
      // Only voidings with the same CNPJ, model and series count. An identical range gives 563 and
      // ends the search. An overlap gives 256 but the loop goes on, so a later identical range
      // still turns it into 563. With 10-20 registered, 10-20 gives 563, and 15-30 gives 256 since
      // 15 <= 20 and 30 >= 10.
      for (const auto& i : state_.Inutilizacoes()) {
        if (i.cnpj != cnpj || i.modelo != modelo || i.serie != serie) continue;
        if (i.inicio == inicio && i.fim == fim) {
          cStat = 563;
          break;
        }
        if (inicio <= i.fim && fim >= i.inicio) cStat = 256;
      }
      // Only when no voiding conflicts: a registered note numbered inside the range refuses the
      // request with 241.
      if (cStat == 102 && state_.NotaNaFaixa(cnpj, modelo, serie, inicio, fim)) cStat = 241;
    }
  }
  TInutilizacaoRegistrada r{cnpj, modelo, serie, ano, inicio, fim, "", DataHora()};
  if (cStat == 102) {
    // An empty protocol means none could be issued; the reply becomes 999 and nothing is
    // registered.
    r.nProt = state_.NovoProtocolo(options_.cUF);
    if (r.nProt.empty())
      cStat = 999;
    else
      state_.RegistrarInutilizacao(r);
  }
  // The Id attribute is present only when a protocol was issued.
  std::string x = "<retInutNFe versao=\"4.00\" xmlns=\"" + std::string(kNfeNs) + "\"><infInut" +
                  (r.nProt.empty() ? std::string() : " Id=\"ID" + r.nProt + "\"") + ">" +
                  Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                  Tag("xMotivo", Motivo(cStat)) + Tag("cUF", std::to_string(options_.cUF));
  // The range is echoed back only on success; the year is padded to two digits, so 5 becomes "05".
  if (cStat == 102)
    x += Tag("ano", InteiroComZeros(ano, 2)) + Tag("CNPJ", cnpj) +
         Tag("mod", std::to_string(modelo)) + Tag("serie", std::to_string(serie)) +
         Tag("nNFIni", std::to_string(inicio)) + Tag("nNFFin", std::to_string(fim));
  x += Tag("dhRecbto", r.dhRecbto);
  if (!r.nProt.empty()) x += Tag("nProt", r.nProt);
  x += "</infInut></retInutNFe>";
  return {std::to_string(cStat), x};
}

// Builds one retEvento for RecepcaoEvento. Without a protocol, it carries only the result and
// omits Id, tpEvento, xEvento, nSeqEvento and nProt.
std::string TAuthorityServices::EventoRetorno(xmlNode* infEvento, int cStat,
                                              const std::string& xMotivo, const std::string& nProt,
                                              const std::string& dhReg) {
  const std::string tpEvento = TextoDe(infEvento, "tpEvento");
  std::string x = "<retEvento versao=\"1.00\"><infEvento" +
                  (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") + ">" +
                  Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("verAplic", options_.verAplic) + Tag("cOrgao", std::to_string(options_.cUF)) +
                  Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo);
  const std::string chave = TextoDe(infEvento, "chNFe");
  // The key is echoed only when it has the full 44 characters.
  if (chave.size() == 44) x += Tag("chNFe", chave);
  if (!nProt.empty())
    x += Tag("tpEvento", tpEvento) + Tag("xEvento", NomeDoEvento(tpEvento)) +
         Tag("nSeqEvento", TextoDe(infEvento, "nSeqEvento"));
  x += Tag("dhRegEvento", dhReg);
  if (!nProt.empty()) x += Tag("nProt", nProt);
  return x + "</infEvento></retEvento>";
}

// Answers an event batch. The batch is validated once, then each evento is checked and answered on
// its own. The batch reply is 128 even when every event was refused.
TAuthorityServices::TReplyDoc TAuthorityServices::RecepcaoEvento(const TSoapMessage& msg) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const auto eventos = FilhosDe(raiz, "evento");
  const std::string idLote = TextoDe(raiz, "idLote");
  auto cabecalho = [&](int cStat) {
    return "<retEnvEvento versao=\"1.00\" xmlns=\"" + std::string(kNfeNs) + "\">" +
           Tag("idLote", EhSoDigitos(idLote) && !idLote.empty() ? idLote : "0") +
           Tag("tpAmb", std::to_string(options_.tpAmb)) + Tag("verAplic", options_.verAplic) +
           Tag("cOrgao", std::to_string(options_.cUF)) + Tag("cStat", std::to_string(cStat)) +
           Tag("xMotivo", Motivo(cStat));
  };
  // The batch schema follows the first event's type; an empty batch gets "" and so the generic
  // schema.
  const std::string tpLote = eventos.empty() ? "" : TextoDe(eventos.front(), "tpEvento");
  // The environment is checked event by event.
  if (ChecarMensagem(msg, "envEvento", EsquemaDoEvento(tpLote), false) != 0)
    return {"215", cabecalho(215) + "</retEnvEvento>"};

  // The events as sent, in document order, so a registered event keeps its signed bytes; index i
  // of this list is paired with eventos[i].
  const std::vector<std::string> brutos = ElementosBrutos(msg.message, "evento");
  std::string retornos;
  for (size_t i = 0; i < eventos.size(); ++i) {
    xmlNode* inf = ElementoDe(eventos[i], "infEvento");
    const std::string id = AtributoDe(inf, "Id");
    const std::string chave = TextoDe(inf, "chNFe");
    const std::string tpEvento = TextoDe(inf, "tpEvento");
    const std::string cnpjAutor = TextoDe(inf, "CNPJ"), cpfAutor = TextoDe(inf, "CPF");
    // A CPF author is prefixed with "000", turning 11 digits into the 14 of a CNPJ. It can then be
    // compared with the note's cnpjEmitente and used as the distribution key.
    const std::string autor = cnpjAutor.empty() ? "000" + cpfAutor : cnpjAutor;
    xmlNode* det = ElementoDe(inf, "detEvento");
    const bool cancelamento = tpEvento == "110111" || tpEvento == "110112";
    const TNotaRegistrada* nota = state_.Nota(chave);
    const TRegrasDaAutoridade regras = Regras();
    int cStat = 0;
    // Checks run in this order and the first failure wins. An event that is not a cancellation
    // stops at 135 when the note is known and 136 when it is not.
    if (TextoDe(inf, "tpAmb") != std::to_string(options_.tpAmb)) {
      cStat = 252;
    } else if (TextoDe(inf, "cOrgao") != std::to_string(options_.cUF)) {
      cStat = 250;
    } else if (const TSignatureCheck a =
                   VerificarAssinatura(msg.doc.get(), eventos[i], "infEvento", caFile_);
               a.cStat != 0) {
      cStat = a.cStat;
    } else if (const int regra = regras.Documento(cnpjAutor, cpfAutor, 489, 490)) {
      cStat = regra;
    } else if (!AssinadoPor(a, cnpjAutor, cpfAutor)) {
      cStat = 213;
    } else if (const int regra = regras.Evento(inf)) {
      cStat = regra;
    } else if (state_.Eventos().count(id)) {
      cStat = 573;
    } else if (DigitoDaChaveAutoridade(chave.substr(0, 43)) != chave[43] - '0') {
      cStat = 236;
    } else if (const int regra = nota ? regras.EventoDaNota(inf, nota->dhEmi) : 0) {
      cStat = regra;
    } else if (!cancelamento) {
      cStat = nota ? 135 : 136;
    } else if (!nota) {
      cStat = 494;
    } else if (state_.Cancelamento(chave)) {
      cStat = 218;
    } else if (nota->cStat != 100) {
      cStat = 580;
    } else if (nota->cnpjEmitente != autor) {
      cStat = 574;
    } else if (TextoDe(det, "nProt") != nota->nProt) {
      cStat = 222;
    } else if (tpEvento == "110112" && !state_.Nota(TextoDe(det, "chNFeRef"))) {
      cStat = 494;
    } else {
      // The time difference is in days: 0.01 day is 0.01 × 24 × 60 = 14.4 minutes. Past
      // cancelDeadlineMinutes, the cancellation is still registered, but with 155 instead of 135.
      const double minutos = (Agora() - nota->autorizadaEm) * 24 * 60;
      cStat = minutos > options_.cancelDeadlineMinutes ? 155 : 135;
    }
    const std::string dhReg = DataHora();
    // The table keeps a placeholder for the receipt that this answer lacks.
    std::string xMotivo = Motivo(cStat);
    // Cutting at " [nRec" keeps the text before the placeholder; a text without it is kept whole,
    // since find then gives npos.
    if (cStat == 218) xMotivo = Trim(xMotivo.substr(0, xMotivo.find(" [nRec")));
    // 135, 136 and 155 are the codes that register an event and take a protocol.
    const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
    const std::string nProt = registrado ? state_.NovoProtocolo(options_.cUF) : "";
    if (registrado && nProt.empty()) {
      cStat = 999;
      xMotivo = Motivo(999);
    }
    // Refused events, and those left without a protocol, are answered but not stored or
    // distributed.
    if (nProt.empty()) {
      retornos += EventoRetorno(inf, cStat, xMotivo, "", dhReg);
      continue;
    }
    TEventoRegistrado e;
    e.id = id;
    e.chave = chave;
    e.tpEvento = tpEvento;
    e.cStat = cStat;
    e.nProt = nProt;
    e.dhRegEvento = dhReg;
    e.cnpj = autor;
    const std::string ret = EventoRetorno(inf, cStat, xMotivo, e.nProt, dhReg);
    // The stored procEventoNFe wraps the event as sent, followed by this reply. When the raw list
    // is shorter, the serialised element is used instead.
    e.procEventoNFe = "<procEventoNFe versao=\"1.00\" xmlns=\"" + std::string(kNfeNs) + "\">" +
                      (i < brutos.size() ? brutos[i] : XmlDoElemento(eventos[i])) + ret +
                      "</procEventoNFe>";
    state_.RegistrarEvento(e);
    // The stored event is distributed under its author's key, the padded CPF or the CNPJ.
    state_.Distribuir("procEventoNFe_v1.00", e.procEventoNFe, {autor});
    retornos += ret;
  }
  return {"128", cabecalho(128) + retornos + "</retEnvEvento>"};
}

}  // namespace nfe::authority

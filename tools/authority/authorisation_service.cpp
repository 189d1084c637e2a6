// Authorisation (synchronous and asynchronous), the receipt query and the
// protocol query.
#include <cstring>

#include "platform/text.h"
#include "platform/xml_text.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/nfce_qr_code.h"
#include "tools/authority/signature_check.h"

namespace nfe::authority {

namespace {

// Builds only the opening tag, with the version and the kNfeNs default namespace. Each caller
// appends the children and the closing tag.
std::string Abrir(const std::string& raiz, const std::string& versao) {
  return "<" + raiz + " versao=\"" + versao + "\" xmlns=\"" + std::string(kNfeNs) + "\">";
}

}  // namespace

// Rejections pass no protocol or digest, so their infProt has no Id, nProt or digVal. An
// authorisation gets Id "ID" followed by the protocol number. An empty dhRecbto takes the current
// time.
std::string TAuthorityServices::ProtNFe(const std::string& chave, int cStat,
                                        const std::string& xMotivo, const std::string& nProt,
                                        const std::string& digVal, const std::string& dhRecbto) {
  std::string x = "<protNFe versao=\"4.00\"><infProt" +
                  (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") + ">" +
                  Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("verAplic", options_.verAplic) + Tag("chNFe", chave) +
                  Tag("dhRecbto", dhRecbto.empty() ? DataHora() : dhRecbto);
  if (!nProt.empty()) x += Tag("nProt", nProt);
  if (!digVal.empty()) x += Tag("digVal", digVal);
  x += Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo) + "</infProt></protNFe>";
  return x;
}

// The checks the authority makes on one invoice, in its order; the first
// that fails is the answer. A valid one is stored with its protocol.
std::string TAuthorityServices::ProcessarNFe(xmlDoc* doc, xmlNode* nfe, const std::string& lote,
                                             TFaultKind fault, bool& autorizada) {
  // Cleared first so every early rejection leaves it false.
  autorizada = false;
  xmlNode* inf = FilhoDe(nfe, "infNFe");
  const std::string id = AtributoDe(inf, "Id");
  // A 47-character Id loses its first three characters, leaving 44. Any other length keeps only
  // its digits, which the length and check-digit test below then judges.
  const std::string chave = id.size() == 47 ? id.substr(3) : SoDigitos(id);
  // Each rejection is a protNFe without a protocol. Its text is Motivo(cStat) unless one is given.
  auto rejeitar = [&](int cStat, const std::string& texto = "") {
    return ProtNFe(chave, cStat, texto.empty() ? Motivo(cStat) : texto);
  };
  xmlNode* ide = FilhoDe(inf, "ide");
  xmlNode* emit = FilhoDe(inf, "emit");
  xmlNode* dest = FilhoDe(inf, "dest");
  const int modelo = static_cast<int>(StrToIntDef(TextoDe(ide, "mod"), 0));
  const int serie = static_cast<int>(StrToIntDef(TextoDe(ide, "serie"), 0));
  const int numero = static_cast<int>(StrToIntDef(TextoDe(ide, "nNF"), 0));
  const std::string cnpj = TextoDe(FilhoDe(emit, "CNPJ"), "CNPJ");
  const std::string cpf = TextoDe(FilhoDe(emit, "CPF"), "CPF");
  // A CPF issuer gets "000" in front, so its 11 digits fill the 14 places a CNPJ takes in the key
  // and the stored records.
  const std::string emitente = cnpj.empty() ? "000" + cpf : cnpj;

  if (TextoDe(ide, "tpAmb") != std::to_string(options_.tpAmb)) return rejeitar(252);
  if (TextoDe(ide, "cUF") != std::to_string(options_.cUF)) return rejeitar(226);
  // The key must be 44 digits, and its last digit must equal DigitoDaChaveAutoridade of the first
  // 43.
  if (chave.size() != 44 || !EhSoDigitos(chave) ||
      DigitoDaChaveAutoridade(chave.substr(0, 43)) != chave[43] - '0')
    return rejeitar(236);
  const std::string dhEmi = TextoDe(ide, "dhEmi");
  // Takes characters 2–3 and 5–6 of dhEmi: from text shaped YYYY-MM… this gives YYMM. A shorter
  // text leaves it empty, and the key comparison then fails.
  const std::string aamm = dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : "";
  // Rebuilds the key from the invoice fields. With a one-character tpEmis the widths
  // 2+4+14+2+3+9+1+8 make 43, the key without its check digit. Numbers pass through int, so a
  // series "001" becomes 1 and is padded back to "001".
  const std::string esperada = CompletarAEsquerda(TextoDe(ide, "cUF"), 2, '0') + aamm + emitente +
                               CompletarAEsquerda(std::to_string(modelo), 2, '0') +
                               CompletarAEsquerda(std::to_string(serie), 3, '0') +
                               CompletarAEsquerda(std::to_string(numero), 9, '0') +
                               TextoDe(ide, "tpEmis") +
                               CompletarAEsquerda(TextoDe(ide, "cNF"), 8, '0');
  if (chave.substr(0, 43) != esperada) return rejeitar(502);

  const TSignatureCheck assinatura = VerificarAssinatura(doc, nfe, "infNFe", caFile_);
  // A nonzero status from the signature check is the rejection code itself.
  if (assinatura.cStat != 0) return rejeitar(assinatura.cStat);
  // The issuer's own document first: a wrong one is answered as such, not
  // as another signer's.
  const TRegrasDaAutoridade regras = Regras();
  if (const int regra = regras.Documento(cnpj, cpf, 207, 401)) return rejeitar(regra);
  if (!AssinadoPor(assinatura, cnpj, cpf)) return rejeitar(213);
  // The authority's rules on the invoice's content come only after the document and signer checks.
  if (const int regra = regras.NFe(inf)) return rejeitar(regra);

  // Only model 65 has its QR code checked.
  if (modelo == 65) {
    const std::string qr = Trim(TextoDe(FilhoDe(FilhoDe(nfe, "infNFeSupl"), "qrCode"), "qrCode"));
    TQrCodeEsperado esperado{
        chave, options_.cUF, options_.tpAmb, assinatura.digest, options_.qrCodeUrl, "", ""};
    // Each configured CSC is tried in turn. Any result other than 462 replaces the current one,
    // and 0 ends the loop. The answer is 0 if any CSC fits, otherwise the last non-462 result. It
    // stays 462 only when every CSC gives 462 or none is configured.
    int resultado = 462;
    for (const TCsc& c : cscs_) {
      esperado.csc = c.codigo;
      esperado.idCsc = std::to_string(c.id);
      const int r = VerificarQrCode(qr, esperado);
      if (r == 0 || r != 462) resultado = r;
      if (r == 0) break;
    }
    if (resultado != 0) return rejeitar(resultado);
  }

  // Number checks come in this order: a voided number, then the same key already registered, then
  // the same issuer, model, series and number under another key.
  if (state_.InutilizacaoDe(emitente, modelo, serie, numero)) return rejeitar(206);
  if (const TNotaRegistrada* existente = state_.Nota(chave))
    return rejeitar(204, "Rejeição: Duplicidade de NF-e [nProt:" + existente->nProt +
                             "][dhAut:" + existente->dhRecbto + "]");
  if (const std::string k = state_.ChaveDoNumero(emitente, modelo, serie, numero); !k.empty()) {
    // Dereferenced without a check: a key from ChaveDoNumero is taken to be one Nota knows.
    const TNotaRegistrada& n = *state_.Nota(k);
    return rejeitar(539, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:" +
                             k + "][nProt:" + n.nProt + "][dhAut:" + n.dhRecbto + "]");
  }

  // A protocol is taken only after every check passes. An empty one rejects with 999, and nothing
  // is stored.
  const std::string nProt = state_.NovoProtocolo(options_.cUF);
  if (nProt.empty()) return rejeitar(999);
  int cStat = 100;
  // These fault kinds replace 100 with another status. The invoice is still registered with a
  // protocol and autorizada is still set, but only status 100 is distributed.
  if (fault == TFaultKind::Denied110) cStat = 110;
  if (fault == TFaultKind::Denied301) cStat = 301;
  if (fault == TFaultKind::Denied302) cStat = 302;
  TNotaRegistrada nota;
  nota.chave = chave;
  nota.cnpjEmitente = emitente;
  nota.cnpjDestinatario = TextoDe(FilhoDe(dest, "CNPJ"), "CNPJ");
  nota.modelo = modelo;
  nota.serie = serie;
  nota.numero = numero;
  nota.cStat = cStat;
  nota.nProt = nProt;
  nota.digVal = assinatura.digest;
  nota.dhRecbto = DataHora();
  nota.autorizadaEm = Agora();
  nota.dhEmi = dhEmi;
  nota.protNFe = ProtNFe(chave, cStat, Motivo(cStat), nota.nProt, nota.digVal, nota.dhRecbto);
  // The invoice as it was sent, byte for byte, for the protocol query and the
  // distribution.
  for (const std::string& bruto : ElementosBrutos(lote, "NFe"))
    if (bruto.find(id) != std::string::npos) nota.nfe = bruto;
  state_.RegistrarNota(nota);
  if (cStat == 100) {
    std::vector<std::string> interessados = {emitente};
    // The recipient is added only when it has a CNPJ, so a CPF recipient receives nothing.
    if (!nota.cnpjDestinatario.empty()) interessados.push_back(nota.cnpjDestinatario);
    state_.Distribuir("procNFe_v4.00", "", interessados, chave);
  }
  autorizada = true;
  return nota.protNFe;
}

TAuthorityServices::TReplyDoc TAuthorityServices::Autorizacao(const TSoapMessage& msg,
                                                              TFaultKind fault) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  // The header is left unclosed; each reply appends its own body and closing tag.
  auto cabecalho = [&](int cStat) {
    return Abrir("retEnviNFe", "4.00") + Tag("tpAmb", std::to_string(options_.tpAmb)) +
           Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
           Tag("xMotivo", Motivo(cStat)) + Tag("cUF", std::to_string(options_.cUF)) +
           Tag("dhRecbto", DataHora());
  };
  // The environment is checked invoice by invoice.
  if (ChecarMensagem(msg, "enviNFe", "enviNFe_v4.00.xsd", false, 225) != 0)
    return {"225", cabecalho(225) + "</retEnviNFe>"};

  const auto notas = FilhosDe(raiz, "NFe");
  // Synchronous only when indSinc is "1" and the Async103 fault is not set.
  const bool sincrono = TextoDe(raiz, "indSinc") == "1" && fault != TFaultKind::Async103;
  // A receipt is used unless the call is synchronous with exactly one invoice. A synchronous batch
  // of two, or of none, is answered with 103 like an asynchronous one.
  const bool comRecibo = !sincrono || notas.size() != 1;
  // The receipt first: a batch the authority cannot give one to is not
  // processed at all.
  const std::string nRec = comRecibo ? state_.NovoRecibo(options_.cUF) : "";
  if (comRecibo && nRec.empty()) return {"999", cabecalho(999) + "</retEnviNFe>"};
  std::vector<std::string> protocolos;
  // Every invoice is processed even when others in the batch are rejected. Each one yields exactly
  // one protNFe, in batch order.
  for (xmlNode* nfe : notas) {
    bool autorizada = false;
    // The raw text of the batch, to keep each invoice as sent.
    protocolos.push_back(ProcessarNFe(msg.doc.get(), nfe, msg.message, fault, autorizada));
  }

  TReplyDoc r;
  // With AuthorisedReplyLost the invoices are still stored and the reply built, but the connection
  // is marked to drop.
  r.dropConnection = fault == TFaultKind::AuthorisedReplyLost;
  if (!comRecibo) {
    r.cStat = "104";
    // Reached only with exactly one invoice, so front() is its protocol.
    r.xml = cabecalho(104) + protocolos.front() + "</retEnviNFe>";
  } else {
    TReciboPendente recibo;
    recibo.nRec = nRec;
    // This many queries answer 105 before the protocols are released.
    recibo.consultasPendentes = options_.pendingQueries;
    recibo.protocolos = protocolos;
    recibo.cUF = options_.cUF;
    state_.RegistrarRecibo(recibo);
    r.cStat = "103";
    r.xml = cabecalho(103) + "<infRec>" + Tag("nRec", recibo.nRec) +
            Tag("tMed", std::to_string(options_.tMed)) + "</infRec></retEnviNFe>";
  }
  return r;
}

TAuthorityServices::TReplyDoc TAuthorityServices::RetAutorizacao(const TSoapMessage& msg) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const std::string nRec = TextoDe(raiz, "nRec");
  std::string protocolos;
  int cStat = ChecarMensagem(msg, "consReciNFe", "consReciNFe_v4.00.xsd");
  if (cStat == 0) {
    cStat = 104;
    // An unknown receipt answers 106.
    TReciboPendente* recibo = state_.Recibo(nRec);
    if (!recibo) {
      cStat = 106;
    } else if (recibo->consultasPendentes > 0) {
      // A decremented copy is registered in place of the stored one. With pendingQueries 2, the
      // first two queries answer 105 and the third answers 104 with every stored protocol.
      TReciboPendente menos = *recibo;
      --menos.consultasPendentes;
      state_.RegistrarRecibo(menos);
      cStat = 105;
    } else {
      for (const std::string& p : recibo->protocolos) protocolos += p;
    }
  }
  std::string x =
      Abrir("retConsReciNFe", "4.00") + Tag("tpAmb", std::to_string(options_.tpAmb)) +
      Tag("verAplic", options_.verAplic) +
      Tag("nRec", nRec.size() == 15 && EhSoDigitos(nRec) ? nRec : std::string(15, '0')) +
      Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Motivo(cStat)) +
      Tag("cUF", std::to_string(options_.cUF)) + Tag("dhRecbto", DataHora());
  // Protocols are appended only on 104; every other status sends an empty body.
  x += protocolos + "</retConsReciNFe>";
  return {std::to_string(cStat), x};
}

TAuthorityServices::TReplyDoc TAuthorityServices::ConsultaProtocolo(const TSoapMessage& msg) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const std::string chave = TextoDe(raiz, "chNFe");
  std::string anexos;
  int cStat = ChecarMensagem(msg, "consSitNFe", "consSitNFe_v4.00.xsd");
  const TNotaRegistrada* nota = state_.Nota(chave);
  // Checks run in this order: the message itself, the key's check digit, the state code in its
  // first two digits, then registration.
  if (cStat != 0) {
    // the message itself was refused
  } else if (DigitoDaChaveAutoridade(chave.substr(0, 43)) != chave[43] - '0') {
    cStat = 236;
  } else if (chave.substr(0, 2) != std::to_string(options_.cUF)) {
    cStat = 226;
  } else if (!nota) {
    cStat = 217;
  } else {
    // Starts from the stored status and protNFe; a registered cancellation then overrides the
    // status.
    cStat = nota->cStat;
    anexos = nota->protNFe;
    if (const TEventoRegistrado* canc = state_.Cancelamento(chave)) {
      // A cancellation in time reads 101, one out of time 155; one by
      // substitution reads as the event itself.
      cStat = canc->tpEvento == "110112" ? 135 : canc->cStat == 155 ? 155 : 101;
    }
    // Every event recorded for the key is appended after the protNFe.
    for (const TEventoRegistrado* e : state_.EventosDaChave(chave)) anexos += e->procEventoNFe;
  }
  std::string x = Abrir("retConsSitNFe", "4.00") + Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                  Tag("xMotivo", Motivo(cStat)) + Tag("cUF", std::to_string(options_.cUF)) +
                  Tag("dhRecbto", DataHora());
  // The key is echoed only when it is 44 digits.
  if (chave.size() == 44 && EhSoDigitos(chave)) x += Tag("chNFe", chave);
  x += anexos + "</retConsSitNFe>";
  return {std::to_string(cStat), x};
}

}  // namespace nfe::authority

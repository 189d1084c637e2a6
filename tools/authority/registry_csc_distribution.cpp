// The taxpayer registry query, the NFC-e token (CSC) administration and the
// distribution of documents.
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "model/fiscal_text.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "tools/authority/authority_services.h"

namespace nfe::authority {

namespace {

// Escapes a value before it is placed between tags: the taxpayer name, echoed request identifiers
// and reason texts.
std::string Escapar(const std::string& s) { return ConverterEntidadesXml(s, false); }

// Texts of the token administration, which the status table lacks.
std::string MotivoCsc(int cStat) {
  switch (cStat) {
    case 150:
      return "Consulta de CSC realizada com sucesso";
    case 151:
      return "Novo CSC gerado com sucesso";
    case 152:
      return "CSC revogado com sucesso";
    case 153:
      return "Consulta realizada: nenhum CSC ativo";
    default:
      return MotivoDoStatus(cStat);
  }
}

}  // namespace

// Each check runs only while cStat is still 0, so the first refusal decides the code, and the
// reply is built the same way for every code.
TAuthorityServices::TReplyDoc TAuthorityServices::ConsultaCadastro(const TSoapMessage& msg) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const std::string uf = TextoDe(raiz, "UF");
  const std::string ie = TextoDe(raiz, "IE"), cnpj = TextoDe(raiz, "CNPJ"),
                    cpf = TextoDe(raiz, "CPF");
  std::string cadastros;
  int cStat = ChecarMensagem(msg, "ConsCad", "consCad_v2.00.xsd", false);
  if (cStat == 0) cStat = Regras().Documento(cnpj, cpf, 258, 263);
  if (cStat == 0) {
    int achados = 0;
    // An entry needs the requested UF, while IE and CNPJ filter only when given. A request
    // carrying a CPF matches no entry.
    for (const auto& t : options_.taxpayers) {
      if (t.uf != uf || (!ie.empty() && t.ie != ie) || (!cnpj.empty() && t.cnpj != cnpj) ||
          !cpf.empty())
        continue;
      ++achados;
      cadastros += "<infCad>" + Tag("IE", t.ie) + Tag("CNPJ", t.cnpj) + Tag("UF", t.uf) +
                   Tag("cSit", "1") + Tag("indCredNFe", "1") + Tag("indCredCTe", "4") +
                   Tag("xNome", Escapar(t.xNome)) + "</infCad>";
    }
    // Zero matches give 259, one gives 111, and two or more give 112.
    cStat = achados == 0 ? 259 : achados == 1 ? 111 : 112;
    // A UF other than the service's own state overrides any count with 289 and drops every infCad
    // already collected.
    if (SiglaUFDoCodigo(options_.cUF) != uf) cStat = 289;
    if (cStat == 289) cadastros.clear();
  }
  std::string x = "<retConsCad versao=\"2.00\" xmlns=\"" + std::string(kNfeNs) + "\"><infCons>" +
                  Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                  Tag("xMotivo", Motivo(cStat)) +
                  Tag("UF", uf.size() == 2 ? uf : SiglaUFDoCodigo(options_.cUF));
  // Exactly one identifier is echoed, IE first, then CPF, then CNPJ. With none given, the CNPJ tag
  // holds fourteen zeros.
  if (!ie.empty())
    x += Tag("IE", Escapar(ie));
  else if (!cpf.empty())
    x += Tag("CPF", Escapar(cpf));
  else
    x += Tag("CNPJ", Escapar(cnpj.empty() ? std::string(14, '0') : cnpj));
  x += Tag("dhCons", DataHora()) + Tag("cUF", std::to_string(options_.cUF)) + cadastros +
       "</infCons></retConsCad>";
  return {std::to_string(cStat), x};
}

// Lists, creates or revokes the in-memory tokens in cscs_ for indOp 1, 2 or 3, and echoes the
// affected tokens as dadosCsc entries.
TAuthorityServices::TReplyDoc TAuthorityServices::AdministracaoCsc(const TSoapMessage& msg,
                                                                   const std::string& clientCnpj) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const std::string indOp = TextoDe(raiz, "indOp");
  const std::string raizCnpj = TextoDe(raiz, "raizCNPJ");
  int cStat = 0;
  std::vector<TCsc> devolvidos;
  // There is no published schema for this message: the fields are checked
  // one by one.
  if (msg.root != "admCscNFCe" || msg.rootNs != kNfeNs || AtributoDe(raiz, "versao") != "1.00" ||
      (indOp != "1" && indOp != "2" && indOp != "3") || raizCnpj.size() != 8 ||
      !EhSoDigitos(raizCnpj)) {
    cStat = 215;
  } else if (TextoDe(raiz, "tpAmb") != std::to_string(options_.tpAmb)) {
    cStat = 252;
  } else if (raizCnpj != clientCnpj.substr(0, 8)) {
    // Only the first 8 digits of the client certificate's CNPJ are compared.
    cStat = 593;
  } else if (indOp == "1") {
    devolvidos = cscs_;
    // Returns all tokens; with none held the code is 153 instead of 150.
    cStat = cscs_.empty() ? 153 : 150;
  } else if (indOp == "2") {
    int id = 0;
    // The new id is one above the highest held. Ids 1 and 4 give 5, and an empty list gives 1.
    for (const TCsc& c : cscs_) id = std::max(id, c.id);
    unsigned char bytes[16];
    // A failed random draw throws. Otherwise the code is the 16 bytes as hex, which is 32
    // characters.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("RAND_bytes falhou");
    cscs_.push_back(
        {id + 1, BytesParaHex(std::string(reinterpret_cast<char*>(bytes), sizeof bytes))});
    devolvidos.push_back(cscs_.back());
    cStat = 151;
  } else {
    const std::string idCsc = TextoDe(raiz, "idCsc");
    const std::string codigo = TextoDe(raiz, "codigoCsc");
    cStat = 462;
    for (auto it = cscs_.begin(); it != cscs_.end(); ++it) {
      // Both must match: the id, compared as a number so that 000002 matches 2, and the exact
      // code.
      if (StrToIntDef(idCsc, -1) != it->id || it->codigo != codigo) continue;
      devolvidos.push_back(*it);
      // erase invalidates it, so the loop breaks at once. With no match the code stays 462.
      cscs_.erase(it);
      cStat = 152;
      break;
    }
  }
  std::string x = "<retAdmCscNFCe versao=\"1.00\" xmlns=\"" + std::string(kNfeNs) + "\">" +
                  Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("indOp", indOp.size() == 1 ? indOp : "1") +
                  Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Escapar(MotivoCsc(cStat)));
  for (const TCsc& c : devolvidos)
    x += "<dadosCsc>" + Tag("idCsc", InteiroComZeros(c.id, 6)) + Tag("codigoCsc", c.codigo) +
         "</dadosCsc>";
  x += "</retAdmCscNFCe>";
  return {std::to_string(cStat), x};
}

// Hands out the documents of the CNPJ or CPF in the request, once the message, the document rule
// and the first-8-digit check pass.
TAuthorityServices::TReplyDoc TAuthorityServices::Distribuicao(const TSoapMessage& msg,
                                                               const std::string& clientCnpj) {
  xmlNode* raiz = xmlDocGetRootElement(msg.doc.get());
  const std::string cnpj = TextoDe(raiz, "CNPJ");
  const std::string cpf = TextoDe(raiz, "CPF");
  // A CPF is prefixed with 000, so its 11 digits give a 14-character key like a CNPJ.
  const std::string interessado = cnpj.empty() ? "000" + cpf : cnpj;
  const std::vector<const TDocumentoDistribuido*> seus = state_.DocumentosDe(interessado);
  const int64_t maxNsu = seus.empty() ? 0 : seus.back()->nsu;
  int64_t ultNsu = 0;
  std::string docs;
  int cStat = ChecarMensagem(msg, "distDFeInt", "distDFeInt_v1.01.xsd");
  if (cStat != 0) {
    // the message itself was refused
  } else if (const int regra = Regras().Documento(cnpj, cpf, 489, 490)) {
    cStat = regra;
  } else if (interessado.substr(0, 8) != clientCnpj.substr(0, 8)) {
    cStat = 593;
  } else {
    const std::string nsu = TextoDe(raiz, "NSU");
    const std::string chave = TextoDe(raiz, "chNFe");
    // consNSU asks for one NSU and consChNFe for the processed invoice of one key. Neither present
    // means every document after ultNSU.
    const bool porNsu = ElementoDe(raiz, "consNSU") != nullptr;
    const bool porChave = ElementoDe(raiz, "consChNFe") != nullptr;
    const int64_t desde = StrToIntDef(TextoDe(raiz, "ultNSU"), 0);
    int quantos = 0;
    // An NSU above maxNsu gives 589 and an empty batch.
    if (porNsu && StrToIntDef(nsu, 0) > maxNsu) cStat = 589;
    for (const TDocumentoDistribuido* d : seus) {
      // At most 50 documents are sent, and ultNsu then holds the 50th one's NSU.
      if (cStat == 589 || quantos == 50) break;
      // By key, a procNFe document matches on its stored key or on an Id attribute of "NFe" plus
      // the key inside its XML.
      const bool quer = porNsu ? d->nsu == StrToIntDef(nsu, 0)
                        : porChave
                            ? d->schema.rfind("procNFe", 0) == 0 &&
                                  (d->chave == chave ||
                                   d->xml.find("Id=\"NFe" + chave + "\"") != std::string::npos)
                            : d->nsu > desde;
      if (!quer) continue;
      // Each document's XML is compressed with gzip and then encoded in Base64, and its NSU is
      // written fifteen digits wide.
      docs += "<docZip NSU=\"" + InteiroComZeros(d->nsu, 15) + "\" schema=\"" + d->schema + "\">" +
              CodificarBase64(CompactarGZip(state_.XmlDoDocumento(*d))) + "</docZip>";
      ultNsu = d->nsu;
      ++quantos;
    }
    // Gives 138 when anything was sent and 137 when nothing was, unless 589 already stands.
    if (cStat != 589) cStat = quantos ? 138 : 137;
    // With nothing after ultNSU, ultNsu becomes the larger of the requested value and maxNsu. For
    // example, asking for 9 with maxNsu 5 gives 9.
    if (!porNsu && !porChave && quantos == 0) ultNsu = std::max(desde, maxNsu);
  }
  std::string x = "<retDistDFeInt versao=\"1.01\" xmlns=\"" + std::string(kNfeNs) + "\">" +
                  Tag("tpAmb", std::to_string(options_.tpAmb)) +
                  Tag("verAplic", options_.verAplic) + Tag("cStat", std::to_string(cStat)) +
                  Tag("xMotivo", Motivo(cStat)) + Tag("dhResp", DataHora()) +
                  Tag("ultNSU", InteiroComZeros(ultNsu, 15)) +
                  Tag("maxNSU", InteiroComZeros(maxNsu, 15));
  if (!docs.empty()) x += "<loteDistDFeInt>" + docs + "</loteDistDFeInt>";
  x += "</retDistDFeInt>";
  return {std::to_string(cStat), x};
}

}  // namespace nfe::authority

/*
 * Picks the protocol elements out of the authority's reply, turns one back into text for the
 * processed document, and builds the refusal messages recorded in place of an authorisation. Each
 * message names the key through DaChave, which yields nothing for an empty key, so the sentence
 * still reads whole without it.
 */
#include "client/protocolo_autorizacao.h"

namespace nfe {

namespace {

using X = TLeitorXml;

std::string DaChave(const std::string& chave) {
  return chave.empty() ? std::string() : " da NF-e " + chave;
}

}  // namespace

std::vector<const xmlNode*> ProtocolosDoRetorno(const xmlNode* pai, std::string_view nome) {
  std::vector<const xmlNode*> protocolos;
  for (const xmlNode* e : X::Elementos(pai)) {
    if (X::NomeLocal(e) != nome) continue;
    // The local name is tested first. Then either EhElemento accepts the element as it stands, or
    // an infProt child makes it count.
    if (X::EhElemento(e, nome) || X::Filho(e, "infProt")) protocolos.push_back(e);
  }
  return protocolos;
}

std::string TextoDoProtocolo(const xmlNode* prot) {
  // Elements of another namespace are rebuilt with only the versao attribute and the infProt
  // child, so anything else they hold is not carried over.
  if (X::Namespace(prot) == kNamespaceNFe) return X::Escrever(prot);
  const std::string nome(X::NomeLocal(prot));
  std::string s = "<" + nome;
  if (const std::string versao = X::Atributo(prot, "versao"); !versao.empty())
    s += " versao=\"" + X::EscaparAtributo(versao) + "\"";
  return s + ">" + X::Escrever(X::Filho(prot, "infProt")) + "</" + nome + ">";
}

bool StatusDeAutorizacao(int cStat) { return cStat == 100 || cStat == 150; }

std::string FaltaNoProtocolo(int cStat, const std::string& chave, const std::string& nProt,
                             TDateTime dhRecbto, const std::string& digVal) {
  std::string faltam;
  auto falta = [&](bool ausente, const char* campo) {
    // Missing fields are joined in check order, e.g. absent nProt and digVal give "nProt, digVal".
    if (ausente) faltam += (faltam.empty() ? "" : ", ") + std::string(campo);
  };
  falta(!StatusDeAutorizacao(cStat), "cStat");
  falta(chave.empty(), "chNFe");
  falta(nProt.empty(), "nProt");
  falta(dhRecbto == 0, "dhRecbto");
  falta(digVal.empty(), "digVal");
  if (faltam.empty()) return "";
  return "Autorização sem protocolo completo" + DaChave(chave) + " na resposta da SEFAZ (sem " +
         faltam + "): não registrada como autorizada.";
}

std::string AutorizacaoSemProtocolo(int cStat, const std::string& chave) {
  return "Resposta da SEFAZ " + std::to_string(cStat) + " sem o protocolo (protNFe)" +
         DaChave(chave) + ": não registrada como autorizada.";
}

std::string ProtocoloEmDobro(const std::string& chave) {
  return "Resposta da SEFAZ com mais de um protocolo (protNFe)" + DaChave(chave) +
         ": nenhum é tomado como autorização.";
}

}  // namespace nfe

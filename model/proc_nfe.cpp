#include "model/proc_nfe.h"

#include <libxml/tree.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "model/fiscal_text.h"
#include "model/leitor_xml.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

// The file's bytes as they are (a UTF-8 signature dropped), so that what is
// cut out of it keeps its encoding and entities.
std::string CarregarTexto(const std::string& arquivo) {
  std::string texto = LerArquivo(arquivo);
  if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
  return texto;
}

// Values from the object's own fields were decoded when read; they go back
// into the protocol as entities so it stays well-formed.
std::string Texto(std::string_view valor) { return ConverterEntidadesXml(valor, false); }

// The element has no attributes but those named (and no namespaced ones).
bool SoAtributos(const xmlNode* no, std::initializer_list<std::string_view> nomes) {
  for (const xmlAttr* a = no->properties; a; a = a->next) {
    if (a->ns) return false;
    const std::string_view nome = reinterpret_cast<const char*>(a->name);
    if (std::find(nomes.begin(), nomes.end(), nome) == nomes.end()) return false;
  }
  return true;
}

// infProt holds the fields the stored document's schema has there, in its
// order, each plain text, and nothing else.
bool InfProtDoEsquema(const xmlNode* inf) {
  using X = TLeitorXml;
  if (!inf || !SoAtributos(inf, {"Id"})) return false;
  static constexpr struct {
    const char* nome;
    bool opcional;
  } ordem[] = {{"tpAmb", false}, {"verAplic", false}, {"chNFe", false}, {"dhRecbto", false},
               {"nProt", true},  {"digVal", true},    {"cStat", false}, {"xMotivo", false},
               {"cMsg", true},   {"xMsg", true}};
  const std::vector<const xmlNode*> campos = X::Elementos(inf);
  size_t i = 0;
  for (const auto& c : ordem) {
    if (i < campos.size() && X::EhElemento(campos[i], c.nome)) {
      if (campos[i]->properties || !X::Elementos(campos[i]).empty()) return false;
      ++i;
    } else if (!c.opcional) {
      return false;
    }
  }
  // The message goes as the pair it is, or not at all.
  return i == campos.size() && !X::Filho(inf, "cMsg") == !X::Filho(inf, "xMsg");
}

// The protocol for the stored document, from the element read. One that
// holds only what the schema allows there (infProt, and the authority's
// signature) goes in as the authority wrote it, so its signature verifies
// in the stored document. Otherwise it is written again with only that: a
// conforming infProt and its signature as they came, or else infProt's
// fields in the schema's order, each the first of its name as the readers
// take it, and no signature (it would sign something else). Nothing of
// another namespace, nor an element without one, goes into the document.
std::string EscreverProtocolo(const xmlNode* prot, const std::string& versaoPadrao) {
  using X = TLeitorXml;
  const xmlNode* inf = X::Filho(prot, "infProt");
  const xmlNode* assinatura = X::Filho(prot, "Signature", kNamespaceAssinatura);
  const std::vector<const xmlNode*> filhos = X::Elementos(prot);
  const bool infDoEsquema = InfProtDoEsquema(inf);
  if (infDoEsquema && SoAtributos(prot, {"versao"}) && !X::Atributo(prot, "versao").empty() &&
      filhos.size() == (assinatura ? 2u : 1u) && filhos[0] == inf &&
      (!assinatura || filhos[1] == assinatura))
    return X::Escrever(prot);

  std::string versao = X::Atributo(prot, "versao");
  if (versao.empty()) versao = versaoPadrao;
  std::string s = "<protNFe versao=\"" + X::EscaparAtributo(versao) + "\">";
  if (infDoEsquema) {
    s += X::Escrever(inf);
    if (assinatura) s += X::Escrever(assinatura);
    return s + "</protNFe>";
  }
  s += "<infProt";
  if (const std::string id = X::Atributo(inf, "Id"); !id.empty())
    s += " Id=\"" + X::EscaparAtributo(id) + "\"";
  s += '>';
  auto campo = [&](const char* tag) {
    if (const xmlNode* c = X::Filho(inf, tag))
      s += std::string("<") + tag + ">" + X::EscaparTexto(X::Texto(c)) + "</" + tag + ">";
  };
  for (const char* tag :
       {"tpAmb", "verAplic", "chNFe", "dhRecbto", "nProt", "digVal", "cStat", "xMotivo"})
    campo(tag);
  if (X::Filho(inf, "cMsg") && X::Filho(inf, "xMsg")) {
    campo("cMsg");
    campo("xMsg");
  }
  return s + "</infProt></protNFe>";
}

}  // namespace

bool DigestDoProtocoloConfere(std::string_view digVal, std::string_view DigestValue) {
  const std::string_view digest = TrimView(digVal);
  return digest.empty() || digest == TrimView(DigestValue);
}

void AlertarSemProtocoloProprio(TGerador& Gerador) {
  Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
}

TProcNFe::TProcNFe(const TProcNFe& other) { Assign(other); }

TProcNFe& TProcNFe::operator=(const TProcNFe& other) {
  Assign(other);
  return *this;
}

void TProcNFe::Assign(const TProcNFe& source) {
  if (this == &source) return;
  PathNFe = source.PathNFe;
  PathRetConsReciNFe = source.PathRetConsReciNFe;
  PathRetConsSitNFe = source.PathRetConsSitNFe;
  tpAmb = source.tpAmb;
  verAplic = source.verAplic;
  chNFe = source.chNFe;
  dhRecbto = source.dhRecbto;
  nProt = source.nProt;
  digVal = source.digVal;
  cStat = source.cStat;
  xMotivo = source.xMotivo;
  Versao = source.Versao;
  cMsg = source.cMsg;
  xMsg = source.xMsg;
  XML_NFe = source.XML_NFe;
  XML_prot = source.XML_prot;
}

// Protocol from the object's own fields.
std::string TProcNFe::ProtocoloDosCampos() {
  std::string uf = Copy(verAplic, 1, 2);
  // A contingency authority's application says nothing of the state.
  if (uf == "SV") uf = SiglaUFDoCodigo(static_cast<int>(StrToIntDef(Copy(chNFe, 1, 2), 0)));
  std::string recebimento =
      FormatDateTime("yyyy-mm-dd", dhRecbto) + "T" + FormatDateTime("hh:nn:ss", dhRecbto);
  if (Versao >= "3.10") recebimento += DeslocamentoUTC(uf, dhRecbto);
  const std::string id = Pos("ID", nProt) > 0 ? nProt : "ID" + nProt;
  return "<protNFe versao=\"" + Texto(Versao) + "\">" + "<infProt Id=\"" + Texto(id) + "\">" +
         "<tpAmb>" + TipoAmbienteToCode(tpAmb) + "</tpAmb>" + "<verAplic>" + Texto(verAplic) +
         "</verAplic>" + "<chNFe>" + Texto(chNFe) + "</chNFe>" + "<dhRecbto>" + recebimento +
         "</dhRecbto>" + "<nProt>" + Texto(nProt) + "</nProt>" + "<digVal>" + Texto(digVal) +
         "</digVal>" + "<cStat>" + std::to_string(cStat) + "</cStat>" + "<xMotivo>" +
         Texto(xMotivo) + "</xMotivo>" + "<cMsg>" + std::to_string(cMsg) + "</cMsg>" + "<xMsg>" +
         Texto(xMsg) + "</xMsg>" + "</infProt></protNFe>";
}

// The protNFe of this document's key out of a batch-result reply, as read.
std::string TProcNFe::ProtocoloDoRetornoLote() {
  if (!ArquivoExiste(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return "";
  }
  TLeitorXml leitor;
  if (leitor.Carregar(CarregarTexto(PathRetConsReciNFe))) {
    // The batch's result, or the synchronous authorisation's own reply.
    const xmlNode* retorno = TLeitorXml::Procurar(leitor.Raiz(), "retConsReciNFe");
    if (!retorno) retorno = TLeitorXml::Procurar(leitor.Raiz(), "retEnviNFe");
    for (const xmlNode* prot : TLeitorXml::Filhos(retorno, "protNFe")) {
      const xmlNode* inf = TLeitorXml::Filho(prot, "infProt");
      // Another document's protocol is never taken, whatever nProt holds.
      if (chNFe.empty() || TLeitorXml::Texto(inf, "chNFe") != chNFe) continue;
      nProt = TLeitorXml::Texto(inf, "nProt");
      if (!nProt.empty()) {
        Gerador.ListaDeAlertas.clear();
        return EscreverProtocolo(prot, Versao);
      }
    }
  }
  AlertarSemProtocoloProprio(Gerador);
  return "";
}

// The protocol rebuilt from a protocol-query reply.
std::string TProcNFe::ProtocoloDaConsulta() {
  if (!ArquivoExiste(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return "";
  }
  TLeitorXml leitor;
  const xmlNode* t = nullptr;
  if (leitor.Carregar(CarregarTexto(PathRetConsSitNFe))) {
    t = TLeitorXml::Procurar(leitor.Raiz(), "retConsSitNFe");
    if (!t) t = leitor.Raiz();
  }
  // Fields of the reply are its first of the name; the time and number come
  // from the authorisation, or from the cancellation of a cancelled one.
  auto primeiro = [&](const char* tag) { return TLeitorXml::Procurar(t, tag); };
  const std::string status = TLeitorXml::Texto(primeiro("cStat"));
  const bool cancelada = status == "101" || status == "151" || status == "155";
  const xmlNode* p = primeiro(cancelada ? "infCanc" : "infProt");
  const std::string protocolo = TLeitorXml::Texto(p, "nProt");
  // Only a real protocol, and only for this document's key.
  if (chNFe.empty() || TLeitorXml::Texto(primeiro("chNFe")) != chNFe || protocolo.empty()) {
    AlertarSemProtocoloProprio(Gerador);
    return "";
  }
  auto recortar = [](const char* tag, const xmlNode* no) {
    return "<" + std::string(tag) + ">" + EscaparMarcacao(TLeitorXml::Texto(no)) + "</" + tag + ">";
  };
  std::string prot =
      "<protNFe versao=\"" + Texto(Versao) + "\">" + "<infProt Id=\"ID" + Texto(protocolo) + "\">";
  for (const char* tag : {"tpAmb", "verAplic", "chNFe"}) prot += recortar(tag, primeiro(tag));
  for (const char* tag : {"dhRecbto", "nProt"}) prot += recortar(tag, TLeitorXml::Filho(p, tag));
  for (const char* tag : {"digVal", "cStat", "xMotivo", "cMsg", "xMsg"})
    prot += recortar(tag, primeiro(tag));
  return prot + "</infProt></protNFe>";
}

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();

  if (XML_NFe.empty() && XML_prot.empty()) {
    std::string xmlNFe;
    if (ArquivoExiste(PathNFe))
      xmlNFe = CarregarTexto(PathNFe);
    else
      Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");

    chNFe = TextoEntreMarcas(xmlNFe, "Id=\"NFe", "\"");
    if (Trim(chNFe).empty())
      Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

    std::string xmlProt;
    if (PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
      if (chNFe.empty() && nProt.empty())
        Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
      else
        xmlProt = ProtocoloDosCampos();
    } else if (!PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
      xmlProt = ProtocoloDoRetornoLote();
    } else if (PathRetConsReciNFe.empty() && !PathRetConsSitNFe.empty()) {
      xmlProt = ProtocoloDaConsulta();
    }
    XML_NFe = xmlNFe;
    XML_prot = xmlProt;
  }

  // The NFe element of the signed text, as it was signed.
  const std::string elementoNFe = TextoEntreMarcas(XML_NFe, "<NFe xmlns", "</NFe>", true);
  if (Gerador.ListaDeAlertas.empty() && !XML_NFe.empty() && !XML_prot.empty()) {
    // Texts handed over are held to the same rule as reply files: only the
    // protocol of this document's own key goes with it. It is read where it
    // will stand, and what is read is what is written.
    TLeitorXml leitor;
    const xmlNode* prot = nullptr;
    if (leitor.Carregar("<nfeProc xmlns=\"" + std::string(kNamespaceNFe) + "\">" + XML_prot +
                        "</nfeProc>"))
      prot = TLeitorXml::Filho(leitor.Raiz(), "protNFe");
    const xmlNode* inf = TLeitorXml::Filho(prot, "infProt");
    const std::string chaveDoDocumento = Trim(TextoEntreMarcas(elementoNFe, "Id=\"NFe", "\""));
    if (elementoNFe.empty()) {
      Gerador.wAlerta("XR04", "NFE", "NFE", "Nenhum valor informado");
    } else if (chaveDoDocumento.empty() || TLeitorXml::Texto(inf, "chNFe") != chaveDoDocumento ||
               !DigestDoProtocoloConfere(
                   TLeitorXml::Texto(inf, "digVal"),
                   TextoEntreMarcas(elementoNFe, "<DigestValue>", "</DigestValue>"))) {
      AlertarSemProtocoloProprio(Gerador);
    } else {
      Gerador.ArquivoFormatoXML.clear();
      Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
      Gerador.wGrupo(
          "nfeProc versao=\"" + Versao + "\" xmlns=\"" + std::string(kNamespaceNFe) + "\"", "");
      Gerador.wTexto(elementoNFe);
      Gerador.wTexto(EscreverProtocolo(prot, Versao));
      Gerador.wGrupo("/nfeProc", "");
      return Gerador.ListaDeAlertas.empty();
    }
  }
  // Nothing was built: never report success without a document.
  return false;
}

}  // namespace nfe

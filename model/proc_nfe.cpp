#include "model/proc_nfe.h"

#include "model/fiscal_text.h"
#include "model/leitor.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

const char* const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The file's bytes as they are (a UTF-8 signature dropped), so that what is
// cut out of it keeps its encoding and entities.
std::string CarregarTexto(const std::string& arquivo) {
  std::string texto = LerArquivo(arquivo);
  if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
  return texto;
}

// The element re-cut from a source: its tags around the text between its
// first opening and closing tag (empty when absent).
std::string Recortar(std::string_view fonte, const std::string& tag) {
  return "<" + tag + ">" + TextoEntreMarcas(fonte, "<" + tag + ">", "</" + tag + ">") + "</" + tag +
         ">";
}

// Values from the object's own fields were decoded when read; they go back
// into the protocol as entities so it stays well-formed.
std::string Texto(std::string_view valor) { return ConverterEntidadesXml(valor, false); }

std::string LerTexto(TLeitor& leitor, std::string_view tag) {
  return leitor.rCampo(TpcnTipoCampo::tcStr, tag).AsString();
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

// The protNFe of this document's key out of a batch-result reply, unchanged.
std::string TProcNFe::ProtocoloDoRetornoLote() {
  if (!ArquivoExiste(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return "";
  }
  TLeitor leitor;
  leitor.SetArquivo(CarregarTexto(PathRetConsReciNFe));
  for (int i = 1;; ++i) {
    const std::string grupo = leitor.rExtrai(1, "protNFe", "", i);
    if (grupo.empty()) break;
    // Another document's protocol is never taken, whatever nProt holds.
    if (chNFe.empty() || LerTexto(leitor, "chNFe") != chNFe) continue;
    nProt = LerTexto(leitor, "nProt");
    if (!Trim(nProt).empty()) {
      Gerador.ListaDeAlertas.clear();
      return grupo;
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
  const std::string t = CarregarTexto(PathRetConsSitNFe);
  const std::string status = Trim(TextoEntreMarcas(t, "<cStat>", "</cStat>"));
  const bool cancelada = status == "101" || status == "151" || status == "155";
  const std::string p = cancelada ? TextoEntreMarcas(t, "<infCanc", "</infCanc>")
                                  : TextoEntreMarcas(t, "<infProt", "</infProt>");
  const std::string protocolo = TextoEntreMarcas(p, "<nProt>", "</nProt>");
  // Only a real protocol, and only for this document's key.
  if (chNFe.empty() || Trim(TextoEntreMarcas(t, "<chNFe>", "</chNFe>")) != chNFe ||
      Trim(protocolo).empty()) {
    AlertarSemProtocoloProprio(Gerador);
    return "";
  }
  return "<protNFe versao=\"" + Texto(Versao) + "\">" + "<infProt Id=\"ID" + protocolo + "\">" +
         Recortar(t, "tpAmb") + Recortar(t, "verAplic") + Recortar(t, "chNFe") +
         Recortar(p, "dhRecbto") + Recortar(p, "nProt") + Recortar(t, "digVal") +
         Recortar(t, "cStat") + Recortar(t, "xMotivo") + Recortar(t, "cMsg") + Recortar(t, "xMsg") +
         "</infProt></protNFe>";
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
    // protocol of this document's own key goes with it.
    const std::string chaveDoDocumento = Trim(TextoEntreMarcas(elementoNFe, "Id=\"NFe", "\""));
    const std::string chaveDoProtocolo = Trim(TextoEntreMarcas(XML_prot, "<chNFe>", "</chNFe>"));
    if (elementoNFe.empty()) {
      Gerador.wAlerta("XR04", "NFE", "NFE", "Nenhum valor informado");
    } else if (chaveDoDocumento.empty() || chaveDoProtocolo != chaveDoDocumento ||
               !DigestDoProtocoloConfere(
                   TextoEntreMarcas(XML_prot, "<digVal>", "</digVal>"),
                   TextoEntreMarcas(elementoNFe, "<DigestValue>", "</DigestValue>"))) {
      AlertarSemProtocoloProprio(Gerador);
    } else {
      Gerador.ArquivoFormatoXML.clear();
      Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
      Gerador.wGrupo("nfeProc versao=\"" + Versao + "\" xmlns=\"" + kNamespaceNFe + "\"", "");
      Gerador.wTexto(elementoNFe);
      Gerador.wTexto(XML_prot);
      Gerador.wGrupo("/nfeProc", "");
      return Gerador.ListaDeAlertas.empty();
    }
  }
  // Nothing was built: never report success without a document.
  return false;
}

}  // namespace nfe

/*
 * Reads an event document, an event batch reply or a single event reply from a parsed tree into
 * TRetEventoNFe. LerXml(de) looks for an evento element and reads its data and signature with
 * LerEvento. It then looks for a retEnvEvento batch or, failing that, a lone retEvento, and reads
 * its header fields. Each infEvento found becomes a retEvento entry through LerRetorno. The
 * helpers take xmlNode pointers and read typed children through TLeitorXml.
 */
#include "client/ret_evento_nfe.h"

#include "model/leitor_xml.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;
using X = TLeitorXml;

std::string Texto(const xmlNode* no, const char* tag) {
  return X::Campo(no, T::tcStr, tag).AsString();
}
int Inteiro(const xmlNode* no, const char* tag) { return X::Campo(no, T::tcInt, tag).AsInteger(); }
TDateTime DataHora(const xmlNode* no, const char* tag) {
  return X::Campo(no, T::tcDatHor, tag).AsDateTime();
}
// The CNPJ child, or the CPF one when that is empty.
std::string CNPJCPF(const xmlNode* no) {
  const std::string cnpj = Texto(no, "CNPJ");
  return cnpj.empty() ? Texto(no, "CPF") : cnpj;
}

// Every tag is read regardless of event type, and the ok flags of the code conversions are not
// checked.
void LerDetalhe(const xmlNode* det, TDetEvento& d) {
  bool ok = false;
  d.descEvento = Texto(det, "descEvento");
  d.xCorrecao = Texto(det, "xCorrecao");
  d.xCondUso(Texto(det, "xCondUso"));
  d.nProt = Texto(det, "nProt");
  d.xJust = Texto(det, "xJust");
  d.chNFeRef = Texto(det, "chNFeRef");
  d.cOrgaoAutor = Inteiro(det, "cOrgaoAutor");
  d.tpAutor = CodeToTipoAutor(Texto(det, "tpAutor"), ok);
  d.verAplic = Texto(det, "verAplic");
  d.dhEmi = DataHora(det, "dhEmi");
  d.tpNF = CodeToTipoNFe(Texto(det, "tpNF"), ok);
  d.IE = Texto(det, "IE");
  d.dhEntrega = DataHora(det, "dhEntrega");
  d.nDoc = Texto(det, "nDoc");
  d.xNome = Texto(det, "xNome");
  d.latGPS = X::Campo(det, T::tcDe6, "latGPS").AsFloat();
  d.longGPS = X::Campo(det, T::tcDe6, "longGPS").AsFloat();
  d.hashComprovante = Texto(det, "hashComprovante");
  d.dhHashComprovante = DataHora(det, "dhHashComprovante");
  d.nProtEvento = Texto(det, "nProtEvento");
  d.tpAutorizacao = CodeToAutorizacao(Texto(det, "tpAutorizacao"), ok);
  // Destination values, including vNF, vICMS and vST, are read only when a dest child exists;
  // otherwise they keep their prior values.
  if (const xmlNode* dest = X::Filho(det, "dest")) {
    d.dest.UF = Texto(dest, "UF");
    d.dest.CNPJCPF = CNPJCPF(dest);
    d.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
    d.dest.IE = Texto(dest, "IE");
    d.vNF = X::Campo(dest, T::tcDe2, "vNF").AsCurrency();
    d.vICMS = X::Campo(dest, T::tcDe2, "vICMS").AsCurrency();
    d.vST = X::Campo(dest, T::tcDe2, "vST").AsCurrency();
  }
  // Each autXML child adds one entry holding its CNPJ, or its CPF when the CNPJ is empty.
  for (const xmlNode* aut : X::Filhos(det, "autXML")) d.autXML.New().CNPJCPF = CNPJCPF(aut);
}

void LerEvento(const xmlNode* evento, TInfEvento& e, TSignature& s) {
  bool ok = false;
  if (const xmlNode* inf = X::Filho(evento, "infEvento")) {
    e.id = X::Atributo(inf, "Id");
    e.cOrgao(Inteiro(inf, "cOrgao"));
    e.tpAmb = CodeToTipoAmbiente(Texto(inf, "tpAmb"), ok);
    e.CNPJ = CNPJCPF(inf);
    e.chNFe = Texto(inf, "chNFe");
    e.dhEvento = DataHora(inf, "dhEvento");
    e.tpEvento = CodeToTpEventoNFe(Texto(inf, "tpEvento"), ok);
    e.nSeqEvento = Inteiro(inf, "nSeqEvento");
    e.versaoEvento = X::Campo(inf, T::tcDe2, "verEvento").AsString();
    if (const xmlNode* det = X::Filho(inf, "detEvento")) LerDetalhe(det, e.detEvento);
  }
  // Signature fields are read only when a Signature child in the signature namespace is present;
  // dsig searches within it for each named element.
  if (const xmlNode* assinatura = X::Filho(evento, "Signature", kNamespaceAssinatura)) {
    auto dsig = [&](const char* tag) { return X::Procurar(assinatura, tag, kNamespaceAssinatura); };
    s.URI = X::Atributo(dsig("Reference"), "URI");
    s.DigestValue = X::Texto(dsig("DigestValue"));
    s.SignatureValue = X::Texto(dsig("SignatureValue"));
    s.X509Certificate = X::Texto(dsig("X509Certificate"));
  }
}

void LerRetorno(const xmlNode* inf, TRetInfEvento& r) {
  bool ok = false;
  // The answer as read, for the processed-event document.
  r.XML = X::Escrever(inf);
  // The enclosing retEvento is serialised too, but only when infEvento's parent is one.
  if (X::EhElemento(X::Pai(inf), "retEvento")) r.XMLretEvento = X::Escrever(X::Pai(inf));
  r.Id = X::Atributo(inf, "Id");
  r.tpAmb = CodeToTipoAmbiente(Texto(inf, "tpAmb"), ok);
  r.verAplic = Texto(inf, "verAplic");
  r.cOrgao = Inteiro(inf, "cOrgao");
  r.cStat = Inteiro(inf, "cStat");
  r.xMotivo = Texto(inf, "xMotivo");
  r.chNFe = Texto(inf, "chNFe");
  r.tpEvento = CodeToTpEventoNFe(Texto(inf, "tpEvento"), ok);
  r.xEvento = Texto(inf, "xEvento");
  r.nSeqEvento = Inteiro(inf, "nSeqEvento");
  r.CNPJDest = Texto(inf, "CNPJDest");
  // As in CNPJCPF, CPFDest is used when CNPJDest is empty.
  if (r.CNPJDest.empty()) r.CNPJDest = Texto(inf, "CPFDest");
  r.emailDest = Texto(inf, "emailDest");
  r.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
  r.dhRegEvento = DataHora(inf, "dhRegEvento");
  r.nProt = Texto(inf, "nProt");
  for (const xmlNode* pendente : X::Filhos(inf, "chNFePend"))
    r.chNFePend.New().ChavePend = X::Texto(pendente);
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  TLeitorXml leitor;
  return leitor.Carregar(Leitor.Arquivo()) && LerXml(leitor.Raiz());
}

bool TRetEventoNFe::LerXml(const xmlNode* de) {
  bool resultado = false;
  try {
    // Finding an evento alone is enough for a true result, even if no reply element follows.
    if (const xmlNode* evento = X::Procurar(de, "evento")) {
      LerEvento(evento, InfEvento, signature);
      resultado = true;
    }
    // A batch reply holds one retEvento per event; a single retEvento (as in
    // a processed event) has its status in its infEvento.
    std::vector<const xmlNode*> infos;
    const xmlNode* raiz = X::Procurar(de, "retEnvEvento");
    // For a batch, the header fields come from retEnvEvento itself; for a single reply, campos
    // switches to its infEvento, so the same reads serve both shapes.
    const xmlNode* campos = raiz;
    if (raiz) {
      for (const xmlNode* ret : X::Filhos(raiz, "retEvento"))
        if (const xmlNode* inf = X::Filho(ret, "infEvento")) infos.push_back(inf);
    } else {
      raiz = X::Procurar(de, "retEvento");
      // With neither reply element present, return whether an evento was read.
      if (!raiz) return resultado;
      campos = X::Filho(raiz, "infEvento");
      if (campos) infos.push_back(campos);
    }
    versao = X::Atributo(raiz, "versao");
    // idLote is read from raiz, which is either the batch root or the lone retEvento.
    idLote = X::Campo(raiz, T::tcInt64, "idLote").AsInt64();
    bool ok = false;
    tpAmb = CodeToTipoAmbiente(Texto(campos, "tpAmb"), ok);
    verAplic = Texto(campos, "verAplic");
    cOrgao = Inteiro(campos, "cOrgao");
    cStat = Inteiro(campos, "cStat");
    xMotivo = Texto(campos, "xMotivo");
    // Each collected infEvento gets its own entry; for a single reply, campos is also that entry's
    // source.
    for (const xmlNode* inf : infos) LerRetorno(inf, retEvento.New().RetInfEvento);
    resultado = true;
  } catch (const std::exception&) {
    return false;
  }
  return resultado;
}

}  // namespace nfe

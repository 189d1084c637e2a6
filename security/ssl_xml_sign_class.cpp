/*
 * Provides the base XML signer, whose signing, schema validation and signature check all throw,
 * plus the string routines the signers share for enveloped XML-DSig signatures. The template path
 * finds the reference Id, builds a Signature with empty digest and signature values, and inserts
 * it before the document element's closing tag. SignedInfoCanonico and AssinaturaCompleta rebuild
 * the same SignedInfo with the values filled in. DigestDaAssinatura reads the signing algorithm
 * back from signed text, and AjustarXMLAssinado reshapes a finished signature. All of this work is
 * done by substring search and splicing, not by parsing.
 */
#include "security/ssl_xml_sign_class.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/dfe_ssl.h"
#include "security/ssl_util.h"

namespace nfe {

namespace {
// The signature namespace, which is also the base of the SHA-1 algorithm URIs. The next URI
// prefixes the SHA-2 signature names, and the last one names the canonicalization method.
constexpr const char* NsXmlDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* NsXmlDsigMore = "http://www.w3.org/2001/04/xmldsig-more#";
constexpr const char* UriC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
}  // namespace

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&) {
  throw RUROdUZiZarivadev(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&) {
  throw RUROdUZiZarivadev("\"Validar\" não suportado em: " + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const std::string&,
                                              const std::string&, const std::string&,
                                              const std::string&, const std::string&) {
  throw RUROdUZiZarivadev("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

// A case-insensitive substring test. It matches <Signature and <SignatureValue in any case, but
// not a prefixed <ds:Signature.
bool XmlContemAssinatura(const std::string& XML) {
  return LowerCase(XML).find("<signature") != std::string::npos;
}

// Takes the first IdAttr= (default "Id") at or after the first <docElement and returns the text
// between the next two double quotes. For example, docElement "NFe" on <NFe><infNFe Id="NFe35">
// gives NFe35. An empty docElement searches from the start. A missing element or attribute gives
// an empty string, and a missing quote throws.
std::string ObterIdReferencia(const std::string& XML, const std::string& docElement,
                              const std::string& IdAttr) {
  const std::string atributo = IdAttr.empty() ? "Id" : IdAttr;
  size_t inicio = 0;
  if (!docElement.empty()) {
    inicio = XML.find("<" + docElement);
    if (inicio == std::string::npos) return {};
  }
  size_t pAttr = XML.find(atributo + "=", inicio);
  if (pAttr == std::string::npos) return {};
  size_t aspas1 = XML.find('"', pAttr + 1);
  if (aspas1 == std::string::npos)
    throw RUROdUZiZarivadev("Não encontrei inicio do URI: aspas inicial");
  size_t aspas2 = XML.find('"', aspas1 + 1);
  if (aspas2 == std::string::npos)
    throw RUROdUZiZarivadev("Não encontrei inicio do URI: aspas final");
  return XML.substr(aspas1 + 1, aspas2 - aspas1 - 1);
}

namespace {

struct TAlgoritmos {
  std::string assinatura;
  std::string digest;
};

// SHA-256 and SHA-512 get their own URIs. Every other digest, MD5 included, falls back to the
// RSA-SHA1 and SHA1 URIs.
TAlgoritmos AlgoritmosDaAssinatura(TSSLDgst Digest) {
  switch (Digest) {
    case TSSLDgst::dgstSHA256:
      return {std::string(NsXmlDsigMore) + "rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"};
    case TSSLDgst::dgstSHA512:
      return {std::string(NsXmlDsigMore) + "rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"};
    default:
      return {std::string(NsXmlDsig) + "rsa-sha1", std::string(NsXmlDsig) + "sha1"};
  }
}

// The elements of SignedInfo; empty elements written with a space and "/>"
// in the template, with an end tag in the signed text.
std::string ConteudoSignedInfo(const std::string& URI, TSSLDgst Digest,
                               const std::string& DigestValue, bool FimExplicito) {
  const TAlgoritmos a = AlgoritmosDaAssinatura(Digest);
  // The returned text is appended right after an attribute's closing quote. For example,
  // vazio("Transform") gives "></Transform>" in the signed text and " />" in the template.
  auto vazio = [&](const char* nome) {
    return FimExplicito ? std::string("></") + nome + ">" : std::string(" />");
  };
  std::string t;
  t.reserve(700);
  t += "<CanonicalizationMethod Algorithm=\"";
  t += UriC14N;
  t += "\"" + vazio("CanonicalizationMethod") + "<SignatureMethod Algorithm=\"";
  t += a.assinatura;
  t += "\"" + vazio("SignatureMethod") + "<Reference URI=\"";
  // An empty URI leaves URI="", which in XML-DSig refers to the whole document. Otherwise the Id
  // is prefixed with "#".
  if (!URI.empty()) t += "#" + URI;
  t += "\"><Transforms><Transform Algorithm=\"";
  t += NsXmlDsig;
  t += "enveloped-signature\"" + vazio("Transform") + "<Transform Algorithm=\"";
  t += UriC14N;
  t += "\"" + vazio("Transform") + "</Transforms><DigestMethod Algorithm=\"";
  t += a.digest;
  t += "\"" + vazio("DigestMethod") + "<DigestValue>";
  t += DigestValue;
  t += "</DigestValue></Reference>";
  return t;
}

}  // namespace

// IdSignature is pasted in exactly as given, right after the namespace attribute, so it must bring
// its own leading space and quotes, e.g. ' Id="sig1"'. DigestValue, SignatureValue and
// X509Certificate are left empty.
std::string MontarModeloAssinatura(const std::string& URI, bool AddX509Data,
                                   const std::string& IdSignature, TSSLDgst Digest) {
  std::string t;
  t.reserve(1024);
  t += "<Signature xmlns=\"";
  t += NsXmlDsig;
  t += "\"";
  t += IdSignature;
  t += "><SignedInfo>";
  t += ConteudoSignedInfo(URI, Digest, "", false);
  t += "</SignedInfo><SignatureValue></SignatureValue><KeyInfo>";
  if (AddX509Data) t += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  t += "</KeyInfo></Signature>";
  return t;
}

std::string SignedInfoCanonico(const std::string& URI, TSSLDgst Digest,
                               const std::string& DigestValue) {
  // Unlike the template, this writes end tags and puts the namespace on SignedInfo itself.
  // Canonical XML carries the inherited default namespace onto a subtree's top element.
  return std::string("<SignedInfo xmlns=\"") + NsXmlDsig + "\">" +
         ConteudoSignedInfo(URI, Digest, DigestValue, true) + "</SignedInfo>";
}

std::string AssinaturaCompleta(const std::string& URI, TSSLDgst Digest,
                               const std::string& DigestValue, const std::string& SignatureValue,
                               const std::string& X509Certificate) {
  std::string t;
  // The fixed markup and values fit in about 2600 bytes, plus the certificate text. This is only a
  // reservation, so longer values still work.
  t.reserve(2600 + X509Certificate.size());
  t += "<Signature xmlns=\"";
  t += NsXmlDsig;
  t += "\"><SignedInfo>";
  t += ConteudoSignedInfo(URI, Digest, DigestValue, true);
  t += "</SignedInfo><SignatureValue>";
  t += SignatureValue;
  t += "</SignatureValue><KeyInfo><X509Data><X509Certificate>";
  t += X509Certificate;
  t += "</X509Certificate></X509Data></KeyInfo></Signature>";
  return t;
}

// The template goes just before the last </docElement>, so it becomes that element's final child.
// An empty docElement searches for "</>", finds nothing and throws. The digest comes from the
// facade's SSLDgst setting.
std::string TDFeSSLXmlSignClass::InserirModeloAssinatura(const std::string& ConteudoXML,
                                                         bool AddX509Data,
                                                         const std::string& docElement,
                                                         const std::string& IdAttr,
                                                         const std::string& IdSignature) {
  std::string id = ObterIdReferencia(ConteudoXML, docElement, IdAttr);
  const std::string fim = "</" + docElement + ">";
  size_t p = ConteudoXML.rfind(fim);
  if (p == std::string::npos) throw RUROdUZiZarivadev("Não encontrei final do elemento: " + fim);
  std::string out = ConteudoXML;
  out.insert(p, MontarModeloAssinatura(id, AddX509Data, IdSignature, FpDFeSSL->SSLDgst()));
  return out;
}

// Searches for SignatureMethod Algorithm=" followed by each namespace in turn, trying the SHA-1
// namespace first, and lower-cases the rest up to the quote. For example,
// "...xmldsig-more#rsa-sha256" gives rsa-sha256 and then dgstSHA256. The search has no '<', so
// ds:SignatureMethod also matches. Any other name, such as rsa-md5, throws with that name.
TSSLDgst TDFeSSLXmlSignClass::DigestDaAssinatura(const std::string& XML) {
  std::string nome;
  for (const char* ns : {NsXmlDsig, NsXmlDsigMore}) {
    const std::string marca = std::string("SignatureMethod Algorithm=\"") + ns;
    size_t p = XML.find(marca);
    if (p == std::string::npos) continue;
    p += marca.size();
    size_t q = XML.find('"', p);
    // With no closing quote the name runs to the end of the text, and that name then fails every
    // comparison below.
    nome = LowerCase(XML.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (!nome.empty()) break;
  }
  if (nome.empty())
    throw RUROdUZiZarivadev("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return TSSLDgst::dgstSHA1;
  if (nome == "rsa-sha256") return TSSLDgst::dgstSHA256;
  if (nome == "rsa-sha512") return TSSLDgst::dgstSHA512;
  throw RUROdUZiZarivadev("Digest Algorithm, \"" + nome + "\" não suportado");
}

std::string TDFeSSLXmlSignClass::AjustarXMLAssinado(const std::string& ConteudoXML,
                                                    const std::string& X509DER) {
  std::string xml = ConteudoXML;
  // Unless the declaration is judged to be UTF-8, it is stripped.
  if (!XmlDeclaraUTF8(DeclaracaoDoXml(xml))) xml = XmlSemDeclaracao(xml, false);
  // Both line-break characters are removed from the whole document, not only from the signature.
  xml = StringReplace(xml, "\n", "");
  xml = StringReplace(xml, "\r", "");

  const std::string sv = "<SignatureValue>";
  // Anchors on the last <SignatureValue>, so when there are several signatures only the last one
  // is adjusted.
  size_t pSV = xml.rfind(sv);
  if (pSV != std::string::npos) {
    auto trocarConteudo = [&](const std::string& abre, const std::string& fecha,
                              const std::string& novo) {
      // Replaces the content between the first opening tag after the signature value and the last
      // closing tag. It returns false if either is missing or they are out of order. So with a
      // KeyInfo but no X509Data, the first call fails and the second wraps the certificate in a
      // new X509Data.
      const size_t ini = xml.find(abre, pSV);
      const size_t fim = xml.rfind(fecha);
      if (ini == std::string::npos || fim == std::string::npos || fim < ini) return false;
      xml.replace(ini + abre.size(), fim - ini - abre.size(), novo);
      return true;
    };
    if (!X509DER.empty()) {
      const std::string cert = "<X509Certificate>" + X509DER + "</X509Certificate>";
      if (!trocarConteudo("<X509Data>", "</X509Data>", cert))
        trocarConteudo("<KeyInfo>", "</KeyInfo>", "<X509Data>" + cert + "</X509Data>");
    } else {
      // Erases everything from the first <X509Certificate> after the signature value up to the
      // last one, so only the last certificate element remains. With one certificate element or
      // none, nothing changes.
      const std::string tag = "<X509Certificate>";
      const size_t primeira = xml.find(tag, pSV);
      const size_t ultima = xml.rfind(tag);
      if (primeira != std::string::npos && ultima > primeira)
        xml.erase(primeira, ultima - primeira);
    }
  }

  // Searched again because the edits above shift positions. Every space from <SignatureValue> up
  // to </KeyInfo> is then removed; only the space character, so tabs remain.
  pSV = xml.rfind(sv);
  const size_t fimKI = pSV == std::string::npos ? pSV : xml.find("</KeyInfo>", pSV + 1);
  if (pSV != std::string::npos && fimKI != std::string::npos) {
    std::string trecho = xml.substr(pSV, fimKI - pSV);
    trecho.erase(std::remove(trecho.begin(), trecho.end(), ' '), trecho.end());
    xml.replace(pSV, fimKI - pSV, trecho);
  }
  return xml;
}

}  // namespace nfe

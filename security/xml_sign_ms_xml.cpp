/*
 * Signs, schema-validates and verifies XML text through the MSXML DOM and digital-signature
 * objects, each method inside its own COM scope. Signing first runs CarregarParaAssinar to
 * normalise the node path and namespaces, strip line breaks, add a signature template when needed
 * and load the document. It then selects the signature node, gets a key from the certificate's
 * container through ChaveDoCSP, signs, and hands the text to AjustarXMLAssinado. The CAPICOM
 * signer follows the same path but takes the provider details and store from the TDFeCapicom
 * certificate. Verification loads the text unchanged and checks it with the public key of the
 * certificate embedded in the signature.
 */
#include "security/xml_sign_ms_xml.h"

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/capicom.h"
#include "security/com.h"
#include "security/dfe_ssl.h"
#include "security/ms_xml.h"
#include "security/win_crypt.h"

namespace nfe {

namespace {

// The default path matches a ds:Signature anywhere below the context node. Any other path makes
// signing insert a template even when a signature is already present.
constexpr const char* kNoPadrao = ".//ds:Signature";
// 45 characters.
constexpr const char* kDeclaracaoDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

// Lower-casing the text makes the match case-insensitive. Both phrases must appear, so a message
// with only one of them counts as any other refusal.
bool ErroDeTipoDeProvedor(const std::exception& e) {
  const std::string m = LowerCase(e.what());
  return m.find("provider type") != std::string::npos &&
         m.find("not supported") != std::string::npos;
}

// The key of a container, tried once more with a plain RSA provider when the
// provider's type is refused; any other refusal leaves no key.
IXMLDSigKeyPtr ChaveDoCSP(MXDigitalSignature50& dsig, int tipo, const std::string& provedor,
                          const std::string& container, const std::string& provedorAlternativo) {
  // The first try uses the container's own provider type and name. Only a provider-type refusal
  // falls through to the second try.
  try {
    return dsig.createKeyFromCSP(tipo, provedor, container, 0);
  } catch (const EVEVuException& e) {
    // Returning null rather than rethrowing lets each caller raise its own message.
    if (!ErroDeTipoDeProvedor(e)) return nullptr;
  }
  try {
    return dsig.createKeyFromCSP(1, provedorAlternativo, container, 0);
  } catch (const EVEVuException&) {
    return nullptr;
  }
}

}  // namespace

void TDFeSSLXmlSignMsXml::AjustarNoEPrefixo(std::string& SignatureNode,
                                            std::string& SelectionNamespaces) {
  if (SignatureNode.empty()) SignatureNode = kNoPadrao;
  const std::string ds = kDeclaracaoDs;
  // Only the first 45 characters are compared. For example, a value of xmlns:x="u" becomes the ds
  // declaration, a space, then xmlns:x="u", while a value that already starts with the declaration
  // is kept, so a second call changes nothing.
  if (SelectionNamespaces.empty())
    SelectionNamespaces = ds;
  else if (SelectionNamespaces.compare(0, ds.size(), ds) != 0)
    SelectionNamespaces = ds + " " + SelectionNamespaces;
}

std::string TDFeSSLXmlSignMsXml::CarregarParaAssinar(
    DOMDocument50& doc, const std::string& ConteudoXML, const std::string& docElement,
    const std::string& SignatureNode, const std::string& SelectionNamespaces,
    const std::string& IdSignature, const std::string& IdAttr) {
  // The certificate is loaded before any parsing, so a missing certificate fails first.
  FpDFeSSL->CarregarCertificadoSeNecessario();
  std::string no = SignatureNode, ns = SelectionNamespaces;
  AjustarNoEPrefixo(no, ns);
  // Line breaks are taken out before signing, not after: the signature then
  // covers exactly the text that is sent.
  std::string xml = StringReplace(StringReplace(TextoDeBytesUTF8(ConteudoXML), "\n", ""), "\r", "");
  // With a custom node path the template is inserted even when the text already holds a signature.
  if (!XmlContemAssinatura(xml) || no != kNoPadrao)
    xml = InserirModeloAssinatura(xml, false, docElement, IdAttr, IdSignature);
  doc.async = false;
  doc.validateOnParse = false;
  // Whitespace is preserved so the loaded tree keeps exactly the text being signed.
  doc.preserveWhiteSpace = true;
  // On failure the whole text goes into the exception message.
  if (!doc.loadXML(xml)) throw RUROdUZiZarivadev("Não foi possível carregar XML\r\n" + xml);
  // This is set only after loading, and it lets the "ds" prefix resolve in selectSingleNode.
  doc.setProperty("SelectionNamespaces", ns);
  return no;
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string& ConteudoXML,
                                         const std::string& docElement, const std::string&,
                                         const std::string& SignatureNode,
                                         const std::string& SelectionNamespaces,
                                         const std::string& IdSignature,
                                         const std::string& IdAttr) {
  // Locals are destroyed in reverse order, so doc and dsig go before this scope ends.
  TEscopoCOM com;
  DOMDocument50 doc;
  const std::string no = CarregarParaAssinar(doc, ConteudoXML, docElement, SignatureNode,
                                             SelectionNamespaces, IdSignature, IdAttr);
  MXDigitalSignature50 dsig;
  dsig.signature(doc.selectSingleNode(no));
  if (!dsig.signature()) throw RUROdUZiZarivadev("Erro ao encontrar nó para Assinatura");

  int tipo = 0;
  std::string provedor, container;
  // Fills the provider type, provider name and container name from the Windows certificate
  // context.
  InfoDoProvedorDaChave(FpDFeSSL->CertContextWinApi(), tipo, provedor, container);
  IXMLDSigKeyPtr chave =
      ChaveDoCSP(dsig, tipo, provedor, container, "Microsoft Enhanced Cryptographic Provider v1.0");
  if (!chave)
    throw RUROdUZiZarivadev("Falha ao obter a Chave Privada do Certificado para Assinatura.");
  if (!dsig.sign(chave, 2)) throw RUROdUZiZarivadev("Assinatura Falhou.");

  // The certificate goes along in DER Base64; the CAPICOM signer passes an empty string here
  // instead.
  return AjustarXMLAssinado(doc.xml(), FpDFeSSL->DadosCertificado().DERBase64());
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                  std::string& MsgErro) {
  MsgErro.clear();
  TEscopoCOM com;
  DOMDocument50 doc;
  XMLSchemaCache50 cache;
  doc.async = false;
  doc.resolveExternals = false;
  doc.validateOnParse = true;
  // Parse failures report the error code, line, column and reason. Schema errors only come later,
  // from validate().
  if (!doc.loadXML(TextoDeBytesUTF8(ConteudoXML))) {
    const TParseError& e = doc.parseError();
    MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(e.errorCode) +
              ", Lin: " + std::to_string(e.line) + ", Pos: " + std::to_string(e.linepos) + " - " +
              e.reason;
    return false;
  }
  // The schema is registered under the namespace URI taken from FpDFeSSL, then attached to the
  // already loaded document.
  cache.add(FpDFeSSL->NameSpaceURI(), ArqSchema);
  doc.schemas = &cache;
  const TParseError r = doc.validate();
  // MsgErro takes the reason even when errorCode is zero, so success can leave text in it.
  MsgErro = r.reason;
  return r.errorCode == 0;
}

bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                              const std::string&, const std::string& SignatureNode,
                                              const std::string& SelectionNamespaces,
                                              const std::string&, const std::string&) {
  MsgErro.clear();
  std::string no = SignatureNode, ns = SelectionNamespaces;
  // The node path and namespaces are normalised as in signing, so an empty path looks for any
  // ds:Signature.
  AjustarNoEPrefixo(no, ns);
  TEscopoCOM com;
  DOMDocument50 doc;
  MXDigitalSignature50 dsig;
  doc.async = false;
  doc.validateOnParse = false;
  doc.preserveWhiteSpace = true;
  if (!doc.loadXML(TextoDeBytesUTF8(ConteudoXML))) {
    MsgErro = "Não foi possível carregar o arquivo.";
    return false;
  }
  doc.setProperty("SelectionNamespaces", ns);
  dsig.signature(doc.selectSingleNode(no));
  if (!dsig.signature()) {
    MsgErro = "Não foi possível ler o nó de Assinatura (" + no + ")";
    return false;
  }
  // The search starts at the signature node, so the certificate comes from that signature's own
  // KeyInfo.
  xmlNode* certNo =
      doc.selectSingleNode(".//ds:KeyInfo/ds:X509Data/ds:X509Certificate", dsig.signature());
  if (!certNo) {
    MsgErro = "Erro ao ler <X509Data> da Assinatura";
    return false;
  }
  IXMLDSigKeyPtr chave = dsig.createKeyFromNode(certNo);
  if (!chave) {
    MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
    return false;
  }
  try {
    // Success means verify answered non-null. Any exception becomes false, with its text in
    // MsgErro.
    return dsig.verify(chave) != nullptr;
  } catch (const std::exception& e) {
    MsgErro = std::string("Erro ao verificar assinatura do arquivo: ") + e.what();
    return false;
  }
}

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& ConteudoXML,
                                                const std::string& docElement, const std::string&,
                                                const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature,
                                                const std::string& IdAttr) {
  // The check runs before any COM work, so a wrong crypt class fails at once.
  auto* capicom = dynamic_cast<TDFeCapicom*>(&FpDFeSSL->SSLCryptClass());
  if (!capicom) throw RUROdUZiZarivadev("Erro de configuração. SSLCryptClass não é TDFeCapicom");
  TEscopoCOM com(false);
  DOMDocument50 doc;
  const std::string no = CarregarParaAssinar(doc, ConteudoXML, docElement, SignatureNode,
                                             SelectionNamespaces, IdSignature, IdAttr);
  MXDigitalSignature50 dsig;
  dsig.signature(doc.selectSingleNode(no));
  if (!dsig.signature()) throw RUROdUZiZarivadev("É preciso carregar o template antes de assinar.");

  if (!capicom->Certificado()) throw RUROdUZiZarivadev("Certificado Digital não Carregado!");
  const IPrivateKey chavePrivada = capicom->Certificado()->PrivateKey();
  // The CAPICOM store is given to the signature object before the key is created.
  dsig.store(capicom->Store());
  // The fallback provider name is empty, so the retry passes only type 1 and the container.
  IXMLDSigKeyPtr chave = ChaveDoCSP(dsig, chavePrivada.ProviderType(), chavePrivada.ProviderName(),
                                    chavePrivada.ContainerName(), "");
  if (!chave) throw RUROdUZiZarivadev("Erro ao criar a chave do CSP.");
  if (!dsig.sign(chave, 2)) throw RUROdUZiZarivadev("Assinatura Falhou.");

  return AjustarXMLAssinado(doc.xml(), "");
}

}  // namespace nfe

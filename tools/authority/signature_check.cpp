#include "tools/authority/signature_check.h"

#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstring>
#include <map>
#include <memory>

#include "platform/deleter_from_fn.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "security/ms_xml.h"
#include "security/ssl_util.h"
#include "tools/authority/client_certificate.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {

namespace {

constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

using KeysMngrPtr = std::unique_ptr<xmlSecKeysMngr, DeleterFromFn<xmlSecKeysMngrDestroy>>;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DeleterFromFn<xmlSecDSigCtxDestroy>>;

// The program's own one-time set-up of libxmlsec1, so that the stand-in and
// the signers that run in the same test process share it; it prints nothing
// (a refused signature is an answer, not a message on the console).
bool IniciarXmlSec() { return GarantirXmlSecInicializado(); }

bool EDsig(const xmlNode* n, const char* local) {
  return n && n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), local) == 0 && n->ns &&
         std::strcmp(reinterpret_cast<const char*>(n->ns->href), kDsig) == 0;
}

// The fiscal documents' signature form: C14N 1.0, RSA-SHA1, one reference to
// the signed element with the enveloped-signature and C14N transforms, SHA-1
// digest, and the signer's certificate in KeyInfo.
bool FormaPadrao(xmlNode* sig, const std::string& id, std::string& digest, std::string& certB64) {
  const auto partes = FilhosDe(sig);
  if (partes.size() != 3 || !EDsig(partes[0], "SignedInfo") ||
      !EDsig(partes[1], "SignatureValue") || !EDsig(partes[2], "KeyInfo"))
    return false;
  const auto si = FilhosDe(partes[0]);
  if (si.size() != 3 || !EDsig(si[0], "CanonicalizationMethod") ||
      AtributoDe(si[0], "Algorithm") != kC14n || !EDsig(si[1], "SignatureMethod") ||
      AtributoDe(si[1], "Algorithm") != std::string(kDsig) + "rsa-sha1" ||
      !EDsig(si[2], "Reference") || AtributoDe(si[2], "URI") != "#" + id)
    return false;
  const auto ref = FilhosDe(si[2]);
  if (ref.size() != 3 || !EDsig(ref[0], "Transforms") || !EDsig(ref[1], "DigestMethod") ||
      AtributoDe(ref[1], "Algorithm") != std::string(kDsig) + "sha1" ||
      !EDsig(ref[2], "DigestValue"))
    return false;
  const auto tr = FilhosDe(ref[0]);
  if (tr.size() != 2 ||
      AtributoDe(tr[0], "Algorithm") != std::string(kDsig) + "enveloped-signature" ||
      AtributoDe(tr[1], "Algorithm") != kC14n)
    return false;
  digest = Trim(TextoDe(ref[2], "DigestValue"));
  xmlNode* x509 = ElementoDe(partes[2], "X509Certificate");
  if (!x509) return false;
  certB64 = TextoDe(x509, "X509Certificate");
  std::string semEspacos;
  for (char c : certB64)
    if (c > ' ') semEspacos += c;
  certB64 = semEspacos;
  return !digest.empty() && !certB64.empty();
}

// A keys manager reads the system's whole CA bundle when it is made, which
// costs far more than a verification: one per CA file, kept for the life of
// the process. Verifications share it one at a time (`trava`).
xmlSecKeysMngr* GerenciadorDeChaves(const std::string& caFile) {
  static std::map<std::string, KeysMngrPtr> gerenciadores;
  KeysMngrPtr& mngr = gerenciadores[caFile];
  if (mngr) return mngr.get();
  KeysMngrPtr novo(xmlSecKeysMngrCreate());
  if (!novo || xmlSecCryptoAppDefaultKeysMngrInit(novo.get()) < 0 ||
      xmlSecCryptoAppKeysMngrCertLoad(novo.get(), caFile.c_str(), xmlSecKeyDataFormatPem,
                                      xmlSecKeyDataTypeTrusted) < 0)
    return nullptr;
  mngr = std::move(novo);
  return mngr.get();
}

std::mutex trava;

}  // namespace

TSignatureCheck VerificarAssinatura(xmlDoc* doc, xmlNode* parent, const char* signedElement,
                                    const std::string& caFile) {
  TSignatureCheck r;
  r.cStat = 298;
  xmlNode* assinado = nullptr;
  xmlNode* sig = nullptr;
  for (xmlNode* c : FilhosDe(parent)) {
    if (!assinado && std::strcmp(reinterpret_cast<const char*>(c->name), signedElement) == 0)
      assinado = c;
    if (EDsig(c, "Signature")) {
      if (sig) return r;  // one signature only
      sig = c;
    }
  }
  if (!assinado || !sig) return r;
  const std::string id = AtributoDe(assinado, "Id");
  std::string certB64;
  if (id.empty() || !FormaPadrao(sig, id, r.digest, certB64)) return r;

  // The signer's certificate, to tell the reasons apart and to read its CNPJ.
  const std::string der = DecodificarBase64(certB64);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return r;

  if (!IniciarXmlSec()) {
    r.cStat = 999;
    return r;
  }
  const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
  xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
  std::lock_guard<std::mutex> travado(trava);
  xmlSecKeysMngr* mngr = GerenciadorDeChaves(caFile);
  if (!mngr) {
    r.cStat = 999;
    return r;
  }
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(mngr));
  if (!ctx) {
    r.cStat = 999;
    return r;
  }
  const int ret = xmlSecDSigCtxVerify(ctx.get(), sig);
  if (ret == 0 && ctx->status == xmlSecDSigStatusSucceeded) {
    r.cStat = 0;
    r.cnpj = CnpjDoCertificado(cert.get());
    r.cpf = CpfDoCertificado(cert.get());
    return r;
  }
  if (ret == 0 || ctx->signKey != nullptr) {
    r.cStat = 297;  // the key was trusted: the content or the value was changed
  } else if (X509_cmp_current_time(X509_get0_notAfter(cert.get())) < 0 ||
             X509_cmp_current_time(X509_get0_notBefore(cert.get())) > 0) {
    r.cStat = 291;
  } else {
    r.cStat = 293;  // no chain to the trusted CA
  }
  return r;
}

bool AssinadoPor(const TSignatureCheck& assinatura, const std::string& cnpj,
                 const std::string& cpf) {
  if (!cnpj.empty())
    return assinatura.cnpj.size() == 14 && assinatura.cnpj.substr(0, 8) == cnpj.substr(0, 8);
  return !cpf.empty() && assinatura.cpf == cpf;
}

}  // namespace nfe::authority

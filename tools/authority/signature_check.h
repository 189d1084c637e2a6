#pragma once
// The authority's check of an XML signature: the standard form of the
// fiscal documents, then libxmlsec1 against the test CA (never our own
// signer), then what the signer's certificate says.
#include <libxml/tree.h>

#include <string>

namespace nfe::authority {

struct TSignatureCheck {
  int cStat = 0;       // 0 when the signature holds; else the authority's rejection
  std::string cnpj;    // the signer's CNPJ (from its certificate)
  std::string cpf;     // the signer's CPF, for a person's certificate
  std::string digest;  // the DigestValue of the signed element
};

// Whether the signer is the one a document names by `cnpj` (the same CNPJ
// base) or by `cpf` (the same CPF). The authority answers 213 when not.
bool AssinadoPor(const TSignatureCheck& assinatura, const std::string& cnpj,
                 const std::string& cpf);

// Checks the Signature that is a child of `parent`, which must sign the
// element `signedElement` (a child of `parent` carrying the Id attribute).
// `caFile` is the only trust.
TSignatureCheck VerificarAssinatura(xmlDoc* doc, xmlNode* parent, const char* signedElement,
                                    const std::string& caFile);

}  // namespace nfe::authority

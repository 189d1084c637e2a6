/*
 * Reads a CNPJ or CPF out of an X.509 certificate with OpenSSL. Each public function first looks
 * among the subject alternative names for an other name with a given OID, keeping only the digits
 * of its text value. If that is missing or the wrong length, it falls back to the digits after the
 * last ':' in the subject common name. A result is returned only at the exact length, 14 for a
 * CNPJ and 11 for a CPF, otherwise "".
 */
#include "tools/authority/client_certificate.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/deleter_from_fn.h"
#include "platform/text.h"

namespace nfe::authority {

namespace {

void LiberarNomes(GENERAL_NAMES* n) { GENERAL_NAMES_free(n); }

// The digits of the certificate's other name `oid` (a text value), "" when
// it has none.
std::string DigitosDoOutroNome(X509* cert, const char* oid) {
  std::unique_ptr<GENERAL_NAMES, DeleterFromFn<LiberarNomes>> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  if (!nomes) return "";
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes.get(), i);
    if (g->type != GEN_OTHERNAME) continue;
    char texto[64];
    // The final argument 1 writes the OID in dotted numeric form, so it compares directly with
    // strings such as "2.16.76.1.3.3".
    OBJ_obj2txt(texto, sizeof texto, g->d.otherName->type_id, 1);
    if (std::string(texto) != oid) continue;
    const ASN1_TYPE* v = g->d.otherName->value;
    // An other name of any other value type is skipped, and the search goes on to later names.
    if (v->type != V_ASN1_OCTET_STRING && v->type != V_ASN1_UTF8STRING &&
        v->type != V_ASN1_PRINTABLESTRING && v->type != V_ASN1_IA5STRING)
      continue;
    const ASN1_STRING* s = v->value.asn1_string;
    return SoDigitos(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                      static_cast<size_t>(ASN1_STRING_length(s))));
  }
  return "";
}

// The digits after ":" in the common name ("NAME:12345678000195").
std::string DigitosDoNomeComum(X509* cert) {
  char cn[512] = {0};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn) <= 0)
    return "";
  const std::string texto = cn;
  // rfind takes the last colon, so "A:B:123" yields "123"; a common name with no colon yields "".
  const auto dp = texto.rfind(':');
  return dp == std::string::npos ? "" : SoDigitos(texto.substr(dp + 1));
}

}  // namespace

std::string CnpjDoCertificado(X509* cert) {
  if (!cert) return "";
  if (const std::string cnpj = DigitosDoOutroNome(cert, "2.16.76.1.3.3"); cnpj.size() == 14)
    return cnpj;
  const std::string cn = DigitosDoNomeComum(cert);
  return cn.size() == 14 ? cn : "";
}

std::string CpfDoCertificado(X509* cert) {
  if (!cert) return "";
  // The holder's birth date (8 digits), then the CPF.
  if (const std::string pf = DigitosDoOutroNome(cert, "2.16.76.1.3.1"); pf.size() >= 19)
    return pf.substr(8, 11);
  const std::string cn = DigitosDoNomeComum(cert);
  return cn.size() == 11 ? cn : "";
}

}  // namespace nfe::authority

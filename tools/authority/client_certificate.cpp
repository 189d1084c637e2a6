#include "tools/authority/client_certificate.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/deleter_from_fn.h"
#include "platform/text.h"

namespace nfe::authority {

namespace {

void LiberarNomes(GENERAL_NAMES* n) { GENERAL_NAMES_free(n); }

}  // namespace

std::string CnpjDoCertificado(X509* cert) {
  if (!cert) return "";
  std::unique_ptr<GENERAL_NAMES, DeleterFromFn<LiberarNomes>> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  if (nomes) {
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
      const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes.get(), i);
      if (g->type != GEN_OTHERNAME) continue;
      char oid[64];
      OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
      if (std::string(oid) != "2.16.76.1.3.3") continue;
      const ASN1_TYPE* v = g->d.otherName->value;
      if (v->type != V_ASN1_OCTET_STRING && v->type != V_ASN1_UTF8STRING &&
          v->type != V_ASN1_PRINTABLESTRING && v->type != V_ASN1_IA5STRING)
        continue;
      const ASN1_STRING* s = v->value.asn1_string;
      const std::string cnpj =
          SoDigitos(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                     static_cast<size_t>(ASN1_STRING_length(s))));
      if (cnpj.size() == 14) return cnpj;
    }
  }
  char cn[512] = {0};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn) > 0) {
    const std::string texto = cn;
    const auto dp = texto.rfind(':');
    if (dp != std::string::npos) {
      const std::string cnpj = SoDigitos(texto.substr(dp + 1));
      if (cnpj.size() == 14) return cnpj;
    }
  }
  return "";
}

}  // namespace nfe::authority

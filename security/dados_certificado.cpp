/*
 * Fills a certificate's derived fields from its distinguished names by plain string search after
 * the first "CN=". The subject gives a company name and a CNPJ or CPF. The issuer gives the
 * certifying authority's name. The setters run these parsers only when the name actually changes.
 */
#include "security/dados_certificado.h"

#include "model/document_validator.h"
#include "platform/text.h"

namespace nfe {

// Returns every field to the state a new object has; the constructor relies on it.
void TDadosCertificado::Clear() {
  FThumbPrint.clear();
  FCertificadora.clear();
  FCNPJ.clear();
  FDataVenc = 0;
  FIssuerName.clear();
  FNumeroSerie.clear();
  FRazaoSocial.clear();
  FSubjectName.clear();
  FTipo = TSSLTipoCertificado::tpcDesconhecido;
  FDER64base.clear();
}

// Setting the same name again is a no-op, so a Certificadora set by hand afterwards survives a
// repeated call.
void TDadosCertificado::IssuerName(const std::string& v) {
  if (v == FIssuerName) return;
  FIssuerName = v;
  FCertificadora = GetCertificadoraFromIssuerName(v);
}

void TDadosCertificado::SubjectName(const std::string& v) {
  if (v == FSubjectName) return;
  FSubjectName = v;
  FRazaoSocial = GetRazaoSocialFromSubjectName(v);
  FCNPJ = GetCNPJFromSubjectName(v);
}

// Takes up to 14 characters after the first ':' following CN=, passes them through SoDigitos and
// keeps them only when the CNPJ or CPF check returns no message: "CN=EMPRESA X:12345678000195"
// gives "12345678000195".
std::string TDadosCertificado::GetCNPJFromSubjectName(const std::string& subjectName) {
  size_t cn = subjectName.find("CN=");
  if (cn == std::string::npos) return {};
  size_t colon = subjectName.find(':', cn);
  if (colon == std::string::npos) return {};
  std::string digitos = SoDigitos(subjectName.substr(colon + 1, 14));
  if (MensagemValidacaoCNPJ(digitos).empty() || MensagemValidacaoCPF(digitos).empty())
    return digitos;
  return {};
}

// Ends at the first ':' after CN=, else the first ',', else the end: "CN=EMPRESA X:123" gives
// "EMPRESA X", "CN=Fulano,O=Z" gives "Fulano".
std::string TDadosCertificado::GetRazaoSocialFromSubjectName(const std::string& subjectName) {
  size_t cn = subjectName.find("CN=");
  if (cn == std::string::npos) return {};
  size_t ini = cn + 3;
  size_t fim = subjectName.find(':', ini);
  if (fim == std::string::npos) fim = subjectName.find(',', ini);
  if (fim == std::string::npos) fim = subjectName.size();
  return subjectName.substr(ini, fim - ini);
}

// Stops before "RFB" when present, else at ',' or the end, then trims, so "CN=AC Exemplo RFB v5"
// gives "AC Exemplo".
std::string TDadosCertificado::GetCertificadoraFromIssuerName(const std::string& issuerName) {
  size_t cn = issuerName.find("CN=");
  if (cn == std::string::npos) return {};
  size_t ini = cn + 3;
  size_t fim = issuerName.find("RFB", ini);
  if (fim == std::string::npos) fim = issuerName.find(',', ini);
  if (fim == std::string::npos) fim = issuerName.size();
  return Trim(issuerName.substr(ini, fim - ini));
}

}  // namespace nfe

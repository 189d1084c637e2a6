#pragma once
// What the authority reads from a merchant's certificate.
#include <openssl/x509.h>

#include <string>

namespace nfe::authority {

// The CNPJ of an ICP-Brasil certificate: its 2.16.76.1.3.3 other name, or
// the digits after ":" in the common name; "" when it has neither.
std::string CnpjDoCertificado(X509* cert);
// The CPF of a person's certificate (e-CPF): its 2.16.76.1.3.1 other name
// (birth date, then CPF), or 11 digits after ":" in the common name.
std::string CpfDoCertificado(X509* cert);

}  // namespace nfe::authority

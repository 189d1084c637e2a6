#pragma once
// The authority's check of an NFC-e QR code: the address of the state's
// query page, the CSC identifier, and the hash recomputed from the CSC.
#include <string>

namespace nfe::authority {

// The QR-code address of a state and environment; "" when unknown.
std::string EnderecoQrCode(int cUF, int tpAmb);

struct TQrCodeEsperado {
  std::string chave;  // the invoice's 44 digits
  int cUF = 0, tpAmb = 0;
  std::string digestValue;  // of the invoice's signature (offline form)
  std::string endereco;     // expected address; "" takes the state's
  std::string csc, idCsc;
};

// 0 when the QR code holds; else 394 (none), 395 (address), 462 (CSC id)
// or 464 (hash or content).
int VerificarQrCode(const std::string& qrCode, const TQrCodeEsperado& esperado);

// The hash the authority expects: SHA-1 of the parameters, the token id and
// the CSC, as upper-case hex.
std::string HashQrCode(const std::string& parametros, const std::string& csc);

}  // namespace nfe::authority

#pragma once
// The NFC-e QR-code text: the authority's address followed by the invoice's
// parameters and a SHA-1 hash over them, the token identifier and the
// taxpayer security code (CSC). The component looks the address up in the
// services table and hands it here with the configured token and code.
#include <string>

#include "model/document_codes.h"
#include "model/layout_codes.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

// veqr000 unless the layout is 4.00; for 4.00 at least veqr100.
TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);

struct TDadosQRCodeNFCe {
  std::string URLBase;  // "URL-QRCode" of the services table
  TpcnVersaoQrCode Versao = TpcnVersaoQrCode::veqr200;
  int CUF = 0;
  TpcnTipoAmbiente TipoAmbiente = TpcnTipoAmbiente::taHomologacao;
  std::string ChaveNFe;
  std::string Destinatario;
  TDateTime DataHoraEmissao = 0;
  Currency ValorTotalNF;
  Currency ValorTotalICMS;
  std::string DigestValue;  // Base64 text of the signature's digest
  std::string IdCSC;        // read as a number, 0 when it is not one
  std::string CSC;          // empty: a stand-in code (CSCSubstituto) is used
};

std::string MontarURLQRCode(const TDadosQRCodeNFCe& dados);

// The code hashed when no CSC is configured: the key's CNPJ root, "CSC" and
// the token identifier, at most 16 characters. The authority rejects QR
// codes made with it; it only keeps the text well formed.
std::string CSCSubstituto(const std::string& chave, const std::string& idToken);

}  // namespace nfe

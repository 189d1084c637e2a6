#pragma once
// The enveloped XML signature values of a signed document and the fixed
// Signature group written from them.
#include <string>

#include "model/gerador.h"

namespace nfe {

class TSignature {
 public:
  TGerador Gerador;  // the group text ends up in Gerador.ArquivoFormatoXML
  std::string URI;   // "#" + Id of the signed element
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  TSignature() = default;
  // A copy takes the four values and gets a fresh generator of its own.
  TSignature(const TSignature& other);
  TSignature& operator=(const TSignature& other);

  void Clear();
  // Copies the four values; the generator is left alone.
  void Assign(const TSignature& source);
  // Writes the group into Gerador.ArquivoFormatoXML; true when the alert
  // list is empty.
  bool GerarXML();
};

}  // namespace nfe

#include "model/signature.h"

namespace nfe {

namespace {

const char* const kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
const char* const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const char* const kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
const char* const kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
const char* const kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// Base64 values are as long as the key and certificate make them: a real
// certificate runs to a few thousand characters, so no lower cap applies.
const int kTamanhoMaximoBase64 = 32767;

std::string Algoritmo(const std::string& tag, const char* algoritmo) {
  return tag + " Algorithm=\"" + algoritmo + "\"/";
}

}  // namespace

TSignature::TSignature(const TSignature& other) { Assign(other); }

TSignature& TSignature::operator=(const TSignature& other) {
  Assign(other);
  return *this;
}

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

void TSignature::Assign(const TSignature& source) {
  if (this == &source) return;
  URI = source.URI;
  DigestValue = source.DigestValue;
  SignatureValue = source.SignatureValue;
  X509Certificate = source.X509Certificate;
}

bool TSignature::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
  // These tags do not open a level of their own when the text is indented.
  Gerador.FIgnorarTagIdentacao =
      std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") +
      "http://www.w3.org/TR/|/Transforms|/Reference|";

  Gerador.wGrupo(std::string("Signature xmlns=\"") + kDsigNamespace + "\"", "XS01");
  Gerador.wGrupo("SignedInfo", "XS02");
  Gerador.wGrupo(Algoritmo("CanonicalizationMethod", kC14N), "XS03");
  Gerador.wGrupo(Algoritmo("SignatureMethod", kRsaSha1), "XS05");
  Gerador.wGrupo("Reference URI=\"" + URI + "\"", "XS07");
  Gerador.wGrupo("Transforms", "XS10");
  Gerador.wGrupo(Algoritmo("Transform", kEnveloped), "SX12");
  Gerador.wGrupo(Algoritmo("Transform", kC14N), "SX12");
  Gerador.wGrupo("/Transforms", "");
  Gerador.wGrupo(Algoritmo("DigestMethod", kSha1), "XS15");
  Gerador.wCampo(TpcnTipoCampo::tcStr, "XS17", "DigestValue", 0, kTamanhoMaximoBase64, 1,
                 DigestValue, "Digest Value", false);
  Gerador.wGrupo("/Reference", "");
  Gerador.wGrupo("/SignedInfo", "");
  Gerador.wCampo(TpcnTipoCampo::tcStr, "XS18", "SignatureValue", 0, kTamanhoMaximoBase64, 1,
                 SignatureValue, "Signature Value", false);
  Gerador.wGrupo("KeyInfo", "XS19");
  Gerador.wGrupo("X509Data", "XS20");
  Gerador.wCampo(TpcnTipoCampo::tcStr, "XS21", "X509Certificate", 0, kTamanhoMaximoBase64, 1,
                 X509Certificate, "X509 Certificate", false);
  Gerador.wGrupo("/X509Data", "");
  Gerador.wGrupo("/KeyInfo", "");
  Gerador.wGrupo("/Signature", "");
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace nfe

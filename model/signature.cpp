#include "model/signature.h"

#include <string_view>

namespace nfe {

namespace {

// The fixed groups, whole: nothing in them changes from run to run.
constexpr std::string_view kSignature = "Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
constexpr std::string_view kCanonicalizationMethod =
    "CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/";
constexpr std::string_view kSignatureMethod =
    "SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/";
constexpr std::string_view kTransformEnveloped =
    "Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/";
constexpr std::string_view kTransformC14N =
    "Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/";
constexpr std::string_view kDigestMethod =
    "DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/";
// These tags do not open a level of their own when the text is indented.
constexpr std::string_view kIgnorarIdentacao =
    "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR/|/Transforms|"
    "/Reference|";

// Base64 values are as long as the key and certificate make them: a real
// certificate runs to a few thousand characters, so no lower cap applies.
const int kTamanhoMaximoBase64 = 32767;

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
  Gerador.FIgnorarTagIdentacao.assign(kIgnorarIdentacao);
  // Signature and Reference close groups opened with attributes: without
  // this their entries would stay in the alert path of every later run.
  Gerador.FecharGruposComAtributos = true;

  Gerador.wGrupo(kSignature, "XS01");
  Gerador.wGrupo("SignedInfo", "XS02");
  Gerador.wGrupo(kCanonicalizationMethod, "XS03");
  Gerador.wGrupo(kSignatureMethod, "XS05");
  std::string reference;
  reference.reserve(URI.size() + 16);
  reference.append("Reference URI=\"").append(URI).push_back('"');
  Gerador.wGrupo(reference, "XS07");
  Gerador.wGrupo("Transforms", "XS10");
  Gerador.wGrupo(kTransformEnveloped, "SX12");
  Gerador.wGrupo(kTransformC14N, "SX12");
  Gerador.wGrupo("/Transforms", "");
  Gerador.wGrupo(kDigestMethod, "XS15");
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

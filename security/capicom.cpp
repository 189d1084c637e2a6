/*
 * Extends the system-store provider so that, after the base class loads a certificate, a
 * CAPICOM-style ICertificate2 of the same certificate is loaded too. It comes either from the PFX
 * bytes or from a store entry with the wanted serial number. LerDadosDoCertificado fills the
 * shared certificate data from that object and keeps a memory store holding it, and
 * DescarregarCertificado releases both forms together. SelecionarCertificado lets the user pick
 * from a store, records the choice's serial number and calls CarregarCertificado.
 */
#include "security/capicom.h"

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/com.h"
#include "security/dfe_ssl.h"

namespace nfe {

TDFeCapicom::TDFeCapicom(TDFeSSL& aDFeSSL) : TDFeWinCrypt(aDFeSSL) {}

TDFeCapicom::~TDFeCapicom() { DescarregarCertificado(); }

void TDFeCapicom::CarregarCertificadoDeDadosPFX() {
  TDFeWinCrypt::CarregarCertificadoDeDadosPFX();
  // From the very bytes the facade holds, so a file, a download or bytes
  // given directly all end with both forms loaded.
  TEscopoCOM com;
  auto cert = std::make_shared<ICertificate2>();
  cert->LoadFromPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha().str());
  FCertificado = std::move(cert);
}

void TDFeCapicom::CarregarCertificadoDeNumeroSerie() {
  // The base load runs first. A store entry with a matching serial number then becomes the CAPICOM
  // form; with no match, FCertificado stays empty.
  TDFeWinCrypt::CarregarCertificadoDeNumeroSerie();
  TEscopoCOM com;
  TCapicomStore store;
  store.Open(static_cast<int>(FpDFeSSL->StoreLocation()), FpDFeSSL->StoreName(), 0);
  FCertificado.reset();
  // The store is closed on both the normal and the throwing path.
  try {
    for (auto& c : store.Certificates()) {
      if (c->SerialNumber() == FpDFeSSL->NumeroSerie()) {
        FCertificado = c;
        break;
      }
    }
  } catch (...) {
    store.Close();
    throw;
  }
  store.Close();
}

// Reads digits kept under that OID in any extension's multi-line text. IExtension::Format writes
// such a line as the OID, '=', then hex byte pairs separated by spaces. After the '=', the spaces
// and the CR left by splitting on '\n' are dropped, the hex becomes bytes, and SoDigitos keeps the
// digit characters. Only the first line naming the OID in each extension is tried; an empty result
// moves on to the next extension.
std::string TDFeCapicom::CNPJDasExtensoesCapicom() {
  const std::string oid = "2.16.76.1.3.3";
  for (const IExtension& ext : FCertificado->Extensions()) {
    const std::string texto = ext.Format(true);
    if (texto.find(oid) == std::string::npos) continue;
    for (const std::string& linha : Split(texto, '\n')) {
      if (linha.find(oid) == std::string::npos) continue;
      const size_t igual = linha.find('=');
      std::string hex;
      if (igual != std::string::npos)
        for (char c : linha.substr(igual + 1))
          if (c != ' ' && c != '\r' && c != '\t') hex.push_back(c);
      // Text that is not hexadecimal holds no digits.
      std::string bytes;
      const std::string cnpj = HexParaBytesValido(hex, bytes) ? SoDigitos(bytes) : "";
      if (!cnpj.empty()) return cnpj;
      break;
    }
  }
  return {};
}

void TDFeCapicom::LerDadosDoCertificado() {
  if (!FCertificado) throw RUROdUZiZarivadev("Certificado Digital não Carregado!");
  TDadosCertificado& d = *FpDadosCertificado;
  d.NumeroSerie(FCertificado->SerialNumber());
  d.SubjectName(FCertificado->SubjectName());
  // The CNPJ comes from the extensions only when nothing filled it earlier.
  if (d.CNPJ().empty()) d.CNPJ(CNPJDasExtensoesCapicom());
  d.DataVenc(FCertificado->ValidToDate());
  d.IssuerName(FCertificado->IssuerName());
  d.Tipo(FCertificado->PrivateKey().IsHardwareDevice() ? TSSLTipoCertificado::tpcA3
                                                       : TSSLTipoCertificado::tpcA1);
  // The signature carries the certificate: a signer that writes it takes it
  // from here, so it is filled as well.
  d.ThumbPrint(ThumbPrintX509(FCertificado->Contexto()->Cert()));
  d.DERBase64(CodificarBase64(DERX509(FCertificado->Contexto()->Cert())));
  // The memory store is made once per loaded certificate and released by DescarregarCertificado.
  if (!FCertStoreMem) {
    auto store = std::make_unique<TCapicomStore>();
    store->Open(static_cast<int>(TSSLStoreLocation::slMemory), "VEVuStore", 0);
    store->Add(FCertificado);
    FCertStoreMem = std::move(store);
  }
}

void TDFeCapicom::DescarregarCertificado() {
  TDFeWinCrypt::DescarregarCertificado();
  FCertificado.reset();
  if (FCertStoreMem) {
    FCertStoreMem->Close();
    FCertStoreMem.reset();
  }
}

std::string TDFeCapicom::SelecionarCertificado() {
  TCapicomStore store;
  store.Open(static_cast<int>(FpDFeSSL->StoreLocation()), FpDFeSSL->StoreName(), 0);
  // An empty store returns no choice without showing the picker.
  const auto escolhidos =
      store.Certificates().empty()
          ? std::vector<ICertificate2Ptr>{}
          : store.Select("Certificado(s) Digital(is) disponível(is)",
                         "Selecione o Certificado Digital para uso no aplicativo", false);
  if (escolhidos.empty()) return {};
  // The value returned is the serial number held in the certificate data after
  // CarregarCertificado.
  FpDFeSSL->NumeroSerie(escolhidos.front()->SerialNumber());
  CarregarCertificado();
  return FpDadosCertificado->NumeroSerie();
}

}  // namespace nfe

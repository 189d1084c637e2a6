/*
 * Implements CAPICOM-like certificate objects over the program's certificate contexts and OpenSSL
 * X509 structures. ICertificate2 wraps a context from a PFX import or a system store and reads its
 * fields through the X509 helpers. Each of its accessors throws EOleException when no context is
 * loaded. IPrivateKey reports the key's provider details, and IExtension renders an extension as
 * text. TCapicomStore lists a system store's certificates as ICertificate2 objects and hands a
 * summary of them to the registered picker.
 */
#include "security/capicom_objects.h"

#include <openssl/x509v3.h>

#include "platform/files.h"
#include "security/certificate_picker.h"
#include "security/com.h"
#include "security/win_crypt.h"

namespace nfe {

// Each of the three key accessors queries DescricaoDaChave afresh and keeps one of its outputs.
int IPrivateKey::ProviderType() const {
  int tipo = 0;
  std::string provedor, container;
  ctx_->DescricaoDaChave(tipo, provedor, container);
  return tipo;
}

std::string IPrivateKey::ProviderName() const {
  int tipo = 0;
  std::string provedor, container;
  ctx_->DescricaoDaChave(tipo, provedor, container);
  return provedor;
}

std::string IPrivateKey::ContainerName() const {
  int tipo = 0;
  std::string provedor, container;
  ctx_->DescricaoDaChave(tipo, provedor, container);
  return container;
}

// Subject alternative names are formatted by hand, so otherName entries show their OID and the DER
// of their value as lower-case hex pairs separated by spaces. For example, bytes 0x04 0x0E give
// "04 0e"; CNPJDasExtensoesCapicom parses that line. Entries are separated by CR LF when
// multiLinha is set, else by ", ".
std::string IExtension::Format(bool multiLinha) const {
  const char* quebra = multiLinha ? "\r\n" : ", ";
  std::string out;
  if (OBJ_obj2nid(X509_EXTENSION_get_object(ext_)) == NID_subject_alt_name) {
    GeneralNamesPtr nomes(static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(ext_)));
    for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
      GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes.get(), i);
      if (!out.empty()) out += quebra;
      if (gn->type != GEN_OTHERNAME) {
        BioPtr bio(BIO_new(BIO_s_mem()));
        GENERAL_NAME_print(bio.get(), gn);
        char* dados = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &dados);
        out.append(dados, static_cast<size_t>(n));
        continue;
      }
      char oid[80];
      // Flag 1 makes OBJ_obj2txt write the dotted numeric form, never a short name.
      OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1);
      unsigned char* der = nullptr;
      // With der null, i2d_ASN1_TYPE allocates the buffer, which OPENSSL_free releases below; a
      // negative length leaves hex empty.
      const int n = i2d_ASN1_TYPE(gn->d.otherName->value, &der);
      std::string hex;
      static const char* digitos = "0123456789abcdef";
      for (int b = 0; b < n; ++b) {
        if (b) hex += ' ';
        hex += digitos[der[b] >> 4];
        hex += digitos[der[b] & 15];
      }
      OPENSSL_free(der);
      out += "Other Name:";
      out += quebra;
      out += "     " + std::string(oid) + "=" + hex;
    }
    return out;
  }
  // Every other extension goes through OpenSSL's own printer, read back from a memory BIO.
  BioPtr bio(BIO_new(BIO_s_mem()));
  X509V3_EXT_print(bio.get(), ext_, 0, 0);
  char* dados = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &dados);
  return std::string(dados, static_cast<size_t>(n));
}

void ICertificate2::Exigir() const {
  if (!ctx_) throw EOleException("O objeto de certificado não foi inicializado");
}

// The last two parameters are ignored. A file that cannot be read becomes an EOleException naming
// the path.
void ICertificate2::Load(const std::string& arquivo, const std::string& senha, int, int) {
  std::string dados;
  try {
    dados = LerArquivo(arquivo);
  } catch (const EVEVuException&) {
    throw EOleException("O sistema não pode encontrar o arquivo especificado: " + arquivo);
  }
  LoadFromPFX(dados, senha);
}

// The import goes into locals first, so a failed import leaves any earlier certificate in place;
// its error reaches the caller as an EOleException.
void ICertificate2::LoadFromPFX(const std::string& dadosPFX, const std::string& senha) {
  std::unique_ptr<TCertStore> store;
  TCertContextPtr ctx;
  try {
    ImportarPFX(dadosPFX, senha, store, ctx);
  } catch (const EVEVuException& e) {
    throw EOleException(e.what());
  }
  store_ = std::move(store);
  ctx_ = std::move(ctx);
}

std::string ICertificate2::SerialNumber() const {
  Exigir();
  return NumeroSerieX509(ctx_->Cert());
}
std::string ICertificate2::SubjectName() const {
  Exigir();
  return SubjectNameX509(ctx_->Cert());
}
std::string ICertificate2::IssuerName() const {
  Exigir();
  return IssuerNameX509(ctx_->Cert());
}
TDateTime ICertificate2::ValidToDate() const {
  Exigir();
  return DataVencX509(ctx_->Cert());
}
IPrivateKey ICertificate2::PrivateKey() const {
  Exigir();
  // A certificate with no private key throws instead of returning an unusable key.
  if (!ctx_->TemChavePrivada()) throw EOleException("Chave privada não encontrada");
  return IPrivateKey(ctx_);
}

std::vector<IExtension> ICertificate2::Extensions() const {
  Exigir();
  std::vector<IExtension> r;
  for (int i = 0; i < X509_get_ext_count(ctx_->Cert()); ++i)
    r.emplace_back(X509_get_ext(ctx_->Cert(), i));
  return r;
}

void TCapicomStore::Open(int location, const std::string& nome, int) {
  certificados_.clear();
  // A memory store opens empty without touching any system store.
  if (location == static_cast<int>(TSSLStoreLocation::slMemory)) return;
  auto store = TCertStore::AbrirSistema(static_cast<TSSLStoreLocation>(location), nome);
  if (!store)
    throw EOleException("Não foi possível abrir o repositório de certificados \"" + nome + "\"");
  for (auto& c : store->Certificados()) certificados_.push_back(std::make_shared<ICertificate2>(c));
}

std::vector<ICertificate2Ptr> TCapicomStore::Select(const std::string& titulo,
                                                    const std::string& texto, bool) {
  // With no picker registered or no certificates, the result is empty without asking. The list is
  // filled in certificados_ order, so the picker's index maps straight back, and an index out of
  // range gives an empty result.
  if (!SelecaoDeCertificado() || certificados_.empty()) return {};
  TListaCertificados lista;
  for (auto& c : certificados_) {
    TDadosCertificado& d = lista.New();
    d.NumeroSerie(c->SerialNumber());
    d.SubjectName(c->SubjectName());
    d.IssuerName(c->IssuerName());
    d.DataVenc(c->ValidToDate());
  }
  const int i = SelecaoDeCertificado()(lista, titulo, texto);
  if (i < 0 || i >= static_cast<int>(certificados_.size())) return {};
  return {certificados_[static_cast<size_t>(i)]};
}

}  // namespace nfe

/*
 * Certificate services for TDFeWinCrypt built on TCertContext and TCertStore wrappers around X509:
 * identity fields, PFX import and export, PIN entry for hardware keys, and hashing or signing of
 * streams. A provider keeps its store, its certificate context and a cached PFX, loads them lazily
 * and drops them in DescarregarCertificado. The process-wide SerieComPIN list, guarded by its
 * mutex, records which serials already had their PIN set, so each card gets it once per process,
 * and the unload of that certificate clears it again. Failures are thrown with the last crypt
 * error appended in hex.
 */
#include "security/win_crypt.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <istream>
#include <memory>
#include <mutex>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/certificate_picker.h"
#include "security/dfe_ssl.h"

namespace nfe {

namespace {

// Serial numbers (each followed by ",") of the token certificates whose PIN
// this process has set; shared by every provider of the process.
std::mutex travaSerieComPIN;
// Example content after two tokens have had their PIN set: "8A1B2C3D,1234,".
std::string SerieComPIN;

// Eight upper-case hex digits with zero padding; for example, 255 gives "000000FF".
std::string CodigoErroHex(uint32_t codigo) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", codigo);
  return buf;
}

// Bytes fed to the hash per read.
const size_t BlocoLeitura = 32768;

// The digest over the whole stream, read again from its start.
std::unique_ptr<TCryptHash> HashDoStream(std::istream& AStream, TSSLDgst Digest) {
  auto hash = TCryptHash::Criar(Digest);
  if (!hash) {
    if (UltimoErroCrypt() == CodigoErroCrypt::BadAlgId)
      throw RUROdUZiZarivadev("O Provedor de Criptografia não suporta o algoritmo: " +
                              NomeDoDigest(Digest));
    throw RUROdUZiZarivadev("CryptCreateHash");
  }
  // A stream left at end of file or in a failed state would not seek, so its flags are cleared
  // first and the whole stream is hashed from the start.
  AStream.clear();
  AStream.seekg(0, std::ios::beg);
  std::string bloco(BlocoLeitura, '\0');
  while (AStream) {
    AStream.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
    std::streamsize n = AStream.gcount();
    // The final short read sets failbit but still reports its byte count, so that last block is
    // hashed and the while test then ends the loop.
    if (n <= 0) break;
    if (!hash->Atualizar(std::string_view(bloco.data(), static_cast<size_t>(n))))
      throw RUROdUZiZarivadev("CryptHashData");
  }
  return hash;
}

}  // namespace

// --- routines of the unit -------------------------------------------------------

std::string DescricaoErroProvedor(uint32_t codigo) {
  // 0 means "describe the last crypt error".
  if (codigo == 0) codigo = UltimoErroCrypt();
  switch (codigo) {
    case CodigoErroCrypt::ProvedorNaoEncontrado:
      return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
    case CodigoErroCrypt::KeysetNaoAbre:
      return "O recipiente da chave não pôde ser aberto";
    case CodigoErroCrypt::ChaveCorrompida:
      return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
    default:
      return "Falha em obter Provedor de Criptografia do Certificado. Erro: " +
             CodigoErroHex(codigo);
  }
}

// Each of these accessors returns an empty string (or 0 for the date) for a null context, so
// callers need no check.
std::string NumeroSerieDoCertificado(TCertContext* ctx) {
  return ctx ? NumeroSerieX509(ctx->Cert()) : "";
}
std::string ThumbPrintDoCertificado(TCertContext* ctx) {
  return ctx ? ThumbPrintX509(ctx->Cert()) : "";
}
std::string SubjectNameDoCertificado(TCertContext* ctx) {
  return ctx ? SubjectNameX509(ctx->Cert()) : "";
}
std::string IssuerNameDoCertificado(TCertContext* ctx) {
  return ctx ? IssuerNameX509(ctx->Cert()) : "";
}
TDateTime DataVencDoCertificado(TCertContext* ctx) { return ctx ? DataVencX509(ctx->Cert()) : 0; }
std::string DERBase64DoCertificado(TCertContext* ctx) {
  return ctx ? CodificarBase64(DERX509(ctx->Cert())) : "";
}

// Throws when no private key is reachable; PreencherDadosCertificado catches this and records the
// type as unknown.
bool ChaveEmHardware(TCertContext* ctx) {
  if (!ctx || !ctx->TemChavePrivada())
    throw RUROdUZiZarivadev(DescricaoErroProvedor(CodigoErroCrypt::KeysetNaoAbre));
  return ctx->ChaveEmHardware();
}

namespace {
// An OtherName value: the content of an OCTET STRING (tag 4, one length
// byte) or the bytes as they come, trimmed of blanks and control characters.
std::string ValorOtherName(const std::string& der) {
  // Example: A0 0D 04 0B followed by 11 characters loses the [0] tag and its length byte, and then
  // the OCTET STRING tag 04 with length 0B yields those 11 characters. Bytes that do not start
  // with 04 are kept whole.
  std::string v = der;
  // The value of an OtherName is written inside an explicit [0] tag.
  if (v.size() >= 2 && static_cast<unsigned char>(v[0]) == 0xA0) v = v.substr(2);
  if (v.size() >= 2 && v[0] == 4) v = v.substr(2, static_cast<unsigned char>(v[1]));
  return Trim(v);
}
}  // namespace

std::string CNPJDoCertificado(TCertContext* ctx) { return ctx ? CNPJDoX509(ctx->Cert()) : ""; }

std::string CNPJDoX509(X509* cert) {
  if (!cert) return {};
  // A 2.16.76.1.3.3 value wins, even when a CPF is also present; only its first 14 characters are
  // kept.
  std::string cnpj = ValorOtherName(OtherNameX509(cert, "2.16.76.1.3.3"));
  if (!cnpj.empty()) return cnpj.substr(0, 14);
  std::string pf = ValorOtherName(OtherNameX509(cert, "2.16.76.1.3.1"));
  // Needs more than 8 characters; substr keeps up to 11 of them, fewer if the value is short.
  if (pf.size() > 8) return pf.substr(8, 11);
  return {};
}

void InfoDoProvedorDaChave(TCertContext* ctx, int& tipo, std::string& provedor,
                           std::string& container) {
  if (!ctx || !ctx->TemChavePrivada())
    throw RUROdUZiZarivadev("GetProviderInfo: Erro obtendo CERT_KEY_PROV_INFO_PROP_ID");
  ctx->DescricaoDaChave(tipo, provedor, container);
}

// Checks the blob and then the password before importing, so each failure has its own message. The
// chosen context is the first certificate whose private key can actually be acquired. ctx is
// cleared first, but store keeps the imported set even when no usable certificate is found.
void ImportarPFX(const std::string& dadosPFX, const std::string& senha,
                 std::unique_ptr<TCertStore>& store, TCertContextPtr& ctx) {
  if (!PFXIsPFXBlob(dadosPFX))
    throw RUROdUZiZarivadev("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
  if (!PFXVerifyPassword(dadosPFX, senha))
    throw RUROdUZiZarivadev("PFXDataToCertContextWinApi: Senha informada está errada");
  store = PFXImportCertStore(dadosPFX, senha);
  if (!store)
    throw RUROdUZiZarivadev("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
                            CodigoErroHex(UltimoErroCrypt()));
  ctx.reset();
  for (auto& c : store->Certificados()) {
    if (c->TemChavePrivada() && c->AdquirirChavePrivada()) {
      ctx = c;
      break;
    }
  }
  if (!ctx)
    throw RUROdUZiZarivadev(
        "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
}

// Walks up from the certificate for at most 10 levels, each time taking the first other store
// certificate that issued the current one, and stops when none is found or after adding a
// self-issued root. Without a store the PFX holds no chain.
std::string ExportarPFX(TCertContext* ctx, const std::string& senha, TCertStore* store) {
  if (!ctx || !ctx->ChaveExportavel())
    throw RUROdUZiZarivadevNoPrivateKey("Certificado não permite Exportar Chave Privada.");
  // The chain: the issuers found among the certificates at hand.
  std::vector<X509*> cadeia;
  X509* atual = ctx->Cert();
  for (int nivel = 0; store && nivel < 10; ++nivel) {
    X509* emissor = nullptr;
    for (auto& c : store->Certificados()) {
      if (c->Cert() != atual && X509_check_issued(c->Cert(), atual) == X509_V_OK) {
        emissor = c->Cert();
        break;
      }
    }
    if (!emissor || emissor == atual) break;
    cadeia.push_back(emissor);
    if (X509_check_issued(emissor, emissor) == X509_V_OK) break;  // a root
    atual = emissor;
  }
  std::string pfx = PFXExportCert(*ctx, cadeia, senha);
  if (pfx.empty())
    throw RUROdUZiZarivadev("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " +
                            CodigoErroHex(UltimoErroCrypt()));
  return pfx;
}

namespace {
// Wrong and blocked PINs always throw; other nonzero codes, apart from 1008, throw only when
// levantarOutrosErros is set.
void TratarErroPIN(uint32_t codigo, bool levantarOutrosErros) {
  if (codigo == 0 || codigo == 1008) return;
  if (codigo == CodigoErroCrypt::PinErrado)
    throw RUROdUZiZarivadev("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  if (codigo == CodigoErroCrypt::PinBloqueado)
    throw RUROdUZiZarivadev(
        "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi "
        "atingido");
  if (levantarOutrosErros)
    throw RUROdUZiZarivadev("Falha ao Definir PIN do Certificado. Erro: " + CodigoErroHex(codigo));
}
}  // namespace

// Keys held in software need no PIN, so nothing is sent for them.
void DefinirPIN(TCertContext* ctx, const std::string& pin, bool levantarOutrosErros) {
  if (!ctx || !ctx->TemChavePrivada())
    throw RUROdUZiZarivadev(DescricaoErroProvedor(CodigoErroCrypt::KeysetNaoAbre));
  if (!ctx->ChaveEmHardware()) return;
  TratarErroPIN(ctx->DefinirPIN(pin), levantarOutrosErros);
}

// --- TDFeWinCrypt ------------------------------------------------------------------

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& aDFeSSL) : TDFeSSLCryptClass(aDFeSSL) { Clear(); }

// Unloading here also clears a PIN this process set on the card.
TDFeWinCrypt::~TDFeWinCrypt() { DescarregarCertificado(); }

TCertContext* TDFeWinCrypt::CertContextWinApi() {
  CarregarCertificadoSeNaoLido();
  return FpCertContext.get();
}

// Cached after the first call. The PFX bytes given to TDFeSSL are preferred; otherwise the
// certificate is exported from its store, which requires an exportable key.
std::string TDFeWinCrypt::CertPFXData() {
  if (FpPFXData.empty()) {
    CarregarCertificadoSeNaoLido();
    if (!FpDFeSSL->DadosPFX().empty())
      FpPFXData = TBytesSeguros(FpDFeSSL->DadosPFX());
    else
      FpPFXData =
          TBytesSeguros(ExportarPFX(FpCertContext.get(), FpDFeSSL->Senha().str(), FpStore.get()));
  }
  return FpPFXData.str();
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  ImportarPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha().str(), FpStore, FpCertContext);
}

// Does nothing once a store is open; any location other than LocalMachine opens the current user's
// store.
void TDFeWinCrypt::AbrirStore() {
  if (FpStore) return;
  TSSLStoreLocation local = FpDFeSSL->StoreLocation() == TSSLStoreLocation::slLocalMachine
                                ? TSSLStoreLocation::slLocalMachine
                                : TSSLStoreLocation::slCurrentUser;
  FpStore = TCertStore::AbrirSistema(local, FpDFeSSL->StoreName());
  if (!FpStore)
    throw RUROdUZiZarivadev(
        "TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL->StoreName() +
        " Location: " + std::to_string(static_cast<int>(FpDFeSSL->StoreLocation())));
}

// The first certificate whose serial string equals the configured one exactly is taken.
void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  AbrirStore();
  for (auto& c : FpStore->Certificados()) {
    if (NumeroSerieDoCertificado(c.get()) == FpDFeSSL->NumeroSerie()) {
      FpCertContext = c;
      return;
    }
  }
  throw RUROdUZiZarivadev("Certificado Série: \"" + FpDFeSSL->NumeroSerie() +
                          "\", não encontrado!");
}

// comTipo is off when listing a store, which skips probing each certificate's key.
void TDFeWinCrypt::PreencherDadosCertificado(TDadosCertificado& dados, TCertContext& ctx,
                                             bool comTipo) {
  dados.Clear();
  if (comTipo) {
    try {
      dados.Tipo(ChaveEmHardware(&ctx) ? TSSLTipoCertificado::tpcA3 : TSSLTipoCertificado::tpcA1);
    } catch (const std::exception&) {
      dados.Tipo(TSSLTipoCertificado::tpcDesconhecido);
    }
  }
  dados.NumeroSerie(NumeroSerieDoCertificado(&ctx));
  dados.ThumbPrint(ThumbPrintDoCertificado(&ctx));
  dados.SubjectName(SubjectNameDoCertificado(&ctx));
  if (dados.CNPJ().empty()) dados.CNPJ(CNPJDoCertificado(&ctx));
  dados.DataVenc(DataVencDoCertificado(&ctx));
  dados.IssuerName(IssuerNameDoCertificado(&ctx));
  dados.DERBase64(DERBase64DoCertificado(&ctx));
}

// After the fields are read, an A3 certificate gets the configured password as its PIN, at most
// once per serial per process. The serial is recorded only after DefinirPIN succeeds, and the
// mutex is not held while the PIN is sent.
void TDFeWinCrypt::LerDadosDoCertificado() {
  if (!FpCertContext) throw RUROdUZiZarivadev("Certificado Digital não Carregado!");
  PreencherDadosCertificado(*FpDadosCertificado, *FpCertContext, true);
  FpCertificadoLido = true;

  if (FpDadosCertificado->Tipo() != TSSLTipoCertificado::tpcA3) return;
  TBytesSeguros senha = FpDFeSSL->Senha();
  if (senha.empty()) return;
  const std::string marca = FpDadosCertificado->NumeroSerie() + ",";
  {
    std::lock_guard<std::mutex> lock(travaSerieComPIN);
    if (SerieComPIN.find(marca) != std::string::npos) return;
  }
  try {
    DefinirPIN(FpCertContext.get(), senha.str(), false);
  } catch (const RUROdUZiZarivadev&) {
    // The same wrong PIN must not be offered to the card again.
    FpDFeSSL->Senha("");
    throw;
  }
  std::lock_guard<std::mutex> lock(travaSerieComPIN);
  SerieComPIN += marca;
}

std::string TDFeWinCrypt::Versao() {
  return std::string("libcrypto ") + OpenSSL_version(OPENSSL_VERSION_STRING);
}

// RMD160 is refused. When signing, the certificate and key are obtained before the stream is
// hashed. The last crypt error is reset to 0 so that the code appended on failure comes from this
// call; exceptions of other types pass through unwrapped.
std::string TDFeWinCrypt::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
  if (Digest == TSSLDgst::dgstRMD160)
    throw RUROdUZiZarivadev("Digest " + NomeDoDigest(Digest) + " não suportado em " + ClassName());
  std::string etapa;
  try {
    DefinirUltimoErroCrypt(0);
    EVP_PKEY* chave = nullptr;
    if (Assina) {
      CarregarCertificadoSeNaoLido();
      if (!FpCertContext)
        throw RUROdUZiZarivadev("Certificado não pode ser carregado po MS CryptoAPI");
      chave = FpCertContext->AdquirirChavePrivada();
      if (!chave) throw RUROdUZiZarivadev(DescricaoErroProvedor());
    }
    const auto hash = HashDoStream(AStream, Digest);
    // Without signing, the raw digest bytes are returned.
    if (!Assina) return hash->Valor();
    std::string assinaturaLE;
    if (!hash->Assinar(chave, assinaturaLE)) throw RUROdUZiZarivadev("CryptSignHash");
    // The system gives the signature least significant byte first; RSA
    // PKCS #1 v1.5 defines it big-endian. Its full length is kept.
    return std::string(assinaturaLE.rbegin(), assinaturaLE.rend());
  } catch (const RUROdUZiZarivadev& e) {
    throw RUROdUZiZarivadev(std::string(e.what()) + " , erro: $" +
                            CodigoErroHex(UltimoErroCrypt()));
  }
}

// Without a signature, the check only asks whether the digest bytes occur anywhere inside Hash.
// With one, Hash is taken big-endian and reversed into the order Verificar takes, mirroring
// CalcHash.
bool TDFeWinCrypt::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                               bool Assinado) {
  if (Digest == TSSLDgst::dgstRMD160)
    throw RUROdUZiZarivadev("Digest " + NomeDoDigest(Digest) + " não suportado em " + ClassName());
  if (Assinado && !FpCertContext) CarregarCertificado();
  try {
    DefinirUltimoErroCrypt(0);
    const auto hash = HashDoStream(AStream, Digest);
    if (!Assinado) return Hash.find(hash->Valor()) != std::string::npos;
    // X509_get0_pubkey returns the certificate's own key object, which must not be freed here.
    EVP_PKEY* publica = X509_get0_pubkey(FpCertContext->Cert());
    if (!publica) throw RUROdUZiZarivadev("CryptImportPublicKeyInfo");
    bool valida = false;
    if (!hash->Verificar(publica, std::string(Hash.rbegin(), Hash.rend()), valida))
      throw RUROdUZiZarivadev("CryptVerifySignature");
    return valida;
  } catch (const RUROdUZiZarivadev& e) {
    throw RUROdUZiZarivadev(std::string(e.what()) + " , erro: $" +
                            CodigoErroHex(UltimoErroCrypt()));
  }
}

// Every entry for this serial is removed from the shared list, and only a certificate whose PIN
// this process set gets an empty PIN sent to it; any error while doing so is ignored. The serial
// is read before the base class clears the certificate data.
void TDFeWinCrypt::DescarregarCertificado() {
  const std::string marca = FpDadosCertificado->NumeroSerie() + ",";
  if (!FpDadosCertificado->NumeroSerie().empty()) {
    bool tinhaPIN = false;
    {
      std::lock_guard<std::mutex> lock(travaSerieComPIN);
      size_t p;
      while ((p = SerieComPIN.find(marca)) != std::string::npos) {
        SerieComPIN.erase(p, marca.size());
        tinhaPIN = true;
      }
    }
    if (tinhaPIN && FpCertContext) {
      try {
        DefinirPIN(FpCertContext.get(), "", false);
      } catch (...) {
      }
    }
  }
  FpCertContext.reset();
  FpStore.reset();
  FpPFXData.Limpar();
  TDFeSSLCryptClass::DescarregarCertificado();
}

// The picker sees the store's certificates in store order, so its index maps straight onto lista.
// With no picker, or an index out of range, nothing is loaded and "" is returned. The second
// unload closes the store before the chosen serial is loaded.
std::string TDFeWinCrypt::SelecionarCertificado() {
  std::string resultado;
  DescarregarCertificado();
  AbrirStore();
  TListaCertificados lista;
  for (auto& c : FpStore->Certificados()) PreencherDadosCertificado(lista.New(), *c, false);
  int escolhido = SelecaoDeCertificado()
                      ? SelecaoDeCertificado()(lista, "Selecione um Certificado",
                                               "Selecione o Certificado que deseja utilizar:")
                      : -1;
  DescarregarCertificado();
  if (escolhido >= 0 && escolhido < lista.Count()) {
    resultado = lista.Items(escolhido).NumeroSerie();
    FpDFeSSL->NumeroSerie(resultado);
    CarregarCertificado();
  }
  return resultado;
}

// A store that was closed on entry is closed again, so the provider's state is left as it was.
void TDFeWinCrypt::LerCertificadosStore() {
  FpListaCertificados->Clear();
  const bool estavaAberta = FpStore != nullptr;
  AbrirStore();
  for (auto& c : FpStore->Certificados())
    PreencherDadosCertificado(FpListaCertificados->New(), *c, false);
  if (!estavaAberta) FpStore.reset();
}

// Builds a context straight from the decoded DER, without looking it up in the store, so no
// private key is attached. Invalid DER gives false; otherwise the result is whether a subject name
// was read.
bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  DescarregarCertificado();
  std::string der = DecodificarBase64(DadosX509Base64);
  AbrirStore();
  X509Ptr cert = X509DeDER(der);
  if (!cert) return false;
  FpCertContext = std::make_shared<TCertContext>(std::move(cert));
  PreencherDadosCertificado(*FpDadosCertificado, *FpCertContext, false);
  return !FpDadosCertificado->SubjectName().empty();
}

}  // namespace nfe

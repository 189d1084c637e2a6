/*
 * Encrypts the settings file's secrets with AES-256-GCM under a 32-byte key kept as hex in the
 * installation's key file. Cifrar creates that key on first use, while Decifrar only reads it, so
 * decrypting before anything was ever encrypted throws. An encrypted value is the marker followed
 * by Base64 of a 12-byte random nonce, the ciphertext and a 16-byte tag. A value without the
 * marker is handed back unchanged.
 */
#include "monitor/cofre_segredos.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr int kTamanhoChave = 32;
constexpr int kTamanhoNonce = 12;
constexpr int kTamanhoTag = 16;

using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Throws rather than handing back an empty pointer; the deleter frees the context on every way
// out, the later throws included.
CtxPtr NovoContexto() {
  CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw EVEVuException("Falha ao preparar a cifra dos segredos.");
  return ctx;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

TCofreSegredos::TCofreSegredos(std::string arquivoChave) : arquivoChave_(std::move(arquivoChave)) {}

bool TCofreSegredos::EstaCifrado(const std::string& valor) {
  return StartsText(MarcaSegredoCifrado, valor);
}

// The file's trimmed text must decode to exactly 32 bytes, so 64 hex digits; anything else throws.
// With criar false a missing file throws; with criar true a random key is made and written
// atomically with owner-only access.
TBytesSeguros TCofreSegredos::Chave(bool criar) const {
  if (ArquivoExiste(arquivoChave_)) {
    TBytesSeguros hex(Trim(LerArquivo(arquivoChave_)));
    TBytesSeguros chave(HexParaBytes(hex.str()));
    if (chave.str().size() != kTamanhoChave)
      throw EVEVuException("Chave dos segredos inválida: " + arquivoChave_);
    return chave;
  }
  if (!criar) throw EVEVuException("Chave dos segredos não encontrada: " + arquivoChave_);
  TBytesSeguros chave(std::string(kTamanhoChave, '\0'));
  if (RAND_bytes(Bytes(chave.str()), kTamanhoChave) != 1)
    throw EVEVuException("Falha ao gerar a chave dos segredos.");
  TBytesSeguros hex(BytesParaHex(chave.str()));
  GravarArquivoAtomico(arquivoChave_, hex.str(), 0600);
  return chave;
}

std::string TCofreSegredos::Cifrar(const std::string& texto) {
  if (texto.empty()) return "";
  const TBytesSeguros chave = Chave(true);
  // Laid out as nonce, ciphertext, tag. GCM's ciphertext is as long as the text, so 5 bytes of
  // text give 12 + 5 + 16 = 33 bytes.
  std::string saida(kTamanhoNonce + texto.size() + kTamanhoTag, '\0');
  // A fresh nonce on each call, so the same text encrypts to a different value each time.
  if (RAND_bytes(Bytes(saida), kTamanhoNonce) != 1)
    throw EVEVuException("Falha ao cifrar um segredo.");
  CtxPtr ctx = NovoContexto();
  int n = 0;
  // The nonce is passed as the IV, whose default GCM length is 12 bytes. The tag is read after
  // Final and stored right after the ciphertext.
  const bool ok =
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(chave.str()), Bytes(saida)) ==
          1 &&
      EVP_EncryptUpdate(ctx.get(), Bytes(saida) + kTamanhoNonce, &n, Bytes(texto),
                        static_cast<int>(texto.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), Bytes(saida) + kTamanhoNonce + n, &n) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoTag,
                          Bytes(saida) + kTamanhoNonce + texto.size()) == 1;
  if (!ok) throw EVEVuException("Falha ao cifrar um segredo.");
  return MarcaSegredoCifrado + CodificarBase64(saida);
}

TBytesSeguros TCofreSegredos::Decifrar(const std::string& valor) const {
  if (!EstaCifrado(valor)) return TBytesSeguros(valor);
  // sizeof counts the array's terminating null, hence the minus one.
  const std::string b64 = valor.substr(sizeof(MarcaSegredoCifrado) - 1);
  if (!EhBase64(b64)) throw EVEVuException("Segredo cifrado ilegível.");
  const std::string dados = DecodificarBase64(b64);
  // Under 28 bytes there is no room for nonce and tag. The 33-byte example gives tamanho 5 and a
  // tag read from offset 17.
  if (dados.size() < kTamanhoNonce + kTamanhoTag) throw EVEVuException("Segredo cifrado ilegível.");
  const TBytesSeguros chave = Chave(false);
  const size_t tamanho = dados.size() - kTamanhoNonce - kTamanhoTag;
  TBytesSeguros texto(std::string(tamanho, '\0'));
  std::string tag = dados.substr(kTamanhoNonce + tamanho);
  CtxPtr ctx = NovoContexto();
  int n = 0;
  const bool ok =
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(chave.str()), Bytes(dados)) ==
          1 &&
      EVP_DecryptUpdate(ctx.get(), Bytes(texto.str()), &n, Bytes(dados) + kTamanhoNonce,
                        static_cast<int>(tamanho)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoTag, Bytes(tag)) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), Bytes(texto.str()) + n, &n) == 1;
  // A wrong key or any changed byte makes the tag check in Final fail, so every such case ends
  // here.
  if (!ok) throw EVEVuException("Segredo cifrado não confere com a chave desta instalação.");
  return texto;
}

}  // namespace nfe

/*
 * Seals and opens secret strings with AES-256-GCM under a 32-byte key derived with
 * PBKDF2-HMAC-SHA256 from the caller's key text, or from the user's random key file when that text
 * is empty. SelarSegredo draws a fresh salt and nonce, derives the key from that salt, encrypts,
 * and returns the prefix followed by Base64 of salt, nonce, ciphertext and tag. AbrirSegredo
 * splits the same layout apart, and the GCM tag check rejects a wrong key or any altered byte. The
 * key file is created on first need by writing a private temporary file and linking it into place.
 */
#include "client/ini_secrets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/deleter_from_fn.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/secure_bytes.h"

namespace nfe {

namespace {

// Marks a sealed value; it is stripped before Base64 decoding.
constexpr std::string_view Prefixo = "$VEVu1$";
// Sizes in bytes. Even an empty secret decodes to 16 + 12 + 16 = 44 bytes; a 5-byte secret gives
// 49 bytes, 68 Base64 characters, 75 with the prefix. Changing any of these makes values sealed
// earlier unreadable.
constexpr size_t TamSal = 16, TamNonce = 12, TamTag = 16, TamChave = 32;
// Part of the derivation: another count derives another key, and values sealed before could no
// longer be opened.
constexpr int Iteracoes = 10000;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, DeleterFromFn<EVP_CIPHER_CTX_free>>;

// Throws when the generator fails, instead of returning the unfilled zero bytes.
std::string Aleatorios(size_t n) {
  std::string r(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(r.data()), static_cast<int>(n)) != 1)
    throw RUROdUZiZarivadev("Falha ao gerar números aleatórios para proteger a configuração");
  return r;
}

// The user's random key, created once with owner-only rights. Two programs
// starting together may race: the first link wins, the other reads it.
TBytesSeguros ChaveDoUsuario() {
  const std::string arquivo = ArquivoChaveSegredos();
  if (!ArquivoExiste(arquivo)) {
    const std::string pasta = arquivo.substr(0, arquivo.rfind('/'));
    CriarPastas(pasta);
    ::chmod(pasta.c_str(), 0700);
    // mkstemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::string modelo = pasta + "/.chave_XXXXXX";
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    const int fd = ::mkstemp(nome.data());
    if (fd < 0)
      throw RUROdUZiZarivadev("Não foi possível criar a chave da configuração: " + arquivo);
    TBytesSeguros chave(Aleatorios(TamChave));
    // Short-circuits at the first failed step; fsync runs before the link, so the name never
    // points at a key that is not yet on disk.
    const bool gravou =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, chave.str().data(), TamChave) == static_cast<ssize_t>(TamChave) &&
        ::fsync(fd) == 0;
    ::close(fd);
    // link does not replace an existing name; EEXIST means another process linked its key first,
    // and that key is the one read below.
    const bool ligou = gravou && (::link(nome.data(), arquivo.c_str()) == 0 || errno == EEXIST);
    ::unlink(nome.data());
    if (!ligou)
      throw RUROdUZiZarivadev("Não foi possível criar a chave da configuração: " + arquivo);
  }
  // Read back even after creating it, so processes that raced end up with the same key.
  TBytesSeguros chave(LerArquivo(arquivo));
  // Any file that is not exactly 32 bytes is rejected rather than used as key material.
  if (chave.str().size() != TamChave)
    throw RUROdUZiZarivadev("Chave da configuração inválida: " + arquivo);
  return chave;
}

TBytesSeguros DerivarChave(std::string_view chave, std::string_view sal) {
  // An empty key text means the user's key file, read again on each call.
  TBytesSeguros material = chave.empty() ? ChaveDoUsuario() : TBytesSeguros(std::string(chave));
  TBytesSeguros derivada(std::string(TamChave, '\0'));
  // The same material and salt always give the same 32 bytes, which is what lets AbrirSegredo
  // rebuild the key from the stored salt.
  if (PKCS5_PBKDF2_HMAC(material.str().data(), static_cast<int>(material.str().size()),
                        reinterpret_cast<const unsigned char*>(sal.data()),
                        static_cast<int>(sal.size()), Iteracoes, EVP_sha256(),
                        static_cast<int>(TamChave),
                        reinterpret_cast<unsigned char*>(derivada.str().data())) != 1)
    throw RUROdUZiZarivadev("Falha ao derivar a chave da configuração");
  return derivada;
}

}  // namespace

// XDG_CONFIG_HOME is used only when it is an absolute path; otherwise ~/.config, and with neither
// set this throws.
std::string ArquivoChaveSegredos() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    throw RUROdUZiZarivadev("Pasta de configuração do usuário não encontrada");
  }
  return ComBarraFinal(base) + "VEVuNFe/chave_segredos";
}

bool EhSegredoSelado(std::string_view valor) { return valor.starts_with(Prefixo); }

// Fresh salt and nonce on each call, so sealing the same secret twice gives different text.
std::string SelarSegredo(std::string_view segredo, std::string_view chave) {
  const std::string sal = Aleatorios(TamSal);
  const std::string nonce = Aleatorios(TamNonce);
  const TBytesSeguros k = DerivarChave(chave, sal);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // GCM output is as long as its input, so the buffer is the size of the secret and Final adds
  // nothing to it.
  std::string selado(segredo.size(), '\0');
  std::string tag(TamTag, '\0');
  int n = 0, fim = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(k.str().data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(selado.data()), &n,
                        reinterpret_cast<const unsigned char*>(segredo.data()),
                        static_cast<int>(segredo.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(selado.data()) + n, &fim) !=
          1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TamTag), tag.data()) !=
          1)
    throw RUROdUZiZarivadev("Falha ao proteger um valor da configuração");
  // Salt and nonce are stored next to the ciphertext because opening needs both.
  return std::string(Prefixo) + CodificarBase64(sal + nonce + selado + tag);
}

std::string AbrirSegredo(std::string_view valor, std::string_view chave) {
  const char* erro =
      "Não foi possível ler um valor protegido da configuração (chave diferente ou valor "
      "alterado)";
  // Unsealed values get the same message as tampered ones.
  if (!EhSegredoSelado(valor)) throw RUROdUZiZarivadev(erro);
  const std::string bytes = DecodificarBase64(valor.substr(Prefixo.size()));
  // Fewer than 44 bytes cannot hold salt, nonce and tag.
  if (bytes.size() < TamSal + TamNonce + TamTag) throw RUROdUZiZarivadev(erro);
  const std::string sal = bytes.substr(0, TamSal);
  const std::string nonce = bytes.substr(TamSal, TamNonce);
  // The ciphertext is whatever lies between nonce and tag, possibly empty.
  const std::string selado =
      bytes.substr(TamSal + TamNonce, bytes.size() - TamSal - TamNonce - TamTag);
  std::string tag = bytes.substr(bytes.size() - TamTag);
  const TBytesSeguros k = DerivarChave(chave, sal);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  TBytesSeguros aberto(std::string(selado.size(), '\0'));
  int n = 0, fim = 0;
  // The tag is set before DecryptFinal, which is the step that checks it.
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(k.str().data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(aberto.str().data()), &n,
                        reinterpret_cast<const unsigned char*>(selado.data()),
                        static_cast<int>(selado.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TamTag), tag.data()) !=
          1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(aberto.str().data()) + n,
                          &fim) != 1)
    throw RUROdUZiZarivadev(erro);
  return aberto.str();
}

}  // namespace nfe

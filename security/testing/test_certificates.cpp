/*
 * Builds, with OpenSSL, a fixed set of test certificates (two CAs, merchant and server
 * certificates) and writes each one as PEM and PFX files, along with small file and shell helpers.
 * Caminhos works out every path and serial of the set without touching disk; Gerar creates the
 * files under those same paths, so the two must stay in step. CertificadosDeTeste keeps one
 * generated folder per user, marked complete by an empty "pronto" file and rebuilt after 30 days;
 * CertificadosDeTesteEm uses a folder the caller names. Emitir turns a TPedido into a signed
 * certificate, and Gravar writes it out.
 */
#include "security/testing/test_certificates.h"

#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/encoding.h"
#include "platform/text.h"
#include "security/openssl_init.h"
#include "security/ssl_util.h"

namespace nfe::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string; no error is raised.
std::string LerArquivoTeste(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces any existing content; failing to open or to write throws.
void GravarArquivoTeste(const std::string& arquivo, const std::string& dados) {
  std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
  f.write(dados.data(), static_cast<std::streamsize>(dados.size()));
  if (!f) throw std::runtime_error("não gravou " + arquivo);
}

// stderr is merged into the captured output, which is read to end of stream before the status is
// taken; -1 means popen failed or the command did not exit normally.
int Executar(const std::string& comando, std::string* saida) {
  std::string cmd = comando + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  // release() hands the stream over so that the unique_ptr does not call pclose a second time.
  int st = pclose(p.release());
  if (saida) *saida = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

namespace {

// Turns a failed OpenSSL step into an exception that carries the step's name and OpenSSL's queued
// error text.
void Exigir(bool ok, const char* oque) {
  if (!ok)
    throw std::runtime_error(std::string("gerador de certificados: ") + oque + ": " +
                             seg::ErroOpenSSL());
}

EvpPkeyPtr NovaChave(int bits) {
  EvpPkeyPtr k(EVP_RSA_gen(static_cast<unsigned>(bits)));
  Exigir(k != nullptr, "RSA");
  return k;
}

// Server keys are P-256: its signatures cost a tenth of RSA's, and every
// test connection makes one.
EvpPkeyPtr NovaChaveEc() {
  EvpPkeyPtr k(EVP_EC_gen("P-256"));
  Exigir(k != nullptr, "EC");
  return k;
}

// The context holds issuer and subject so that "hash" can compute the subject key identifier, and
// conf lets a value of "@alt" refer to the [alt] section. X509_add_ext stores a copy, so the local
// extension is freed here.
void AdicionarExtensao(X509* cert, X509* emissor, CONF* conf, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
  X509V3_set_nconf(&ctx, conf);
  X509_EXTENSION* ext = X509V3_EXT_nconf_nid(conf, &ctx, nid, valor);
  Exigir(ext != nullptr, "extensão");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// One certificate to issue; otherNames holds config lines placed under "[alt]", and ca selects CA
// extensions in place of end-entity ones.
struct TPedido {
  std::string cn;
  long serial;
  int64_t inicio, fim;     // Unix seconds
  std::string otherNames;  // lines of the alt section
  bool ca = false;
};

// With emissor null the certificate is self-signed: the issuer name comes from its own subject,
// and chaveEmissor must be the certificate's own key. The subject is always C=BR, O=ICP-Brasil, an
// OU picked by ca, and CN from p.cn. Signed with SHA-256.
X509Ptr Emitir(const TPedido& p, EVP_PKEY* chave, X509* emissor, EVP_PKEY* chaveEmissor) {
  X509Ptr cert(X509_new());
  // The version field counts from zero, so 2 marks an X.509 v3 certificate, which extensions
  // require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), p.serial);
  ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(p.inicio));
  ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(p.fim));
  X509_set_pubkey(cert.get(), chave);
  X509_NAME* nome = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("ICP-Brasil"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(
      nome, "OU", MBSTRING_UTF8,
      reinterpret_cast<const unsigned char*>(p.ca ? "Autoridade de Teste" : "Certificado PJ A1"),
      -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(p.cn.c_str()), -1, -1, 0);
  X509* emissorEfetivo = emissor ? emissor : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(emissorEfetivo));

  std::string textoConf = "[alt]\n" + p.otherNames;
  BioPtr bio(BIO_new_mem_buf(textoConf.data(), static_cast<int>(textoConf.size())));
  std::unique_ptr<CONF, DeleterFromFn<NCONF_free>> conf(NCONF_new(nullptr));
  long linhaErro = 0;
  // A malformed otherNames line makes loading fail, which throws before any extension is added.
  Exigir(NCONF_load_bio(conf.get(), bio.get(), &linhaErro) == 1, "conf");
  if (p.ca) {
    AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_basic_constraints,
                      "critical,CA:TRUE");
    AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_key_usage,
                      "critical,keyCertSign,cRLSign");
  } else {
    AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_basic_constraints, "CA:FALSE");
    AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_key_usage,
                      "critical,digitalSignature,nonRepudiation,keyEncipherment");
    // Only end-entity certificates with a non-empty otherNames get a subjectAltName, so the CAs
    // never carry one.
    if (!p.otherNames.empty())
      AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_subject_alt_name, "@alt");
  }
  AdicionarExtensao(cert.get(), emissorEfetivo, conf.get(), NID_subject_key_identifier, "hash");
  Exigir(X509_sign(cert.get(), chaveEmissor, EVP_sha256()) > 0, "assinatura");
  return cert;
}

// BIO_get_mem_data points into the BIO's buffer, so the bytes are copied out before the BIO is
// freed.
std::string PemDoCert(X509* c) {
  BioPtr b(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(b.get(), c);
  char* d = nullptr;
  long n = BIO_get_mem_data(b.get(), &d);
  return std::string(d, static_cast<size_t>(n));
}

std::string PemDaChave(EVP_PKEY* k) {
  BioPtr b(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
  char* d = nullptr;
  long n = BIO_get_mem_data(b.get(), &d);
  return std::string(d, static_cast<size_t>(n));
}

// When legado is set, the certificate bag uses RC2-40 and the key uses 3DES; otherwise AES-256-CBC
// protects both. With chave null the PFX holds only the certificate and chain. Zero iteration
// counts select PKCS12_create's defaults.
std::string Pfx(X509* cert, EVP_PKEY* chave, X509* ca, const std::string& senha, bool legado) {
  X509StackPtr cadeia(sk_X509_new_null());
  if (ca) {
    // The extra reference lets the stack own ca independently of the caller's handle.
    X509_up_ref(ca);
    sk_X509_push(cadeia.get(), ca);
  }
  int nidCert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc;
  int nidChave = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
  Pkcs12Ptr p12(PKCS12_create(senha.c_str(), "certificado", chave, cert, cadeia.get(), nidChave,
                              nidCert, 0, 0, 0));
  Exigir(p12 != nullptr, "PKCS12_create");
  unsigned char* der = nullptr;
  // i2d_PKCS12 allocates der; it is copied into the string and then released with OPENSSL_free.
  int n = i2d_PKCS12(p12.get(), &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

// The key PEM is written whenever chave is given, even when pfxComChave leaves the key out of the
// PFX. serie is the hex of the serial's content bytes: 0x8A1B2C3D gives the bytes 8A 1B 2C 3D and
// so "8A1B2C3D", matching what Caminhos records.
TCertificadoDeTeste Gravar(const std::string& pasta, const std::string& nome, X509* cert,
                           EVP_PKEY* chave, X509* ca, const std::string& senha, bool legado,
                           bool pfxComChave = true) {
  TCertificadoDeTeste t;
  t.certPem = pasta + "/" + nome + ".crt.pem";
  GravarArquivoTeste(t.certPem, PemDoCert(cert));
  if (chave) {
    t.chavePem = pasta + "/" + nome + ".key.pem";
    GravarArquivoTeste(t.chavePem, PemDaChave(chave));
    // The key file is left readable and writable by its owner only (0600).
    fs::permissions(t.chavePem, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
  }
  t.pfx = pasta + "/" + nome + ".pfx";
  GravarArquivoTeste(t.pfx, Pfx(cert, pfxComChave ? chave : nullptr, ca, senha, legado));
  const ASN1_INTEGER* s = X509_get0_serialNumber(cert);
  t.serie = BytesParaHex(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                          static_cast<size_t>(ASN1_STRING_length(s))));
  return t;
}

// Where each file of the set lives, with the serial numbers it was made with.
TCertificadosDeTeste Caminhos(const std::string& pasta) {
  TCertificadosDeTeste r;
  r.senha = "senha@123";
  r.cnpj = "11222333000181";
  r.cpf = "12345678909";
  r.caPem = pasta + "/ca.crt.pem";
  // Rebuilds the names that Gravar uses; every entry expects a key PEM, which Gerar writes for all
  // of them, sem_chave included.
  auto item = [&](const std::string& nome, const std::string& serie, bool comChave = true) {
    TCertificadoDeTeste t;
    t.certPem = pasta + "/" + nome + ".crt.pem";
    t.chavePem = comChave ? pasta + "/" + nome + ".key.pem" : "";
    t.pfx = pasta + "/" + nome + ".pfx";
    t.serie = serie;
    return t;
  };
  // a1, a1_rc2 and sem_chave are the same certificate written three ways, so they share one
  // serial.
  r.a1 = item("a1", "8A1B2C3D");
  r.a1Rc2 = item("a1_rc2", "8A1B2C3D");
  r.semCnpjNoCn = item("sem_cnpj_cn", "1234");
  r.cpfCert = item("cpf", "2345");
  r.expirado = item("expirado", "3456");
  r.semChave = item("sem_chave", "8A1B2C3D");
  r.outro = item("outro", "4567");
  r.rsa4096 = item("rsa4096", "5678");
  r.caDesconhecidaPem = pasta + "/ca_desconhecida.crt.pem";
  r.servidor = item("servidor", "6789");
  r.servidorOutraCa = item("servidor_outra_ca", "789A");
  r.servidorOutroHost = item("servidor_outro_host", "89AB");
  r.clienteOutraCa = item("cliente_outra_ca", "9ABC");
  return r;
}

// Every certificate is generated fresh on each call, with validity counted from the current time.
// One RSA key is shared by all merchant certificates issued by the test CA except rsa4096.
void Gerar(const std::string& pasta) {
  GarantirOpenSSLInicializado();
  const TCertificadosDeTeste r = Caminhos(pasta);

  const int64_t agora = static_cast<int64_t>(time(nullptr));
  const int64_t dia = 86400;
  EvpPkeyPtr chaveCa = NovaChave(2048);
  X509Ptr ca = Emitir({"AC TESTE RFB v5", 1, agora - 10 * dia, agora + 3650 * dia, "", true},
                      chaveCa.get(), nullptr, chaveCa.get());
  GravarArquivoTeste(r.caPem, PemDoCert(ca.get()));

  // CNPJDoX509 takes the first 14 characters of the 2.16.76.1.3.3 value and, failing that, 11
  // characters after the first 8 of 2.16.76.1.3.1. In pf, "01011980" fills those 8, so
  // "12345678909" is read back as the CPF.
  const std::string pj = "otherName.1 = 2.16.76.1.3.3;OCTETSTRING:" + r.cnpj +
                         "\notherName.2 = 2.16.76.1.3.4;OCTETSTRING:01011980" + r.cpf +
                         "00000000000000000000000\n";
  const std::string pf =
      "otherName.1 = 2.16.76.1.3.1;OCTETSTRING:01011980" + r.cpf + "00000000000000000000000\n";

  EvpPkeyPtr chave = NovaChave(2048);
  // 0x8A1B2C3D has its top bit set, which the L suffix keeps positive in a long.
  X509Ptr a1 =
      Emitir({"EMPRESA TESTE LTDA:" + r.cnpj, 0x8A1B2C3DL, agora - dia, agora + 365 * dia, pj},
             chave.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "a1", a1.get(), chave.get(), ca.get(), r.senha, false);
  Gravar(pasta, "a1_rc2", a1.get(), chave.get(), ca.get(), r.senha, true);

  // Same other names as a1, but no CNPJ in the CN, so the CNPJ can only come from the other name.
  X509Ptr semCn =
      Emitir({"EMPRESA SEM DOCUMENTO NO NOME", 0x1234, agora - dia, agora + 365 * dia, pj},
             chave.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "sem_cnpj_cn", semCn.get(), chave.get(), ca.get(), r.senha, false);

  X509Ptr cpf = Emitir({"FULANO DE TAL:" + r.cpf, 0x2345, agora - dia, agora + 365 * dia, pf},
                       chave.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "cpf", cpf.get(), chave.get(), ca.get(), r.senha, false);

  // 2020-01-01 to 2021-01-01.
  X509Ptr exp = Emitir({"EMPRESA VENCIDA LTDA:" + r.cnpj, 0x3456, 1577836800, 1609459200, pj},
                       chave.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "expirado", exp.get(), chave.get(), ca.get(), r.senha, false);

  // Same a1 certificate, with its PFX written without the private key.
  Gravar(pasta, "sem_chave", a1.get(), chave.get(), ca.get(), r.senha, false, false);

  EvpPkeyPtr chaveOutra = NovaChave(2048);
  // Self-signed with a key of its own, so its PFX carries no chain.
  X509Ptr outro =
      Emitir({"EMPRESA TESTE LTDA:" + r.cnpj, 0x4567, agora - dia, agora + 365 * dia, pj},
             chaveOutra.get(), nullptr, chaveOutra.get());
  Gravar(pasta, "outro", outro.get(), chaveOutra.get(), nullptr, r.senha, false);

  EvpPkeyPtr chave4096 = NovaChave(4096);
  X509Ptr c4096 =
      Emitir({"EMPRESA GRANDE LTDA:" + r.cnpj, 0x5678, agora - dia, agora + 365 * dia, pj},
             chave4096.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "rsa4096", c4096.get(), chave4096.get(), ca.get(), r.senha, false);

  // HTTPS: server certificates for the loopback stand-in, right and wrong.
  EvpPkeyPtr chaveCaDesconhecida = NovaChave(2048);
  // A second, independent root whose certificate is written out but is not the test CA.
  X509Ptr caDesconhecida =
      Emitir({"AC DESCONHECIDA", 2, agora - 10 * dia, agora + 3650 * dia, "", true},
             chaveCaDesconhecida.get(), nullptr, chaveCaDesconhecida.get());
  GravarArquivoTeste(r.caDesconhecidaPem, PemDoCert(caDesconhecida.get()));
  const std::string loopback = "IP.1 = 127.0.0.1\nDNS.1 = localhost\n";
  // One EC key serves all three server certificates; only their issuer and names differ.
  EvpPkeyPtr chaveServidor = NovaChaveEc();
  X509Ptr servidor = Emitir({"localhost", 0x6789, agora - dia, agora + 365 * dia, loopback},
                            chaveServidor.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "servidor", servidor.get(), chaveServidor.get(), ca.get(), r.senha, false);
  X509Ptr servidorOutraCa =
      Emitir({"localhost", 0x789A, agora - dia, agora + 365 * dia, loopback},
             chaveServidor.get(), caDesconhecida.get(), chaveCaDesconhecida.get());
  Gravar(pasta, "servidor_outra_ca", servidorOutraCa.get(), chaveServidor.get(),
         caDesconhecida.get(), r.senha, false);
  X509Ptr servidorOutroHost =
      Emitir({"outro.host.invalid", 0x89AB, agora - dia, agora + 365 * dia,
              "DNS.1 = outro.host.invalid\n"},
             chaveServidor.get(), ca.get(), chaveCa.get());
  Gravar(pasta, "servidor_outro_host", servidorOutroHost.get(), chaveServidor.get(), ca.get(),
         r.senha, false);
  // A merchant certificate from the unknown CA; it reuses the key of "outro".
  X509Ptr clienteOutraCa =
      Emitir({"EMPRESA TESTE LTDA:" + r.cnpj, 0x9ABC, agora - dia, agora + 365 * dia, pj},
             chaveOutra.get(), caDesconhecida.get(), chaveCaDesconhecida.get());
  Gravar(pasta, "cliente_outra_ca", clienteOutraCa.get(), chaveOutra.get(), caDesconhecida.get(),
         r.senha, false);
}

}  // namespace

// The lambda runs once per process, the first time this is called (thread-safe static
// initialisation). The shared folder is keyed by user id, and a new folder is renamed into place
// only once it is complete. The working folder r.pasta is always created under /tmp, one per
// process.
const TCertificadosDeTeste& CertificadosDeTeste() {
  // Key generation is the slow part and every test program (and ctest runs
  // each test as a program) needs the same set: it is made once per user and
  // reused for a month. Each program writes its own files in a fresh folder.
  static const TCertificadosDeTeste certs = [] {
    // An empty TMPDIR is treated as unset.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") +
                             "/nfe_certificados_teste_v3_" + std::to_string(getuid());
    std::error_code ec;
    const auto marca = fs::path(base) / "pronto";
    // With the error_code overload an unreadable time comes back as file_time_type::min(), which
    // counts as older than 30 days, so the folder is removed.
    if (fs::exists(marca, ec) && fs::last_write_time(marca, ec) <
                                     fs::file_time_type::clock::now() - std::chrono::hours(24 * 30))
      fs::remove_all(base, ec);
    if (!fs::exists(marca, ec)) {
      std::string modelo = base + ".XXXXXX";
      // mkdtemp rewrites the XXXXXX in modelo, which then names the new folder.
      Exigir(mkdtemp(modelo.data()) != nullptr, "mkdtemp");
      Gerar(modelo);
      // The marker is written last, so a folder missing it counts as incomplete.
      GravarArquivoTeste(modelo + "/pronto", "");
      // Another program may have finished first; its set is as good.
      if (std::rename(modelo.c_str(), base.c_str()) != 0) fs::remove_all(modelo, ec);
    }
    TCertificadosDeTeste r = Caminhos(base);
    char trabalho[] = "/tmp/nfe_testes_XXXXXX";
    Exigir(mkdtemp(trabalho) != nullptr, "mkdtemp");
    r.pasta = trabalho;
    return r;
  }();
  return certs;
}

// No age check and no rename: a folder without "pronto" is regenerated in place, overwriting any
// files already there.
TCertificadosDeTeste CertificadosDeTesteEm(const std::string& pasta) {
  std::error_code ec;
  fs::create_directories(pasta, ec);
  if (!fs::exists(fs::path(pasta) / "pronto", ec)) {
    Gerar(pasta);
    GravarArquivoTeste(pasta + "/pronto", "");
  }
  TCertificadosDeTeste r = Caminhos(pasta);
  r.pasta = pasta;
  return r;
}

// Always writes nome.pem. When a PKCS#11 URI is given, nome.p11 gets "uri=" and "module=" lines
// and no key file is written. Otherwise the key is copied to nome.key only when the certificate
// has one. Filesystem errors throw.
void InstalarNaStore(const std::string& pastaStore, const std::string& nome,
                     const TCertificadoDeTeste& cert, const std::string& pkcs11Uri,
                     const std::string& pkcs11Modulo) {
  fs::create_directories(pastaStore);
  GravarArquivoTeste(pastaStore + "/" + nome + ".pem", LerArquivoTeste(cert.certPem));
  if (!pkcs11Uri.empty()) {
    GravarArquivoTeste(pastaStore + "/" + nome + ".p11",
                       "uri=" + pkcs11Uri + "\nmodule=" + pkcs11Modulo + "\n");
  } else if (!cert.chavePem.empty()) {
    const std::string chave = pastaStore + "/" + nome + ".key";
    GravarArquivoTeste(chave, LerArquivoTeste(cert.chavePem));
    fs::permissions(chave, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
  }
}

}  // namespace nfe::testing

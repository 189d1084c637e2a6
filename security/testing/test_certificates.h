#pragma once
// Certificates made at test time with OpenSSL: a test CA and merchant
// certificates of the shapes the fiscal certificates take. Made once per user
// in the temporary folder and shared by the test programs.
#include <string>

namespace nfe::testing {

struct TCertificadoDeTeste {
  std::string pfx;       // PFX file
  std::string certPem;   // certificate, PEM file
  std::string chavePem;  // private key, PKCS#8 PEM file ("" when none)
  std::string serie;     // serial number, upper-case hex
};

struct TCertificadosDeTeste {
  std::string pasta;                // the temporary folder holding everything
  std::string senha;                // password of every PFX
  std::string caPem;                // the test CA's certificate
  std::string cnpj;                 // the merchant's CNPJ
  std::string cpf;                  // the CPF of the e-CPF certificate
  TCertificadoDeTeste a1;           // "NAME:CNPJ" subject, ICP-Brasil other names, AES PFX
  TCertificadoDeTeste a1Rc2;        // the same certificate and key in an RC2-40 PFX
  TCertificadoDeTeste semCnpjNoCn;  // CNPJ only in the 2.16.76.1.3.3 other name
  TCertificadoDeTeste cpfCert;      // "NAME:CPF" subject and 2.16.76.1.3.1
  TCertificadoDeTeste expirado;     // expired in 2021
  TCertificadoDeTeste semChave;     // PFX holding the certificate only
  TCertificadoDeTeste outro;        // self-signed, another key, same CNPJ
  TCertificadoDeTeste rsa4096;      // 4096-bit key (512-byte signatures)

  // For HTTPS tests against the local stand-in of the tax authority.
  std::string caDesconhecidaPem;       // a CA that nobody trusts
  TCertificadoDeTeste servidor;        // 127.0.0.1 and localhost, signed by the test CA
  TCertificadoDeTeste servidorOutraCa; // 127.0.0.1 and localhost, signed by the unknown CA
  TCertificadoDeTeste servidorOutroHost;  // only "outro.host.invalid", signed by the test CA
  TCertificadoDeTeste clienteOutraCa;  // "NAME:CNPJ" merchant certificate from the unknown CA
};

// The set made once per user in the temporary folder.
const TCertificadosDeTeste& CertificadosDeTeste();
// The set in a folder of the caller's (made there unless it is already
// complete); `pasta` of the result is the folder itself.
TCertificadosDeTeste CertificadosDeTesteEm(const std::string& pasta);

// Installs a certificate in a store folder as the store expects it: the
// certificate and either its key (mode 0600) or a PKCS#11 address.
void InstalarNaStore(const std::string& pastaStore, const std::string& nome,
                     const TCertificadoDeTeste& cert, const std::string& pkcs11Uri = "",
                     const std::string& pkcs11Modulo = "");

// Reads a whole file.
std::string LerArquivoTeste(const std::string& arquivo);
// Writes a whole file.
void GravarArquivoTeste(const std::string& arquivo, const std::string& dados);
// Runs a shell command; answers its exit status and its output.
int Executar(const std::string& comando, std::string* saida = nullptr);

}  // namespace nfe::testing

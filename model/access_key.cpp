/*
 * Builds, validates and takes apart 44-digit access keys. MontarChaveAcesso joins zero-padded
 * fields, draws the numeric code from the kernel's generator on request, and appends a modulo-11
 * digit. ChaveDeAcessoValida strips non-digits, then checks the length, check digit, state, month
 * and issuer document. The extractors read fixed positions, chosen by the model found at 21-22.
 */
#include "model/access_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>

#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Repeated digits and ascending runs, compared as integers (the run that
// starts with 0 lost its leading zero).
constexpr std::array<int, 20> kProibidos8{0,        11111111, 22222222, 33333333, 44444444,
                                          55555555, 66666666, 77777777, 88888888, 99999999,
                                          12345678, 23456789, 34567890, 45678901, 56789012,
                                          67890123, 78901234, 89012345, 90123456, 1234567};
// Seven-digit counterpart, used for codes behind a one-digit prefix; its last entry is the run
// 0123456.
constexpr std::array<int, 20> kProibidos7{
    0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
    1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456};

// Integer of a digits-only text; 0 for anything else.
int InteiroDosDigitos(std::string_view s) {
  // Ten digits could overflow int, so anything longer than nine digits gives 0, the same as
  // non-digit text.
  if (!EhSoDigitos(s) || s.size() > 9) return 0;
  int valor = 0;
  for (char c : s) valor = valor * 10 + (c - '0');
  return valor;
}

// 32 random bits from the kernel's generator; /dev/urandom when getrandom is
// unavailable. There is no weaker fallback: a guessable code would defeat
// the purpose of drawing one.
uint32_t BitsAleatorios() {
  uint32_t valor = 0;
  for (;;) {
    const ssize_t lidos = getrandom(&valor, sizeof valor, 0);
    if (lidos == static_cast<ssize_t>(sizeof valor)) return valor;
    // An interrupted call retries. A short read or any other error falls through to /dev/urandom,
    // and the function throws if that read fails too.
    if (lidos < 0 && errno == EINTR) continue;
    break;
  }
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (urandom.read(reinterpret_cast<char*>(&valor), sizeof valor)) return valor;
  throw EVEVuException("Gerador de números aleatórios do sistema indisponível");
}

// Uniform in [0, limite) without modulo bias.
int SortearAbaixoDe(uint32_t limite) {
  // Unsigned negation yields 2^32 - limite, whose remainder equals 2^32 mod limite. Rejecting the
  // values below it leaves a count that is a multiple of limite; for limite 9 the cut-off is 4.
  // limite must be non-zero, and SortearCodigoNumerico passes at least 9.
  const uint32_t descartar = static_cast<uint32_t>(-limite) % limite;  // 2^32 mod limite
  for (;;) {
    const uint32_t x = BitsAleatorios();
    if (x >= descartar) return static_cast<int>(x % limite);
  }
}

}  // namespace

std::string MontarChaveAcesso(int uf, TDateTime dataEmissao, std::string_view cnpjCpf, int serie,
                              int numero, int tipoEmissao, int codigo, int modelo, int prefixo) {
  // -1 becomes 0 before this test, so both values ask for a fresh 8-digit draw.
  if (codigo == -1) codigo = 0;
  if (codigo == 0) codigo = SortearCodigoNumerico(numero, 8);
  // Any other negative value writes a code of zeros.
  if (codigo <= -2) codigo = 0;

  std::string prefixoTexto;
  std::string codigoTexto;
  if (prefixo == -1) {
    codigoTexto = InteiroComZeros(codigo, 8);
  } else {
    prefixoTexto = InteiroComZeros(prefixo, 1);
    codigoTexto = InteiroComZeros(codigo, 7);
  }

  // The widths 2+4+14+2+3+9+1+8 make 43 digits, and the check digit is the 44th. A CPF left-padded
  // to 14 places gets three leading zeros.
  const std::string corpo = InteiroComZeros(uf, 2) + FormatDateTime("yymm", dataEmissao) +
                            CompletarAEsquerda(SoDigitos(cnpjCpf), 14, '0') +
                            InteiroComZeros(modelo, 2) + InteiroComZeros(serie, 3) +
                            InteiroComZeros(numero, 9) + InteiroComZeros(tipoEmissao, 1) +
                            prefixoTexto + codigoTexto;
  return corpo + DigitoVerificadorModulo11(corpo, 2, 9);
}

int SortearCodigoNumerico(int numero, int digitos) {
  if (digitos < 1) digitos = 1;
  if (digitos > 9) digitos = 9;
  uint32_t limite = 0;
  // The limit is all nines, so 8 digits draw from 0 to 99999998. A draw rejected by
  // CodigoNumericoPermitido is repeated.
  for (int i = 0; i < digitos; ++i) limite = limite * 10 + 9;
  for (;;) {
    const int codigo = SortearAbaixoDe(limite);
    if (CodigoNumericoPermitido(codigo, numero, digitos)) return codigo;
  }
}

bool CodigoNumericoPermitido(int codigo, int numero, int digitos) {
  if (codigo == numero) return false;
  const std::array<int, 20>* proibidos = digitos == 8   ? &kProibidos8
                                         : digitos == 7 ? &kProibidos7
                                                        : nullptr;
  if (proibidos) {
    for (int valor : *proibidos)
      if (valor == codigo) return false;
  }
  return true;
}

bool CalcularDigitoChave(std::string_view chave, int& digito) {
  // Read from the right, these weights are 2 to 9 repeating, the same as
  // DigitoVerificadorModulo11(..., 2, 9).
  static constexpr std::string_view kPesos = "4329876543298765432987654329876543298765432";
  const std::string digitos = SoDigitos(chave);
  digito = 0;
  int soma = 0;
  for (size_t i = 0; i < kPesos.size(); ++i) {
    // Fewer than 43 digits stop here with digito at 0. More than 43 still compute the digit from
    // the first 43 but return false.
    if (i >= digitos.size()) return false;
    soma += (digitos[i] - '0') * (kPesos[i] - '0');
  }
  const int resto = soma % 11;
  digito = resto < 2 ? 0 : 11 - resto;
  return digitos.size() == kPesos.size();
}

bool ChaveDeAcessoValida(std::string_view chave) {
  const std::string digitos = SoDigitos(chave);
  if (digitos.size() != 44) return false;
  int digito = 0;
  if (!CalcularDigitoChave(digitos.substr(0, 43), digito) || digito != digitos[43] - '0')
    return false;
  if (!CodigoUFValido(InteiroDosDigitos(digitos.substr(0, 2)))) return false;
  if (!AnoMesValido(digitos.substr(2, 4))) return false;
  const std::string documento = CNPJCPFDaChave(digitos);
  // An 11-character result means CNPJCPFDaChave chose a CPF; a 14-character one means a CNPJ.
  return documento.size() == 11 ? CPFValido(documento) : CNPJValido(documento);
}

bool AnoMesValido(std::string_view aamm) {
  // The year digits are not checked.
  if (aamm.size() != 4 || !EhSoDigitos(aamm)) return false;
  const int mes = InteiroDosDigitos(aamm.substr(2, 2));
  return mes >= 1 && mes <= 12;
}

std::string ModeloDaChave(std::string_view chave) { return Copy(chave, 21, 2); }

int CodigoUFDaChave(std::string_view chave) {
  return InteiroDosDigitos(Copy(SoDigitos(chave), 1, 2));
}

int SerieDaChave(std::string_view chave) {
  const std::string digitos = SoDigitos(chave);
  // Model 59 has a nine-digit series at 23-31.
  if (ModeloDaChave(chave) == "59") return InteiroDosDigitos(Copy(digitos, 23, 9));
  return InteiroDosDigitos(Copy(digitos, 23, 3));
}

int CodigoNumericoDaChave(std::string_view chave) {
  const std::string digitos = SoDigitos(chave);
  const std::string modelo = ModeloDaChave(chave);
  // Model 59 takes 6 digits from 38, model 66 takes 7 from 37, and other models take 8 from 36;
  // all of them end at 43.
  if (modelo == "59") return InteiroDosDigitos(Copy(digitos, 38, 6));
  if (modelo == "66") return InteiroDosDigitos(Copy(digitos, 37, 7));
  return InteiroDosDigitos(Copy(digitos, 36, 8));
}

int TipoEmissaoDaChave(std::string_view chave) {
  // Model 59 has no emission type and reports 0.
  if (ModeloDaChave(chave) == "59") return 0;
  return InteiroDosDigitos(Copy(SoDigitos(chave), 35, 1));
}

int DigitoDaChave(std::string_view chave) {
  const std::string digitos = SoDigitos(chave);
  return digitos.empty() ? 0 : digitos.back() - '0';
}

std::string CNPJCPFDaChave(std::string_view chave) {
  const int modelo = InteiroDosDigitos(ModeloDaChave(chave));
  const int tipoEmissao = TipoEmissaoDaChave(chave);
  const int serie = SerieDaChave(chave);
  const int caractere30 = InteiroDosDigitos(Copy(chave, 30, 1));
  // The CPF skips the three pad zeros at 7-9.
  const std::string cpf = Copy(chave, 10, 11);
  const std::string cnpj = Copy(chave, 7, 14);

  switch (modelo) {
    case 55:
    case 65:
      // In emission type 3, position 30, which lies inside the number field, decides: 2 means CPF.
      if (tipoEmissao == 3) return caractere30 == 2 ? cpf : cnpj;
      return serie >= 910 && serie <= 969 ? cpf : cnpj;
    case 57:
      return tipoEmissao == 3 ? cpf : cnpj;
    case 58:
      return serie >= 920 && serie <= 969 ? cpf : cnpj;
    default:
      return Copy(SoDigitos(chave), 7, 14);
  }
}

}  // namespace nfe

/*
 * Checks a state registration number for the state in v.UF and reports the result in v.MsgErro,
 * v.DigitoCalculado and v.Documento. ValidarInscricaoEstadual handles the exempt case and checks
 * the state and the characters, then asks AplicarEstado for the first matching row of kRegras.
 * That row fills a TRegistroIE with a right-aligned pattern, weights and formulas, and may pad the
 * number and adjust the record for the state. The number is then checked for length, right-aligned
 * in a 14-character field and matched against the pattern position by position with Aceita. The
 * check digits found there are compared with the ones CalcularDigito computes from a row of
 * kPesos.
 */
#include "model/state_registration.h"

#include <array>
#include <string_view>
#include <vector>

#include "model/document_validator.h"
#include "platform/text.h"

namespace nfe {

namespace {

// No pattern in kRegras has more than 14 entries, so a number that passes the length check always
// fits the field.
constexpr int kCampo = 14;  // the number is checked right-aligned in this many characters

// Weight rows, laid over the 14-character field from its left end.
constexpr int kPesos[14][kCampo] = {
    {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0},    // 1
    {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0, 0},    // 2
    {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 0, 2},    // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 4, 3, 2, 0},    // 4
    {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0},    // 5
    {0, 0, 0, 9, 8, 0, 0, 7, 6, 5, 4, 3, 2, 0},    // 6
    {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2, 0},    // 7
    {8, 7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2, 0},    // 8
    {7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2, 0, 0},    // 9
    {0, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2, 0, 0},    // 10
    {0, 3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0},  // 11
    {0, 0, 1, 3, 4, 5, 6, 7, 8, 10, 0, 0, 0, 0},   // 12
    {0, 0, 3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0},   // 13
    {7, 6, 5, 4, 3, 8, 7, 6, 5, 4, 3, 2, 0, 0},    // 14
};

// The record one number is checked against.
struct TRegistroIE {
  // Stays 0 when no row of kRegras matches, and the length check then refuses the number.
  int Tamanho = 0;
  // Right-aligned: entry 0 is the last character of the number.
  std::array<std::string, kCampo> Padrao{};
  // CalcularDigito reads the letters: A adds the tens of each product, B multiplies the sum by 10,
  // C adds 4*Valor11+5, and E takes modulo minus remainder instead of the remainder.
  std::string FormulaX = "E";
  int ModuloX = 11;
  // 1-based row of kPesos; 0 skips the check for that digit.
  int PesosX = 1;
  std::string FormulaY;
  int ModuloY = 0;
  int PesosY = 0;
  // Values that replace a computed digit of 11 or 10.
  int Valor11 = 0;
  int Valor10 = 0;
};

// How a state pads the number before the common steps.
enum class TEnchimento {
  Nenhum,
  AteTamanhoSeMenor,  // shorter numbers get zeros up to the state's length
  De9Para11,          // a number of exactly 9 characters gets two zeros
};

// State-specific adjustments that a plain record cannot express.
enum class TEspecial { Nenhum, AP, BA, GO };

// One row of the state table. Patterns are written left to right as
// blank-separated entries: "d" any digit, "X"/"Y" the check digits, anything
// else as the pattern entries read ("0", "7,8", "1-9").
struct TRegraEstado {
  std::string_view UF;
  int TamanhoDigitado;      // 0: any typed length
  char PrimeiroCaractere;   // '\0': any
  std::string_view Padrao;
  // 1-based row of kPesos used for X; PesosY works the same way for Y, where 0 means no second
  // digit.
  int PesosX;
  std::string_view FormulaX;
  int ModuloX;
  int PesosY;
  std::string_view FormulaY;
  int ModuloY;
  int Valor10;
  int Valor11;
  TEnchimento Enchimento = TEnchimento::Nenhum;
  TEspecial Especial = TEspecial::Nenhum;
};

// First matching row wins: rows bound to a typed length or first character
// come before the state's general row.
const TRegraEstado kRegras[] = {
    {"AC", 9, 0, "0 1 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"AC", 0, 0, "0 1 d d d d d d d d d X Y", 2, "E", 11, 1, "E", 11, 0, 0},
    {"AL", 0, 0, "2 4 d d d d d d X", 1, "BD", 11, 0, "", 0, 0, 0},
    {"AP", 0, 0, "0 3 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0, TEnchimento::Nenhum,
     TEspecial::AP},
    {"AM", 0, 0, "d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"BA", 0, 0, "d d d d d d d Y X", 2, "E", 11, 3, "E", 11, 0, 0,
     TEnchimento::AteTamanhoSeMenor, TEspecial::BA},
    {"CE", 0, 0, "0 d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"DF", 0, 0, "0 7,8 d d d d d d d d d X Y", 2, "E", 11, 1, "E", 11, 0, 0},
    {"ES", 0, 0, "d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"GO", 0, 0, "1,2 d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0, TEnchimento::Nenhum,
     TEspecial::GO},
    {"MA", 0, 0, "1 2 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"MT", 0, 0, "d d d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0, TEnchimento::De9Para11},
    {"MS", 0, 0, "2 8 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"MG", 0, 0, "d d d d d d d d d d d X Y", 10, "AE", 10, 11, "E", 11, 0, 0},
    {"PA", 0, 0, "1 5 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"PB", 0, 0, "1 6 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"PR", 0, 0, "d d d d d d d d X Y", 9, "E", 11, 8, "E", 11, 0, 0},
    {"PE", 14, 0, "1 8 1-9 d d d d d d d d d d X", 7, "E", 11, 0, "", 0, 0, 1},
    {"PE", 0, 0, "d d d d d d d X Y", 14, "E", 11, 7, "E", 11, 0, 0},
    {"PI", 0, 0, "1 9 d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"RJ", 0, 0, "1,7,8,9 d d d d d d X", 8, "E", 11, 0, "", 0, 0, 0},
    {"RN", 9, 0, "2 0 d d d d d d X", 1, "BD", 11, 0, "", 0, 0, 0},
    {"RN", 0, 0, "2 0 d d d d d d d X", 11, "BD", 11, 0, "", 0, 0, 0},
    {"RS", 0, 0, "d d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"RO", 9, 0, "1-9 d d d d d d d X", 4, "E", 11, 0, "", 0, 0, 1},
    {"RO", 0, 0, "d d d d d d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 1},
    {"RR", 0, 0, "2 4 d d d d d d X", 5, "D", 9, 0, "", 0, 0, 0},
    {"SC", 0, 0, "d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"SE", 0, 0, "d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
    {"SP", 0, 'P', "P d d d d d d d d X d d d", 12, "D", 11, 0, "", 0, 0, 0},
    {"SP", 0, 0, "d d d d d d d d X d d Y", 12, "D", 11, 13, "D", 11, 0, 0},
    {"TO", 11, 0, "2 9 0,9 1,2,3,9 d d d d d d X", 6, "E", 11, 0, "", 0, 0, 0},
    {"TO", 0, 0, "d d d d d d d d X", 1, "E", 11, 0, "", 0, 0, 0},
};

// Turns a pattern into entries, so "0 1 d d d d d d X" becomes "0", "1", six "0-9" and "DVX";
// Aceita and the digit capture match these exact names.
std::vector<std::string> Entradas(std::string_view padrao) {
  std::vector<std::string> r = Split(padrao, ' ');
  for (std::string& e : r) {
    if (e == "d")
      e = "0-9";
    else if (e == "X")
      e = "DVX";
    else if (e == "Y")
      e = "DVY";
  }
  return r;
}

// Fills the record of the state and applies the state's own padding and
// extra checks to the number; returns the extra check's message, if any.
std::string AplicarEstado(TRegistroIE& reg, std::string& numero, const std::string& uf,
                          bool apenasDigitos) {
  // The typed length, taken before any padding, selects the row and decides the padding.
  const int digitado = static_cast<int>(numero.size());
  const TRegraEstado* regra = nullptr;
  for (const auto& r : kRegras) {
    if (r.UF != uf) continue;
    if (r.TamanhoDigitado != 0 && r.TamanhoDigitado != digitado) continue;
    if (r.PrimeiroCaractere != 0 && (numero.empty() || numero.front() != r.PrimeiroCaractere))
      continue;
    regra = &r;
    break;
  }
  if (!regra) return {};  // "EX": no record, the length check refuses the number

  const auto entradas = Entradas(regra->Padrao);
  reg.Tamanho = static_cast<int>(entradas.size());
  // Reverses the entries so entry 0 is the last character; for nine entries, "DVX" lands at
  // Padrao[0] and the leading "0" at Padrao[8].
  for (size_t i = 0; i < entradas.size(); ++i) reg.Padrao[entradas.size() - 1 - i] = entradas[i];
  reg.PesosX = regra->PesosX;
  reg.FormulaX = regra->FormulaX;
  reg.ModuloX = regra->ModuloX;
  reg.PesosY = regra->PesosY;
  reg.FormulaY = regra->FormulaY;
  reg.ModuloY = regra->ModuloY;
  reg.Valor10 = regra->Valor10;
  reg.Valor11 = regra->Valor11;

  switch (regra->Enchimento) {
    case TEnchimento::Nenhum: break;
    case TEnchimento::AteTamanhoSeMenor:
      // For BA, seven typed digits "1234567" become "001234567" to reach the nine pattern entries.
      if (digitado < reg.Tamanho) numero = CompletarAEsquerda(numero, reg.Tamanho, '0');
      break;
    case TEnchimento::De9Para11:
      if (digitado == 9) numero = CompletarAEsquerda(numero, 11, '0');
      break;
  }

  std::string mensagem;
  switch (regra->Especial) {
    case TEspecial::Nenhum: break;
    case TEspecial::AP:
      // The formula changed twice over the state's numbering.
      if (numero < "030170010") {
        reg.FormulaX = "CE";
        reg.Valor11 = 0;
      } else if (numero <= "030190229") {
        reg.FormulaX = "CE";
        reg.Valor11 = 1;
      }
      break;
    case TEspecial::BA: {
      // A second character from the listed set switches both digits to modulus 10; any other
      // character, or a number of one character, keeps modulus 11.
      const bool modulo10 = numero.size() >= 2 && std::string_view("0123458").find(numero[1]) !=
                                                      std::string_view::npos;
      reg.ModuloX = reg.ModuloY = modulo10 ? 10 : 11;
      break;
    }
    case TEspecial::GO: {
      const std::string prefixo = numero.substr(0, 2);
      // p is -1 when the first two characters are not both digits, so the prefix check below
      // refuses the number.
      const int p = prefixo.size() == 2 && EhDigito(prefixo[0]) && EhDigito(prefixo[1])
                        ? (prefixo[0] - '0') * 10 + (prefixo[1] - '0')
                        : -1;
      if (!apenasDigitos && p != 10 && p != 11 && !(p >= 20 && p <= 29))
        mensagem = "Prefixo IE Inválido 10 ou 11 / 20 a 29";
      // Inside this range a computed 10 becomes 1 rather than 0.
      if (numero >= "101031050" && numero <= "101199979") reg.Valor10 = 1;
      break;
    }
  }
  return mensagem;
}

// An empty entry lies left of the number and only accepts the blank padding. With apenasDigitos
// any digit passes each other position. Otherwise "7,8" accepts any listed character, "1-9" a
// range, and a single character only itself.
bool Aceita(const std::string& entrada, char c, bool apenasDigitos) {
  if (entrada.empty()) return c == ' ';
  if (apenasDigitos) return EhDigito(c);
  if (entrada == "0-9" || entrada == "DVX" || entrada == "DVY") return EhDigito(c);
  if (entrada.find(',') != std::string::npos) return entrada.find(c) != std::string::npos;
  if (entrada.find('-') != std::string::npos && entrada.size() >= 3)
    return c >= entrada[0] && c <= entrada[2];
  return entrada.size() == 1 && c == entrada[0];
}

int CalcularDigito(const std::string& campo, int linhaPesos, const std::string& formula, int modulo,
                   const TRegistroIE& reg) {
  // Row numbers are 1-based, so the row index is one less.
  const int* pesos = kPesos[linhaPesos - 1];
  const bool a = formula.find('A') != std::string::npos;
  const bool b = formula.find('B') != std::string::npos;
  const bool c = formula.find('C') != std::string::npos;
  const bool e = formula.find('E') != std::string::npos;

  int soma = 0;
  for (int i = 0; i < kCampo; ++i) {
    // Blank padding and a leading 'P' are skipped, so they add nothing to the sum.
    if (!EhDigito(campo[i])) continue;
    const int produto = (campo[i] - '0') * pesos[i];
    soma += produto;
    if (a) soma += produto / 10;
  }
  if (!a) {
    if (b)
      soma *= 10;
    else if (c)
      soma += 4 * reg.Valor11 + 5;
  }
  const int resto = soma % modulo;
  // With formula "E" and modulus 11, a sum of 25 leaves 3 and gives 8. A sum of 23 leaves 1, gives
  // 10 and is replaced by Valor10. A sum of 22 leaves 0, gives 11 and is replaced by Valor11.
  int digito = e ? modulo - resto : resto;
  if (digito == 10) digito = reg.Valor10;
  if (digito == 11) digito = reg.Valor11;
  return digito;
}

}  // namespace

void ValidarInscricaoEstadual(TValidacaoIE& v) {
  // Both outputs are cleared first, so an exempt number returns with no message and no digit.
  v.MsgErro.clear();
  v.DigitoCalculado.clear();
  std::string numero = v.Documento;
  const std::string& uf = v.UF;

  // 1-4: exempt, state letters, characters.
  if (UpperCase(Trim(numero)) == "ISENTO") return;
  if (uf.empty()) {
    v.MsgErro = "Informe a UF no campo Complemento";
    return;
  }
  v.MsgErro = detail::MensagemRegraUF(uf);
  if (!v.MsgErro.empty()) return;

  // The number needs at least two characters: the first a digit or 'P', and all the rest digits.
  bool caracteresValidos = numero.size() >= 2 && (EhDigito(numero[0]) || numero[0] == 'P');
  for (size_t i = 1; caracteresValidos && i < numero.size(); ++i)
    caracteresValidos = EhDigito(numero[i]);
  if (!caracteresValidos) {
    v.MsgErro = "Caracteres inválidos na Inscrição Estadual";
    return;
  }

  // 5-6: the state's record and padding.
  TRegistroIE reg;
  std::string mensagem = AplicarEstado(reg, numero, uf, v.ApenasDigitos);
  // Padding toward the record's length happens only when a record was found.
  if (v.AjustarTamanho && reg.Tamanho > 0) numero = CompletarAEsquerda(numero, reg.Tamanho, '0');

  // 7: length.
  const int tamanho = static_cast<int>(numero.size());
  // With no matching row the message reports 0 expected characters.
  if (reg.Tamanho < 1 || tamanho != reg.Tamanho) {
    mensagem = "Tamanho inválido: Esperado " + std::to_string(reg.Tamanho) +
               " caracteres, mas foram digitados somente " + std::to_string(tamanho) +
               " caracteres.";
  } else {
    // 8: allowed characters per position.
    const std::string campo = std::string(kCampo - tamanho, ' ') + numero;
    char dvx = 0, dvy = 0;
    bool padraoOk = true;
    for (int p = 0; p < kCampo && padraoOk; ++p) {
      const int indice = kCampo - 1 - p;
      const std::string& entrada = reg.Padrao[indice];
      if (!Aceita(entrada, campo[p], v.ApenasDigitos)) {
        // The position is counted from the left of the number: with nine entries, field position 5
        // has index 8 and is reported as digit 1.
        mensagem = "Dígito " + std::to_string(reg.Tamanho - indice) + " deveria ser " + entrada + " ";
        padraoOk = false;
      } else if (entrada == "DVX") {
        dvx = campo[p];
      } else if (entrada == "DVY") {
        dvy = campo[p];
      }
    }

    // 9: check digits.
    auto confere = [&](int linha, const std::string& formula, int modulo, char armazenado) {
      const int digito = CalcularDigito(campo, linha, formula, modulo, reg);
      v.DigitoCalculado = std::to_string(digito);
      if (v.DigitoCalculado == std::string(1, armazenado)) return true;
      mensagem = "Dígito verificador inválido.";
      if (v.ExibeDigitoCorreto) mensagem += ".. Calculado: " + v.DigitoCalculado;
      return false;
    };
    // Y is checked only after X has matched and only when the row has a Y weight row.
    if (padraoOk && reg.PesosX != 0 && confere(reg.PesosX, reg.FormulaX, reg.ModuloX, dvx) &&
        reg.PesosY != 0)
      confere(reg.PesosY, reg.FormulaY, reg.ModuloY, dvy);
  }

  // 10.
  v.Documento = Trim(numero);
  if (!mensagem.empty()) v.MsgErro = "Insc.Estadual inválida para " + uf + " " + mensagem;
}

}  // namespace nfe

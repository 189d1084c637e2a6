/*
 * Checks and formats Brazilian document numbers. DERArIzavizive keeps the raw text in FDocumento
 * and a normalized copy in FDocto. Validar sends FDocto to one private checker chosen by
 * TipoDocto. That checker writes FMsgErro and, where a check digit applies, FDigitoCalculado; an
 * empty message means valid. Many checkers share the TVEVuCalcDigito member FModulo, and its
 * fields keep their values between calls, so each checker sets the multipliers and formula before
 * it calls Calcular. The free functions wrap a fresh validator and return only its message, and
 * the mask functions pad the digits and insert separators.
 */
#include "model/document_validator.h"

#include <utility>
#include <vector>

#include "model/state_registration.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// By bytes, not characters: the masks below cut the result by byte
// positions, and CompletarAEsquerda counts UTF-8 characters.
std::string PreencherEsquerda(std::string_view s, size_t width, char ch = '0') {
  // A longer input keeps only its leftmost width bytes, and a shorter one is filled on the left:
  // "123" at width 5 gives "00123".
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), ch) + std::string(s);
}

// Cuts the same way but fills on the right, so "12345" at width 8 gives "12345000".
std::string PreencherDireita(std::string_view s, size_t width, char ch = '0') {
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(s) + std::string(width - s.size(), ch);
}

// Empty text gives true because the loop never runs; the callers reach it only with 11 checked
// digits.
bool DigitoRepetido(std::string_view s) {
  for (char c : s)
    if (c != s.front()) return false;
  return true;
}

// A non-digit weighs as zero instead of failing, so checkers that must refuse letters test
// EhSoDigitos before using this.
int ValorDigito(char c) { return EhDigito(c) ? c - '0' : 0; }

// Splits UTF-8 text into its characters (malformed bytes stand alone).
std::vector<std::string> CaracteresUtf8(std::string_view s) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other byte is taken alone.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short by the end of the text is split into single bytes.
    if (i + n > s.size()) n = 1;
    // If a following byte is not a 10xxxxxx continuation byte, the lead byte stands alone and
    // reading restarts at the next byte.
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        n = 1;
        break;
      }
    r.emplace_back(s.substr(i, n));
    i += n;
  }
  return r;
}

// Gives the name used in the "não pode ser vazio" message; a value outside the listed enumerators
// falls through to the throw.
const char* NomeTipo(TVEVuValTipoDocto tipo) {
  switch (tipo) {
    case TVEVuValTipoDocto::docCPF: return "CPF";
    case TVEVuValTipoDocto::docCNPJ: return "CNPJ";
    case TVEVuValTipoDocto::docUF: return "UF";
    case TVEVuValTipoDocto::docInscEst: return "Inscrição Estadual";
    case TVEVuValTipoDocto::docNumCheque: return "Número de Cheque";
    case TVEVuValTipoDocto::docPIS: return "PIS";
    case TVEVuValTipoDocto::docCEP: return "CEP";
    case TVEVuValTipoDocto::docCartaoCredito: return "Número de Cartão";
    case TVEVuValTipoDocto::docSuframa: return "SUFRAMA";
    case TVEVuValTipoDocto::docGTIN: return "GTIN";
    case TVEVuValTipoDocto::docRenavam: return "Renavam";
    case TVEVuValTipoDocto::docEmail: return "E-Mail";
    case TVEVuValTipoDocto::docCNH: return "Carteira Nacional de Habilitação";
    case TVEVuValTipoDocto::docPrefixoGTIN: return "Prefixo do Código GTIN";
    case TVEVuValTipoDocto::docCAEPF: return "CAEPF";
    case TVEVuValTipoDocto::docPlacaMercosul: return "Placa";
    case TVEVuValTipoDocto::docCNS: return "Número Cartão Nacional do SUS";
  }
  throw EVEVuException("Tipo de documento informado inválido!");
}

// Ranges of three-digit GTIN prefixes given out by the numbering organisations.
constexpr std::pair<int, int> kFaixasPrefixoGTIN[] = {
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440},
    {450, 471}, {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560},
    {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611},
    {613, 613}, {615, 616}, {618, 629}, {640, 649}, {690, 709}, {729, 746}, {750, 750},
    {754, 755}, {759, 771}, {773, 773}, {775, 775}, {777, 780}, {784, 784}, {786, 786},
    {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880}, {884, 885}, {888, 888},
    {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955}, {958, 958},
    {960, 969}, {977, 984}, {990, 999},
};

// The bounds are eight-digit strings, so comparing them as text gives the same order as comparing
// them as numbers.
struct TFaixaCEP {
  const char* De;
  const char* Ate;
  const char* UF;
};

// Tested in this order (RO comes after MT although its range is lower).
constexpr TFaixaCEP kFaixasCEP[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"},
    {"29000000", "29999999", "ES"}, {"30000000", "39999999", "MG"},
    {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"},
    {"58000000", "58999999", "PB"}, {"59000000", "59999999", "RN"},
    {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"},
    {"68900000", "68999999", "AP"}, {"69000000", "69299999", "AM"},
    {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"},
    {"72800000", "72999999", "GO"}, {"73000000", "73699999", "DF"},
    {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"},
    {"79000000", "79999999", "MS"}, {"80000000", "87999999", "PR"},
    {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};

}  // namespace

// --- calculator -------------------------------------------------------------

void TVEVuCalcDigito::CalculoPadrao() {
  // Also clears MultiplicadorAtual, so a starting multiplier left by an earlier check does not
  // carry over.
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  MultiplicadorAtual = 0;
  FormulaDigito = TVEVuCalcDigFormula::frModulo11;
}

// Walks Documento from its rightmost digit, stepping the weight from MultiplicadorInicial toward
// MultiplicadorFinal and wrapping back. Example: "123" with weights 2..9 and modulus 11 gives
// 3*2+2*3+1*4=16, remainder 5, digit 6.
void TVEVuCalcDigito::Calcular() {
  FSomaDigitos = 0;
  FDigitoFinal = 0;
  FModuloFinal = 0;

  int mult = MultiplicadorInicial;
  // With a descending range (Inicial above Final) this test can never hold, so the start is then
  // always MultiplicadorInicial.
  if (MultiplicadorAtual >= MultiplicadorInicial && MultiplicadorAtual <= MultiplicadorFinal)
    mult = MultiplicadorAtual;
  // Equal multipliers give step 0, so every digit gets the same weight.
  const int passo = MultiplicadorInicial < MultiplicadorFinal   ? 1
                    : MultiplicadorInicial > MultiplicadorFinal ? -1
                                                                : 0;

  // The i-- > 0 form counts down without unsigned underflow; an empty Documento leaves the sum at
  // 0.
  for (size_t i = Documento.size(); i-- > 0;) {
    int produto = ValorDigito(Documento[i]) * mult;
    // Two-digit products count as the sum of their digits: 7*2=14 adds 1+4=5.
    if (FormulaDigito == TVEVuCalcDigFormula::frModulo10 && produto > 9)
      produto = produto / 10 + produto % 10;
    FSomaDigitos += produto;

    mult += passo;
    // With 2..9 the weight after 9 is 2 again, so the 12 CNPJ body digits get 2..9 and then 2..5
    // going left.
    if ((passo > 0 && mult > MultiplicadorFinal) || (passo < 0 && mult < MultiplicadorFinal))
      mult = MultiplicadorInicial;
  }

  switch (FormulaDigito) {
    case TVEVuCalcDigFormula::frModulo11:
      FModuloFinal = FSomaDigitos % 11;
      // A remainder of 0 or 1 gives digit 0; otherwise the digit is 11 minus the remainder, so
      // remainder 5 gives 6.
      FDigitoFinal = FModuloFinal < 2 ? 0 : 11 - FModuloFinal;
      break;
    case TVEVuCalcDigFormula::frModulo10PIS:
      FModuloFinal = FSomaDigitos % 11;
      // A remainder of 0 gives 11 and a remainder of 1 gives 10, and both become 0, so every
      // remainder yields the same digit as frModulo11.
      FDigitoFinal = 11 - FModuloFinal;
      if (FDigitoFinal > 9) FDigitoFinal = 0;
      break;
    case TVEVuCalcDigFormula::frModulo10:
      FModuloFinal = FSomaDigitos % 10;
      // A sum of 23 leaves 3 and gives 7; a remainder of 0 gives 10, which becomes 0.
      FDigitoFinal = 10 - FModuloFinal;
      if (FDigitoFinal > 9) FDigitoFinal = 0;
      break;
  }
}

// --- validator --------------------------------------------------------------

void DERArIzavizive::SetDocumento(const std::string& Value) {
  // Setting the same text keeps the earlier result. A new text resets the message to the "not
  // called" text, so MsgErro read before Validar says so.
  if (Value == FDocumento) return;
  FDocumento = Value;
  FMsgErro = "Função Validar não foi chamada";
  FDigitoCalculado.clear();
  FDocto = Normalizado();
}

// E-mail is only trimmed, because the default IgnorarChar "./-" holds characters an address needs.
// Every other type drops those bytes first: "123.456.789-09" becomes "12345678909".
std::string DERArIzavizive::Normalizado() const {
  if (TipoDocto == TVEVuValTipoDocto::docEmail) return Trim(FDocumento);
  std::string r;
  for (char c : FDocumento)
    if (IgnorarChar.find(c) == std::string::npos) r += c;
  return Trim(UpperCase(r));
}

std::string DERArIzavizive::Ajustado(size_t tamanho) const {
  // Without AjustarTamanho a short number stays short and fails the length test. With it,
  // "1234567890" at 11 becomes "01234567890", and a longer input is cut to its first bytes.
  return AjustarTamanho ? PreencherEsquerda(FDocto, tamanho) : FDocto;
}

void DERArIzavizive::ComDigito(const std::string& texto) {
  // Must be called after FDigitoCalculado is set, since it appends the current value.
  if (ExibeDigitoCorreto) FMsgErro += texto + FDigitoCalculado;
}

// Normalizes again on each call, so changes to IgnorarChar or TipoDocto made after SetDocumento
// still apply.
bool DERArIzavizive::Validar() {
  FMsgErro.clear();
  FDocto = Normalizado();
  FDigitoCalculado.clear();

  if (FDocto.empty()) {
    // An allowed empty value returns at once and never reaches OnMsgErro; a refused one keeps its
    // message, which skips the switch below.
    if (PermiteVazio) return true;
    FMsgErro = std::string(NomeTipo(TipoDocto)) + " não pode ser vazio.";
  }

  if (FMsgErro.empty()) {
    switch (TipoDocto) {
      case TVEVuValTipoDocto::docCPF: ValidarCPF(); break;
      case TVEVuValTipoDocto::docCNPJ: ValidarCNPJ(); break;
      case TVEVuValTipoDocto::docUF: ValidarUF(); break;
      case TVEVuValTipoDocto::docInscEst: ValidarIE(); break;
      case TVEVuValTipoDocto::docNumCheque: ValidarCheque(); break;
      case TVEVuValTipoDocto::docPIS: ValidarPIS(); break;
      case TVEVuValTipoDocto::docCEP: ValidarCEP(); break;
      case TVEVuValTipoDocto::docCartaoCredito: ValidarCartaoCredito(); break;
      case TVEVuValTipoDocto::docSuframa: ValidarSuframa(); break;
      case TVEVuValTipoDocto::docGTIN: ValidarGTIN(); break;
      case TVEVuValTipoDocto::docRenavam: ValidarRenavam(); break;
      case TVEVuValTipoDocto::docEmail: ValidarEmail(); break;
      case TVEVuValTipoDocto::docCNH: ValidarCNH(); break;
      case TVEVuValTipoDocto::docPrefixoGTIN: ValidarPrefixoGTIN(); break;
      case TVEVuValTipoDocto::docCAEPF: ValidarCAEPF(); break;
      case TVEVuValTipoDocto::docPlacaMercosul: ValidarPlaca(); break;
      case TVEVuValTipoDocto::docCNS: ValidarCNS(); break;
      // This throws whatever RaiseExcept holds.
      default: throw EVEVuException("Tipo de documento informado inválido!");
    }
  }

  if (FMsgErro.empty()) return true;
  // The callback runs before any throw, so it sees every failure even when RaiseExcept is set.
  if (OnMsgErro) OnMsgErro(FMsgErro);
  if (RaiseExcept) throw EVEVuException(FMsgErro);
  return false;
}

void DERArIzavizive::ValidarCPF() {
  FDocto = Ajustado(11);
  if (FDocto.size() != 11 || !EhSoDigitos(FDocto)) {
    FMsgErro = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // All-equal numbers must be refused here because they pass the digit arithmetic: for 11111111111
  // both passes give remainder 10 and digit 1.
  if (DigitoRepetido(FDocto)) {
    FMsgErro = "CPF inválido !";
    return;
  }
  // Weights 2..11 never wrap here. The first pass weighs the 9 body digits 2..10 from the right,
  // and the second pass weighs 10 digits 2..11.
  FModulo.MultiplicadorInicial = 2;
  FModulo.MultiplicadorFinal = 11;
  FModulo.MultiplicadorAtual = 0;
  FModulo.FormulaDigito = TVEVuCalcDigFormula::frModulo11;
  FModulo.Documento = FDocto.substr(0, 9);
  FModulo.Calcular();
  FDigitoCalculado = std::to_string(FModulo.DigitoFinal());
  // The second pass weighs the first check digit along with the body, so the two passes must run
  // in this order.
  FModulo.Documento += FDigitoCalculado;
  FModulo.Calcular();
  FDigitoCalculado += std::to_string(FModulo.DigitoFinal());
  if (FDigitoCalculado != FDocto.substr(9, 2)) {
    FMsgErro = "CPF inválido.";
    ComDigito(".. Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarCNPJ() {
  FDocto = Ajustado(14);
  if (FDocto.size() != 14 || !EhSoDigitos(FDocto)) {
    FMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Only the all-zero number is refused beforehand; other repeated digits go through the
  // calculation.
  if (FDocto == "00000000000000") {
    FMsgErro = "CNPJ inválido.";
    return;
  }
  FModulo.CalculoPadrao();
  FModulo.Documento = FDocto.substr(0, 12);
  FModulo.Calcular();
  FDigitoCalculado = std::to_string(FModulo.DigitoFinal());
  FModulo.Documento += FDigitoCalculado;
  FModulo.Calcular();
  FDigitoCalculado += std::to_string(FModulo.DigitoFinal());
  if (FDigitoCalculado != FDocto.substr(12, 2)) {
    FMsgErro = "CNPJ inválido.";
    ComDigito(".. Digito calculado: ");
  }
}

// Checks FDocto, which Normalizado has already passed through UpperCase.
void DERArIzavizive::ValidarUF() { FMsgErro = detail::MensagemRegraUF(FDocto); }

// The state-registration rules run through ValidarInscricaoEstadual, with Complemento as the UF.
// Its adjusted number, digit and message are copied back so callers read them as for any other
// type.
void DERArIzavizive::ValidarIE() {
  TValidacaoIE ie;
  ie.Documento = FDocto;
  ie.UF = Complemento;
  ie.AjustarTamanho = AjustarTamanho;
  ie.ExibeDigitoCorreto = ExibeDigitoCorreto;
  ValidarInscricaoEstadual(ie);
  FDocto = ie.Documento;
  FDigitoCalculado = ie.DigitoCalculado;
  FMsgErro = ie.MsgErro;
}

void DERArIzavizive::ValidarCheque() {
  // FDocto is never empty here because Validar handles the empty case first, so taking the last
  // character is in range.
  if (!EhSoDigitos(FDocto)) {
    FMsgErro = "Digite apenas os números do Cheque";
    return;
  }
  FModulo.CalculoPadrao();
  FModulo.Documento = FDocto.substr(0, FDocto.size() - 1);
  FModulo.Calcular();
  FDigitoCalculado = std::to_string(FModulo.DigitoFinal());
  if (FDigitoCalculado != FDocto.substr(FDocto.size() - 1)) {
    FMsgErro = "Número de Cheque inválido.";
    ComDigito(".. Dígito correto: ");
  }
}

void DERArIzavizive::ValidarPIS() {
  FDocto = Ajustado(11);
  if (FDocto.size() != 11 || !EhSoDigitos(FDocto)) {
    FMsgErro = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  FModulo.CalculoPadrao();
  // Calcular weighs the 10 body digits 2..9 from the right and then 2,3 for the two leftmost.
  FModulo.FormulaDigito = TVEVuCalcDigFormula::frModulo10PIS;
  FModulo.Documento = FDocto.substr(0, 10);
  FModulo.Calcular();
  FDigitoCalculado = std::to_string(FModulo.DigitoFinal());
  if (FDigitoCalculado != FDocto.substr(10, 1)) {
    FMsgErro = "PIS inválido.";
    ComDigito(".. Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarCEP() {
  // The UF is optional. When given, it must pass the UF rule, and the CEP must then fall in a
  // range of that state.
  const std::string uf = Trim(Complemento);
  if (!uf.empty()) {
    FMsgErro = detail::MensagemRegraUF(uf);
    if (!FMsgErro.empty()) return;
  }
  FDocto = Ajustado(8);
  if (FDocto.size() != 8 || !EhSoDigitos(FDocto)) {
    FMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  auto aceita = [&](const TFaixaCEP& f) {
    // Example: "69350000" with RR matches the RR range, but with AM no range fits and the message
    // names AM. With "EX", which the UF rule accepts, no range ever fits.
    return FDocto >= f.De && FDocto <= f.Ate && (uf.empty() || uf == f.UF);
  };
  // The first matching range wins, and numbers below 01000000 match none.
  for (const auto& f : kFaixasCEP)
    if (aceita(f)) return;
  FMsgErro = uf.empty() ? "CEP inválido !" : "CEP inválido para " + uf + " !";
}

void DERArIzavizive::ValidarCartaoCredito() {
  if (!EhSoDigitos(FDocto)) {
    FMsgErro = "Cartão deve ter apenas Números";
    return;
  }
  int soma = 0;
  // Weighs every digit except the last, doubling those at even indexes from the left. Two-digit
  // products add their digits: 8*2=16 counts 7. For a 16-digit number these are the positions Luhn
  // doubles.
  for (size_t i = 0; i + 1 < FDocto.size(); ++i) {
    int produto = ValorDigito(FDocto[i]) * (i % 2 == 0 ? 2 : 1);
    soma += produto / 10 + produto % 10;
  }
  // The digit tops the sum up to a multiple of 10: a sum of 37 gives 3 and a sum of 30 gives 0.
  FDigitoCalculado = std::to_string((10 - soma % 10) % 10);
  if (FDigitoCalculado != FDocto.substr(FDocto.size() - 1)) {
    FMsgErro = "Numero do Cartão Inválido.";
    ComDigito(".. Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarSuframa() {
  // The check covers only the ninth digit, computed over the first 8 with the default modulus 11.
  // Digits after the ninth are not checked.
  if (FDocto.size() <= 8 || !EhSoDigitos(FDocto)) {
    FMsgErro = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  FModulo.CalculoPadrao();
  FModulo.Documento = FDocto.substr(0, 8);
  FModulo.Calcular();
  FDigitoCalculado = std::to_string(FModulo.DigitoFinal());
  if (FDigitoCalculado != FDocto.substr(8, 1)) {
    FMsgErro = "Número SUFRAMA inválido.";
    ComDigito(" Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarGTIN() {
  if (!EhSoDigitos(FDocto)) {
    FMsgErro = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  const size_t n = FDocto.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) {
    FMsgErro = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  // DigitoVerificadorGTIN pads the body to 13 on the left, so the weights line up from the right
  // for every allowed length.
  FDigitoCalculado = DigitoVerificadorGTIN(FDocto.substr(0, n - 1));
  if (FDigitoCalculado != FDocto.substr(n - 1)) {
    FMsgErro = "Código GTIN inválido.";
    ComDigito(" Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarRenavam() {
  FDocto = Ajustado(11);
  if (FDocto.size() != 11 || !EhSoDigitos(FDocto)) {
    FMsgErro = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  static constexpr std::string_view kPesos = "3298765432";
  int soma = 0;
  for (size_t i = 0; i < 10; ++i) soma += ValorDigito(FDocto[i]) * (kPesos[i] - '0');
  // Example: a sum of 57 gives 570 % 11 = 9, and a sum of 100 gives 1000 % 11 = 10, which becomes
  // 0.
  int digito = (soma * 10) % 11;
  if (digito == 10) digito = 0;
  FDigitoCalculado = std::to_string(digito);
  if (FDigitoCalculado != FDocto.substr(10, 1)) {
    FMsgErro = "RENAVAM inválido.";
    ComDigito(".. Dígito calculado: ");
  }
}

void DERArIzavizive::ValidarEmail() {
  // Checked on the address as given: a blank anywhere makes it invalid.
  const std::string& e = FDocumento;
  const auto caracteres = CaracteresUtf8(e);
  // Counts UTF-8 characters, not bytes, so an accented letter counts once.
  if (caracteres.size() < 8) {
    FMsgErro = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }
  // Split into characters once and kept for later calls.
  static const auto proibidos =
      CaracteresUtf8(" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");

  const size_t arroba = e.find('@');
  // Exactly one "@" is allowed.
  bool valido = arroba != std::string::npos && e.find('@', arroba + 1) == std::string::npos;
  valido = valido && e.find('.') != std::string::npos && e.find("..") == std::string::npos;
  valido = valido && e.front() != '.' && e.front() != '@' && e.back() != '.' && e.back() != '@';
  // The earlier tests ensure the text neither starts nor ends with "@", so both neighbours of
  // arroba are inside the text.
  valido = valido && e[arroba + 1] != '.' && e[arroba - 1] != '.';
  // A dot must follow the "@", so "a@b" with a dot only before it fails.
  valido = valido && e.find('.', arroba + 1) != std::string::npos;
  for (size_t i = 0; valido && i < caracteres.size(); ++i)
    for (const auto& p : proibidos)
      if (caracteres[i] == p) {
        valido = false;
        break;
      }
  if (!valido) FMsgErro = "e-mail inválido!";
}

void DERArIzavizive::ValidarCNH() {
  // Not passed through Ajustado, so a short number is refused and never padded.
  if (FDocto.size() != 11 || !EhSoDigitos(FDocto)) {
    FMsgErro = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (DigitoRepetido(FDocto)) {
    FMsgErro = "C.N.H. não deve conter números repetidos !";
    return;
  }
  int s1 = 0, s2 = 0;
  for (int i = 1; i <= 9; ++i) {
    const int d = ValorDigito(FDocto[i - 1]);
    s1 += d * (10 - i);
    s2 += d * i;
  }
  const int r1 = s1 % 11;
  // Weights 9 down to 1 over the nine body digits. A remainder of 10 gives digit 0 and also takes
  // 2 off the second remainder.
  const int dv1 = r1 > 9 ? 0 : r1;
  const int correcao = r1 == 10 ? -2 : 0;
  int r2 = s2 % 11 + correcao;
  // Example: r1 = 10 and s2 % 11 = 1 give -1, which wraps to 10 and so digit 0.
  if (r2 < 0) r2 += 11;
  const int dv2 = r2 > 9 ? 0 : r2;
  FDigitoCalculado = std::to_string(dv1) + std::to_string(dv2);
  if (FDigitoCalculado != FDocto.substr(9, 2)) FMsgErro = "C.N.H. Inválida !!";
}

void DERArIzavizive::ValidarPrefixoGTIN() {
  ValidarGTIN();
  if (!FMsgErro.empty()) return;

  const std::string gtin = PreencherEsquerda(Trim(FDocto), 14);
  // After padding to 14, the prefix is digits 2-4 unless the first six are zeros. "7891234567895"
  // gives "789", and GTIN-8 "12345670" is padded to "00000012345670" and gives "123".
  const std::string prefixo = gtin.substr(0, 6) != "000000" ? gtin.substr(1, 3) : gtin.substr(6, 3);
  // ValidarGTIN already required digits only, so stoi gets three digits here.
  const int numero = EhSoDigitos(prefixo) ? std::stoi(prefixo) : 0;
  for (const auto& [de, ate] : kFaixasPrefixoGTIN)
    if (numero >= de && numero <= ate) return;
  // The message quotes the text as typed, taken from FDocumento.
  FMsgErro = "Prefixo \"" + std::to_string(numero) + "\" do GTIN \"" + FDocumento +
             "\" informado inválido";
}

void DERArIzavizive::ValidarCAEPF() {
  FDocto = Ajustado(14);
  if (FDocto.size() != 14 || !EhSoDigitos(FDocto)) {
    FMsgErro = "CAEPF deve ter 14 dígitos. (Apenas números)";
    return;
  }
  if (FDocto == "00000000000000") {
    FMsgErro = "CAEPF inválido.";
    return;
  }
  FModulo.CalculoPadrao();
  FModulo.Documento = FDocto.substr(0, 12);
  FModulo.Calcular();
  const int primeiro = FModulo.DigitoFinal();
  FModulo.Documento += std::to_string(primeiro);
  FModulo.Calcular();
  // The two mod-11 digits form a number plus 12, wrapping past 99. Digits 9 and 5 give 95+12=107,
  // which becomes 7 and then "07".
  int n = 10 * primeiro + FModulo.DigitoFinal() + 12;
  if (n >= 100) n -= 100;
  FDigitoCalculado = PreencherEsquerda(std::to_string(n), 2);
  if (FDigitoCalculado != FDocto.substr(12, 2)) {
    FMsgErro = "CAEPF inválido.";
    ComDigito(".. Digito calculado: ");
  }
}

void DERArIzavizive::ValidarPlaca() {
  // Checks only length and ASCII letters or digits, not where the letters and digits fall.
  bool valida = FDocto.size() == 7;
  for (char c : FDocto)
    valida = valida && (EhDigito(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  if (!valida) FMsgErro = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void DERArIzavizive::ValidarCNS() {
  // A padded number starts with "0", so it matches neither branch below and is refused.
  FDocto = Ajustado(15);
  if (FDocto.size() != 15) {
    FMsgErro = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
    return;
  }
  bool valido = false;
  // Letters would count as zeros in the weighted sum; they are never valid.
  if (EhSoDigitos(FDocto)) {
    const char primeiro = FDocto.front();
    if (primeiro == '1' || primeiro == '2') {
      // The 11 leading digits are weighed 5..15 from the right. The expected number is that base,
      // then "000" or "001", then one digit.
      const std::string pis = FDocto.substr(0, 11);
      FModulo.Documento = pis;
      FModulo.MultiplicadorInicial = 5;
      FModulo.MultiplicadorFinal = 15;
      FModulo.MultiplicadorAtual = 0;
      FModulo.FormulaDigito = TVEVuCalcDigFormula::frModulo11;
      FModulo.Calcular();
      // A digit of 10 (remainder 1) moves the number to the "001" series.
      std::string esperado;
      // Example: a sum of 100 leaves remainder 1, so the suffix is "001" followed by 11 - 102 % 11
      // = 8.
      if (FModulo.ModuloFinal() == 1)
        esperado = pis + "001" + std::to_string(11 - (FModulo.SomaDigitos() + 2) % 11);
      else
        esperado = pis + "000" + std::to_string(FModulo.DigitoFinal());
      valido = FDocto == esperado;
    } else if (primeiro == '7' || primeiro == '8' || primeiro == '9') {
      // All 15 digits are weighed 1..15 from the right, and the number is valid when the sum is a
      // multiple of 11.
      FModulo.Documento = FDocto;
      FModulo.MultiplicadorInicial = 1;
      FModulo.MultiplicadorFinal = 15;
      FModulo.MultiplicadorAtual = 0;
      FModulo.FormulaDigito = TVEVuCalcDigFormula::frModulo11;
      FModulo.Calcular();
      valido = FModulo.ModuloFinal() == 0;
    }
  }
  if (!valido) FMsgErro = "O número do Cartão Nacional do SUS informado é inválido!";
}

std::string DERArIzavizive::Formatar() {
  // Formats without validating. Types that have no mask come back normalized only, and the state
  // registration uses Complemento as its UF.
  FDocto = Normalizado();
  switch (TipoDocto) {
    case TVEVuValTipoDocto::docCPF: return CPFComMascara(FDocto);
    case TVEVuValTipoDocto::docCNPJ: return CNPJComMascara(FDocto);
    case TVEVuValTipoDocto::docInscEst: return IEComMascara(FDocto, Complemento);
    case TVEVuValTipoDocto::docNumCheque: return ChequeComMascara(FDocto);
    case TVEVuValTipoDocto::docPIS: return PISComMascara(FDocto);
    case TVEVuValTipoDocto::docCEP: return CEPComMascara(FDocto);
    case TVEVuValTipoDocto::docCAEPF: return CAEPFComMascara(FDocto);
    case TVEVuValTipoDocto::docPlacaMercosul: return PlacaComMascara(FDocto);
    default: return FDocto;
  }
}

// --- one-question functions -------------------------------------------------

std::string MensagemValidacaoDocumento(TVEVuValTipoDocto TipoDocto, const std::string& Documento,
                                       const std::string& Complemento) {
  // A fresh validator per call shares no state with other calls. Empty text is refused, and
  // AjustarTamanho stays false, so short numbers fail instead of being padded.
  DERArIzavizive validador;
  validador.RaiseExcept = false;
  validador.PermiteVazio = false;
  validador.TipoDocto = TipoDocto;
  validador.SetDocumento(Documento);
  validador.Complemento = Complemento;
  return validador.Validar() ? std::string() : validador.MsgErro();
}

std::string MensagemValidacaoCPF(const std::string& Documento) {
  return MensagemValidacaoDocumento(TVEVuValTipoDocto::docCPF, Documento);
}

std::string MensagemValidacaoCNPJ(const std::string& Documento) {
  return MensagemValidacaoDocumento(TVEVuValTipoDocto::docCNPJ, Documento);
}

std::string MensagemValidacaoCNPJCPF(const std::string& Documento) {
  // Counts digits only: "12.345.678/0001-95" has 14 and goes to CNPJ. 12 or 13 digits also go to
  // CNPJ, where they fail its length check.
  return SoDigitos(Documento).size() > 11 ? MensagemValidacaoCNPJ(Documento)
                                        : MensagemValidacaoCPF(Documento);
}

std::string MensagemValidacaoIE(const std::string& IE, const std::string& UF) {
  return MensagemValidacaoDocumento(TVEVuValTipoDocto::docInscEst, IE, UF);
}

std::string MensagemValidacaoGTIN(const std::string& Documento) {
  return MensagemValidacaoDocumento(TVEVuValTipoDocto::docGTIN, Documento);
}

std::string MensagemValidacaoPrefixoGTIN(const std::string& Documento) {
  return MensagemValidacaoDocumento(TVEVuValTipoDocto::docPrefixoGTIN, Documento);
}

// --- formatting -------------------------------------------------------------

std::string CPFComMascara(const std::string& CPF) {
  // Keeps only the digits, then pads or cuts them to 11: "123456789" becomes "001.234.567-89".
  const std::string d = PreencherEsquerda(SoDigitos(CPF), 11);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string CNPJComMascara(const std::string& CNPJ) {
  const std::string d = PreencherEsquerda(SoDigitos(CNPJ), 14);
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) +
         "-" + d.substr(12, 2);
}

std::string CAEPFComMascara(const std::string& CAEPF) {
  const std::string d = PreencherEsquerda(SoDigitos(CAEPF), 14);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "/" + d.substr(9, 3) +
         "-" + d.substr(12, 2);
}

std::string CNPJCPFComMascara(const std::string& CNPJCPF) {
  const std::string d = SoDigitos(CNPJCPF);
  if (d.empty()) return {};
  // Exactly 14 digits get the CNPJ mask, and any other non-zero count gets the CPF mask, which
  // pads or cuts to 11.
  return d.size() == 14 ? CNPJComMascara(d) : CPFComMascara(d);
}

std::string PlacaComMascara(const std::string& Placa) {
  const std::string p = UpperCase(Trim(Placa));
  return Copy(p, 1, 3) + "-" + Copy(p, 4, 4);
}

std::string ChequeComMascara(const std::string& Cheque) {
  // "12345" becomes "0012345" and then "001234-5"; a longer text is cut to its first 7 bytes.
  const std::string c = PreencherEsquerda(Trim(Cheque), 7);
  return c.substr(0, 6) + "-" + c.substr(6, 1);
}

std::string PISComMascara(const std::string& PIS) {
  const std::string p = PreencherEsquerda(Trim(PIS), 11);
  // "12345678901" becomes "12.34567.890.1".
  return p.substr(0, 2) + "." + p.substr(2, 5) + "." + p.substr(7, 3) + "." + p.substr(10, 1);
}

std::string CEPComMascara(const std::string& CEP) {
  std::string c = SoDigitos(CEP);
  // Up to five digits are read as the first part of the CEP and zero-filled on the right: "1234"
  // gives "01234-000". Six or seven digits are padded on the left: "1234567" gives "01234-567".
  if (c.size() < 5) c = PreencherEsquerda(c, 5);
  c = c.size() == 5 ? PreencherDireita(c, 8) : PreencherEsquerda(c, 8);
  return c.substr(0, 5) + "-" + c.substr(5, 3);
}

std::string SUFRAMAComMascara(const std::string& SUFRAMA) { return SUFRAMA; }

std::string IEComMascara(const std::string& IE, const std::string& UF) {
  // "ISENTO" comes back exactly as passed, untrimmed. Other text keeps only ASCII letters and
  // digits before the mask is applied.
  if (UpperCase(Trim(IE)) == "ISENTO") return IE;
  std::string limpa;
  for (char c : IE)
    if (EhDigito(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) limpa += c;
  // MascaraIE receives the raw IE, so its length-based choices also count separators and blanks.
  return AplicarMascara(limpa, MascaraIE(IE, UF));
}

std::string MascaraIE(const std::string& IE, const std::string& UF) {
  const std::string uf = UpperCase(UF);
  const size_t n = IE.size();
  if (uf == "AC") return "**.***.***/***-**";
  if (uf == "AL" || uf == "AP" || uf == "ES" || uf == "MA" || uf == "PI") return "*********";
  if (uf == "AM" || uf == "GO" || uf == "MS" || uf == "SE") return "**.***.***-*";
  if (uf == "BA") return "*******-**";
  if (uf == "CE" || uf == "PB" || uf == "RR") return "********-*";
  if (uf == "DF") return "***********-**";
  if (uf == "MT") return "**********-*";
  if (uf == "MG") return "***.***.***/****";
  if (uf == "PA") return "**-******-*";
  if (uf == "PR") return "***.*****-**";
  if (uf == "PE") return n > 9 ? "**.*.***.*******-*" : "*******-**";
  if (uf == "RJ") return "**.***.**-*";
  if (uf == "RN") return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
  if (uf == "RS") return "***/*******";
  if (uf == "RO") return n > 13 ? "*************-*" : "***.*****-*";
  if (uf == "SC") return "***.***.***";
  if (uf == "SP") return n >= 2 && IE.front() == 'P' ? "*-********.*/***" : "***.***.***.***";
  if (uf == "TO") return n == 11 ? "**.**.******-*" : "**.***.***-*";
  // An unknown UF gets one "*" per byte of IE, which means no separators.
  return std::string(n, '*');
}

std::string AplicarMascara(const std::string& Texto, const std::string& Mascara) {
  const std::string texto = Trim(Texto);
  std::string r(Mascara.size(), ' ');
  size_t t = texto.size();
  // Fills from the right: "12345" in "**.***" gives "12.345", and "123" gives "00.123". Extra
  // characters are dropped from the left, so "1234567" gives "34.567".
  for (size_t m = Mascara.size(); m-- > 0;) {
    if (Mascara[m] == '*')
      r[m] = t > 0 ? texto[--t] : '0';
    else
      r[m] = Mascara[m];
  }
  return r;
}

std::string DigitoVerificadorGTIN(const std::string& Texto) {
  // Weight 3 at even indexes and 1 at odd ones of the padded 13. Body "1234567" sums to 60, so its
  // digit is 0, which makes "12345670".
  const std::string t = PreencherEsquerda(Texto, 13);
  int soma = 0;
  for (size_t i = 0; i < 13; ++i) soma += ValorDigito(t[i]) * (i % 2 == 0 ? 3 : 1);
  return std::to_string((10 - soma % 10) % 10);
}

namespace detail {

std::string MensagemRegraUF(std::string_view UF) {
  static constexpr std::string_view kUFs =
      ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";
  // A comma inside the text would match across two entries ("AC,AL").
  if (UF.find(',') == std::string_view::npos &&
      kUFs.find("," + std::string(UF) + ",") != std::string_view::npos)
    return {};
  return "UF inválido: " + std::string(UF);
}

}  // namespace detail

}  // namespace nfe

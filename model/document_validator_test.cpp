/*
 * Exercises the document validator through its free message functions and through the
 * DERArIzavizive object. Table tests feed Caso rows to ConferirCasos, which compares
 * MensagemValidacaoDocumento with the expected message; the empty text means the document was
 * accepted. Object tests set TipoDocto, options and the document with SetDocumento, then call
 * Validar and read MsgErro, DigitoCalculado, DoctoValidado or Formatar, so the order of those
 * calls matters. Other tests cover the TVEVuCalcDigito weighted-sum calculator and the mask
 * helpers.
 */
#include "model/document_validator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace nfe {
namespace {

using K = TVEVuValTipoDocto;

// One table row: the kind, the text to validate, the extra argument some kinds need (a UF for CEP
// or Inscrição Estadual), and the exact message expected.
struct Caso {
  K Tipo;
  std::string Documento;
  std::string Complemento;
  std::string Mensagem;  // empty: valid
};

// Runs every row through MensagemValidacaoDocumento and carries on after a mismatch, since
// EXPECT_EQ does not stop the test.
void ConferirCasos(const std::vector<Caso>& casos) {
  for (const auto& c : casos) {
    // Tags any failure with the row's inputs, because all rows of a table report from this one
    // source line.
    SCOPED_TRACE("documento [" + c.Documento + "] complemento [" + c.Complemento + "]");
    EXPECT_EQ(MensagemValidacaoDocumento(c.Tipo, c.Documento, c.Complemento), c.Mensagem);
  }
}

// Check digits below were worked out by hand (and cross-checked with a
// separate script) from the published modulus-11 and GS1 rules.
TEST(DocumentValidator, CPF) {
  // '.' and '-' are dropped before the length check. A comma, blank or letter leaves a string that
  // is not 11 digits, so it gets the length message, and a string of only blanks counts as empty.
  // Repeated-digit numbers get 'CPF inválido !', a different text from the check-digit failure
  // 'CPF inválido.'. For 529.982.247-25, weights 10 down to 2 give a sum of 295, remainder 9,
  // digit 11 - 9 = 2. Weights 11 down to 2 then give 347, remainder 6, digit 5.
  ConferirCasos({
      {K::docCPF, "", "", "CPF não pode ser vazio."},
      {K::docCPF, "111.111.111-11", "", "CPF inválido !"},
      {K::docCPF, "000.000.000-00", "", "CPF inválido !"},
      {K::docCPF, "529.982.247-25", "", ""},
      {K::docCPF, "52998224725", "", ""},
      {K::docCPF, "111.444.777-35", "", ""},
      {K::docCPF, "00000000191", "", ""},
      {K::docCPF, "12345678909", "", ""},
      {K::docCPF, "98765432100", "", ""},     // digits from remainders 0 and 1
      {K::docCPF, "10000000108", "", ""},     // first digit from remainder 1
      {K::docCPF, "52998224724", "", "CPF inválido."},
      {K::docCPF, "52998224735", "", "CPF inválido."},
      {K::docCPF, "5299822472", "", "CPF deve ter 11 dígitos. (Apenas números)"},
      {K::docCPF, "529982247250", "", "CPF deve ter 11 dígitos. (Apenas números)"},
      {K::docCPF, "5299822472A", "", "CPF deve ter 11 dígitos. (Apenas números)"},
      {K::docCPF, "529982 24725", "", "CPF deve ter 11 dígitos. (Apenas números)"},
      {K::docCPF, "529,982,247-25", "", "CPF deve ter 11 dígitos. (Apenas números)"},
      {K::docCPF, "   ", "", "CPF não pode ser vazio."},
  });
}

// As with CPF, punctuation ('.', '/', '-') is stripped, but a blank or letter fails the 14-digit
// length check. All zeros fails with the ordinary 'CNPJ inválido.' text; CNPJ has no separate
// repeated-digit message.
TEST(DocumentValidator, CNPJ) {
  ConferirCasos({
      {K::docCNPJ, "", "", "CNPJ não pode ser vazio."},
      {K::docCNPJ, "11.222.333/0001-81", "", ""},
      {K::docCNPJ, "11444777000161", "", ""},
      {K::docCNPJ, "12345678000195", "", ""},
      {K::docCNPJ, "00000000000191", "", ""},
      {K::docCNPJ, "10000000000900", "", ""},  // both digits from remainders 0/1
      {K::docCNPJ, "00000000000000", "", "CNPJ inválido."},
      {K::docCNPJ, "11222333000182", "", "CNPJ inválido."},
      {K::docCNPJ, "11222333000191", "", "CNPJ inválido."},
      {K::docCNPJ, "1122233300018", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {K::docCNPJ, "112223330001810", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {K::docCNPJ, "1122233 000181", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {K::docCNPJ, "1122233300018X", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
  });
}

// The kind is chosen by the count of digits. Twelve digits fall to the CNPJ branch and report its
// length rule, while ten digits and the empty text fall to CPF. The last two lines check that the
// single-kind helpers give the same check-digit messages.
TEST(DocumentValidator, CNPJouCPFChoosesByDigitCount) {
  EXPECT_EQ(MensagemValidacaoCNPJCPF("11.222.333/0001-81"), "");
  EXPECT_EQ(MensagemValidacaoCNPJCPF("529.982.247-25"), "");
  EXPECT_EQ(MensagemValidacaoCNPJCPF("529982247250"), "CNPJ deve ter 14 dígitos. (Apenas números)");
  EXPECT_EQ(MensagemValidacaoCNPJCPF("5299822472"), "CPF deve ter 11 dígitos. (Apenas números)");
  EXPECT_EQ(MensagemValidacaoCNPJCPF(""), "CPF não pode ser vazio.");
  EXPECT_EQ(MensagemValidacaoCPF("52998224724"), "CPF inválido.");
  EXPECT_EQ(MensagemValidacaoCNPJ("11222333000182"), "CNPJ inválido.");
}

// Accepted lengths are 8, 12, 13 and 14. All-digit input of another length gets the length
// message. Input of an allowed length that holds a letter or blank gets the digits-only message
// instead.
TEST(DocumentValidator, GTIN) {
  ConferirCasos({
      {K::docGTIN, "96385074", "", ""},
      {K::docGTIN, "036000291452", "", ""},
      {K::docGTIN, "4006381333931", "", ""},
      {K::docGTIN, "7891000315507", "", ""},
      {K::docGTIN, "17891000315504", "", ""},
      {K::docGTIN, "96385075", "", "Código GTIN inválido."},
      {K::docGTIN, "036000291453", "", "Código GTIN inválido."},
      {K::docGTIN, "4006381333932", "", "Código GTIN inválido."},
      {K::docGTIN, "17891000315505", "", "Código GTIN inválido."},
      {K::docGTIN, "9638507", "",
       "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
      {K::docGTIN, "789100031550700", "",
       "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
      {K::docGTIN, "SEM GTIN", "",
       "Código GTIN inválido, o código GTIN deve conter somente números."},
      {K::docGTIN, "789 100031550", "",
       "Código GTIN inválido, o código GTIN deve conter somente números."},
      {K::docGTIN, "", "", "GTIN não pode ser vazio."},
  });
  // The single-kind shortcut must agree with the table path.
  EXPECT_EQ(MensagemValidacaoGTIN("7891000315507"), "");
  // DigitoVerificadorGTIN takes the code without its check digit. For 789100031550, weights 3 and
  // 1 alternate from the right: 0·3 + 5 + 5·3 + 1 + 3·3 + 0 + 0 + 0 + 1·3 + 9 + 8·3 + 7 = 73, and
  // 80 - 73 gives 7.
  EXPECT_EQ(DigitoVerificadorGTIN("789100031550"), "7");
  // The seven-digit body sums 7·3 + 0 + 5·3 + 8 + 3·3 + 6 + 9·3 = 86, and 90 - 86 gives 4.
  EXPECT_EQ(DigitoVerificadorGTIN("9638507"), "4");
  // The same body with a leading 1 adds 1·3, because weights align from the right: 73 + 3 = 76,
  // and 80 - 76 gives 4.
  EXPECT_EQ(DigitoVerificadorGTIN("1789100031550"), "4");
  // An empty body yields digit 0 rather than an error.
  EXPECT_EQ(DigitoVerificadorGTIN(""), "0");
}

// The prefix is read as three digits. A GTIN-12 gains a leading zero, so 036000291452 reads as
// 003, while a GTIN-8 is read as it stands, so 14000003 reads as 140.
TEST(DocumentValidator, PrefixoGTIN) {
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("7891000315507"), "");
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("96385074"), "");      // GTIN-8: prefix 963
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("036000291452"), "");  // GTIN-12: prefix 003
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("1401234567892"),
            "Prefixo \"140\" do GTIN \"1401234567892\" informado inválido");
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("14000003"),
            "Prefixo \"140\" do GTIN \"14000003\" informado inválido");
  // A wrong check digit is reported as such instead of as a prefix problem.
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("7891000315508"), "Código GTIN inválido.");
  // Range edges of the prefix table.
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("3830000000000"), "");
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("3840000000009"),
            "Prefixo \"384\" do GTIN \"3840000000009\" informado inválido");
  EXPECT_EQ(MensagemValidacaoPrefixoGTIN("9990000000005"), "");
}

// Each kind keeps its own wording, so messages are matched exactly. CNH has a separate text for
// repeated digits, and SUFRAMA reports a letter through its length message. Cheque and card report
// a non-digit with a digits-only text. A plate accepts lower case and a hyphen but not a blank or
// an accented letter. UF is accepted in lower case, but a single letter or a list fails. The last
// rows pin the empty-input text of each kind, with Inscrição Estadual given a UF complement.
TEST(DocumentValidator, OtherKinds) {
  ConferirCasos({
      {K::docPIS, "120.56412.54-5", "", ""},
      {K::docPIS, "12345678900", "", ""},
      {K::docPIS, "12056412546", "", "PIS inválido."},
      {K::docPIS, "1205641254", "", "PIS deve ter 11 dígitos. (Apenas números)"},
      {K::docRenavam, "00639884962", "", ""},
      {K::docRenavam, "12345678900", "", ""},
      {K::docRenavam, "00639884963", "", "RENAVAM inválido."},
      {K::docRenavam, "639884962", "", "RENAVAM deve ter 11 dígitos. (Apenas números)"},
      {K::docCNH, "12345678900", "", ""},
      {K::docCNH, "98765432109", "", ""},
      {K::docCNH, "98765432108", "", "C.N.H. Inválida !!"},
      {K::docCNH, "11111111111", "", "C.N.H. não deve conter números repetidos !"},
      {K::docCNH, "1234567890", "", "C.N.H. deve ter 11 dígitos. (Apenas números)"},
      {K::docSuframa, "101000103", "", ""},
      {K::docSuframa, "200108379", "", ""},
      {K::docSuframa, "101000104", "", "Número SUFRAMA inválido."},
      {K::docSuframa, "10100010", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
      {K::docSuframa, "1010001A3", "",
       "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
      {K::docNumCheque, "1234560", "", ""},
      {K::docNumCheque, "0000019", "", ""},
      {K::docNumCheque, "1234561", "", "Número de Cheque inválido."},
      {K::docNumCheque, "12345A0", "", "Digite apenas os números do Cheque"},
      {K::docCartaoCredito, "4111111111111111", "", ""},
      {K::docCartaoCredito, "5555555555554444", "", ""},
      {K::docCartaoCredito, "4111111111111112", "", "Numero do Cartão Inválido."},
      {K::docCartaoCredito, "4111 1111 1111 1111", "", "Cartão deve ter apenas Números"},
      {K::docCAEPF, "123.456.789/012-42", "", ""},
      {K::docCAEPF, "00100200300432", "", ""},
      {K::docCAEPF, "12345678901243", "", "CAEPF inválido."},
      {K::docCAEPF, "00000000000000", "", "CAEPF inválido."},
      {K::docCAEPF, "1234567890124", "", "CAEPF deve ter 14 dígitos. (Apenas números)"},
      {K::docPlacaMercosul, "ABC1D23", "", ""},
      {K::docPlacaMercosul, "abc-1234", "", ""},
      {K::docPlacaMercosul, "ABC1D2", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
      {K::docPlacaMercosul, "ABC 123", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
      {K::docPlacaMercosul, "ÁBC123", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
      {K::docUF, "SP", "", ""},
      {K::docUF, "ex", "", ""},
      {K::docUF, "XX", "", "UF inválido: XX"},
      {K::docUF, "S", "", "UF inválido: S"},
      {K::docUF, "SP,RJ", "", "UF inválido: SP,RJ"},
      {K::docUF, "", "", "UF não pode ser vazio."},
      {K::docInscEst, "", "SP", "Inscrição Estadual não pode ser vazio."},
      {K::docNumCheque, "", "", "Número de Cheque não pode ser vazio."},
      {K::docCartaoCredito, "", "", "Número de Cartão não pode ser vazio."},
      {K::docRenavam, "", "", "Renavam não pode ser vazio."},
      {K::docEmail, "", "", "E-Mail não pode ser vazio."},
      {K::docCNH, "", "", "Carteira Nacional de Habilitação não pode ser vazio."},
      {K::docPrefixoGTIN, "", "", "Prefixo do Código GTIN não pode ser vazio."},
      {K::docCNS, "", "", "Número Cartão Nacional do SUS não pode ser vazio."},
  });
}

// Fifteen digits are required. A letter inside a 15-character number makes it invalid rather than
// failing the length rule.
TEST(DocumentValidator, CartaoNacionalDeSaude) {
  ConferirCasos({
      {K::docCNS, "123456789010000", "", ""},
      {K::docCNS, "200000000000003", "", ""},
      {K::docCNS, "100000000060018", "", ""},  // digit 10: the "001" series
      {K::docCNS, "100000000100001", "", ""},  // remainder 10: digit 1
      {K::docCNS, "700000000000005", "", ""},
      {K::docCNS, "898001160660001", "", ""},
      {K::docCNS, "912345678901239", "", ""},
      {K::docCNS, "123456789010001", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {K::docCNS, "100000000060008", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {K::docCNS, "700000000000006", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {K::docCNS, "300000000000000", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {K::docCNS, "1A3456789010000", "", "O número do Cartão Nacional do SUS informado é inválido!"},
      {K::docCNS, "12345678901000", "", "O número do Cartão Nacional do SUS deve ter 15 dígitos"},
  });
}

// With a UF complement the CEP must also belong to that state, and an unknown UF is reported
// instead of a range error. Without a complement only the general check applies, which rejects
// 00999999.
TEST(DocumentValidator, CEP) {
  ConferirCasos({
      {K::docCEP, "01310-100", "", ""},
      {K::docCEP, "01310-100", "SP", ""},
      {K::docCEP, "76800000", "RO", ""},
      {K::docCEP, "99999999", "RS", ""},
      {K::docCEP, "69400000", "AM", ""},
      {K::docCEP, "01310100", "RJ", "CEP inválido para RJ !"},
      {K::docCEP, "00999999", "", "CEP inválido !"},
      {K::docCEP, "01310100", "XX", "UF inválido: XX"},
      {K::docCEP, "0131010", "", "CEP deve ter 8 dígitos. (Apenas números)"},
      {K::docCEP, "0131010A", "", "CEP deve ter 8 dígitos. (Apenas números)"},
      {K::docCEP, "", "SP", "CEP não pode ser vazio."},
  });
}

// Blanks around the address are not trimmed, so the padded address fails. Input under 8 characters
// fails first with its own text. Beyond that, the rows require exactly one '@', a dot in the
// domain, and no dot at either end, beside '@' or beside another dot. They also reject blanks,
// non-ASCII letters, '|' and '+'.
TEST(DocumentValidator, Email) {
  ConferirCasos({
      {K::docEmail, "fulano@exemplo.com.br", "", ""},
      {K::docEmail, "  fulano@exemplo.com  ", "", "e-mail inválido!"},  // checked as given
      {K::docEmail, "a@b.com", "", "e-mail não pode conter menos do que 8 caracteres!"},
      {K::docEmail, "fulanoexemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fulano@@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fu@lano@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fulano@exemplocom", "", "e-mail inválido!"},
      {K::docEmail, "ful.ano@exemplocom", "", "e-mail inválido!"},
      {K::docEmail, "fulano..x@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, ".fulano@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fulano@exemplo.com.", "", "e-mail inválido!"},
      {K::docEmail, "fulano.@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fulano@.exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "ful ano@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "joão@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "ful|ano@exemplo.com", "", "e-mail inválido!"},
      {K::docEmail, "fulano+x@exemplo.com", "", "e-mail inválido!"},
  });
}

// With ExibeDigitoCorreto set, the failure message carries the digit computed for the number, and
// DigitoCalculado returns that digit alone. The wording differs by kind (three dots or one,
// 'Dígito' or 'Digito', 'calculado' or 'correto'), so each message is pinned.
TEST(DocumentValidator, DigitShownWhenAsked) {
  struct C {
    K Tipo;
    std::string Documento, Mensagem, Digito;
  };
  const std::vector<C> casos = {
      {K::docCPF, "52998224724", "CPF inválido... Dígito calculado: 25", "25"},
      {K::docCNPJ, "11222333000182", "CNPJ inválido... Digito calculado: 81", "81"},
      {K::docPIS, "12056412546", "PIS inválido... Dígito calculado: 5", "5"},
      {K::docNumCheque, "1234561", "Número de Cheque inválido... Dígito correto: 0", "0"},
      {K::docSuframa, "101000104", "Número SUFRAMA inválido. Dígito calculado: 3", "3"},
      {K::docGTIN, "7891000315508", "Código GTIN inválido. Dígito calculado: 7", "7"},
      {K::docRenavam, "00639884963", "RENAVAM inválido... Dígito calculado: 2", "2"},
      {K::docCartaoCredito, "4111111111111112", "Numero do Cartão Inválido... Dígito calculado: 1",
       "1"},
      {K::docCAEPF, "12345678901243", "CAEPF inválido... Digito calculado: 42", "42"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Documento);
    // A fresh validator per row keeps options and results from leaking between kinds.
    DERArIzavizive v;
    v.TipoDocto = c.Tipo;
    v.ExibeDigitoCorreto = true;
    v.SetDocumento(c.Documento);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), c.Mensagem);
    EXPECT_EQ(v.DigitoCalculado(), c.Digito);
  }
}

// No TipoDocto is set, so the messages below show CPF is the default kind.
TEST(DocumentValidator, OptionsAndState) {
  DERArIzavizive v;
  v.SetDocumento("191");
  // Before any Validar call MsgErro holds a marker text, not the empty text that means success.
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
  v.SetDocumento("191");  // unchanged: the last result stands
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");

  // AjustarTamanho pads the digits with leading zeros to the kind's length. So 191 becomes
  // 00000000191, whose check digits are 91, and the number now passes.
  v.AjustarTamanho = true;
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "");
  EXPECT_EQ(v.DoctoValidado(), "00000000191");
  EXPECT_EQ(v.DigitoCalculado(), "91");

  // The option is set after SetDocumento and still applies, so Validar reads PermiteVazio when it
  // runs.
  v.SetDocumento("");
  v.PermiteVazio = true;
  EXPECT_TRUE(v.Validar());

  // Characters to ignore are configurable; blanks are not ignored by default.
  v.PermiteVazio = false;
  // AjustarTamanho is turned off so the check below depends on stripping alone.
  v.AjustarTamanho = false;
  // IgnorarChar replaces the set of characters stripped before checking. Adding a blank lets the
  // spaced number pass, and DoctoValidado returns it without those characters.
  v.IgnorarChar = "./- ";
  v.SetDocumento("529 982 247 25");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DoctoValidado(), "52998224725");
}

TEST(DocumentValidator, ReportsThroughEventAndException) {
  DERArIzavizive v;
  std::vector<std::string> avisos;
  // OnMsgErro receives every failure message whether RaiseExcept is set or not. It is called
  // before the throw, so the list ends with two entries.
  v.OnMsgErro = [&](const std::string& m) { avisos.push_back(m); };
  v.SetDocumento("52998224724");
  EXPECT_FALSE(v.Validar());
  v.RaiseExcept = true;
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const EVEVuException& e) {
    EXPECT_EQ(e.Message(), "CPF inválido.");
  }
  EXPECT_EQ(avisos, (std::vector<std::string>{"CPF inválido.", "CPF inválido."}));

  v.SetDocumento("52998224725");
  EXPECT_TRUE(v.Validar());  // a valid number raises nothing

  // An ordinal outside TVEVuValTipoDocto makes Validar throw its own message; RaiseExcept is still
  // set at this point.
  v.TipoDocto = static_cast<TVEVuValTipoDocto>(99);
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const EVEVuException& e) {
    EXPECT_EQ(e.Message(), "Tipo de documento informado inválido!");
  }
}

TEST(DocumentValidator, Calculator) {
  // The calculator keeps its settings between Calcular calls, so each block changes only what it
  // needs.
  TVEVuCalcDigito m;
  // Multipliers going down: the starting multiplier outside the order is ignored.
  m.MultiplicadorInicial = 9;
  m.MultiplicadorFinal = 2;
  m.MultiplicadorAtual = 5;
  m.Documento = "11";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 9 + 8);

  // Going up from a starting multiplier, wrapping back to the first.
  m.MultiplicadorInicial = 2;
  // Starting at 3 and counting up to 4, then back to 2, '1111' sums 3 + 4 + 2 + 3 = 12.
  m.MultiplicadorFinal = 4;
  m.MultiplicadorAtual = 3;
  m.Documento = "1111";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 3 + 4 + 2 + 3);

  // Non-digits count as zero; modulus 11 digit.
  m.CalculoPadrao();
  // After CalculoPadrao, 'A1' sums 1·2 = 2 with the letter taken as 0. The remainder mod 11 is 2,
  // and the digit is 11 - 2 = 9.
  m.Documento = "A1";
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 2);
  EXPECT_EQ(m.ModuloFinal(), 2);
  EXPECT_EQ(m.DigitoFinal(), 9);

  // Modulus 10 adds the two digits of a product above 9.
  m.FormulaDigito = TVEVuCalcDigFormula::frModulo10;
  m.Documento = "9";  // 9 x 2 = 18 -> 9
  m.Calcular();
  EXPECT_EQ(m.SomaDigitos(), 9);
  EXPECT_EQ(m.ModuloFinal(), 9);
  EXPECT_EQ(m.DigitoFinal(), 1);
  m.Documento = "5";  // 10 -> 1
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 9);
  m.Documento = "0";
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 0);

  // The PIS formula: 11 - remainder, 0 above 9.
  m.FormulaDigito = TVEVuCalcDigFormula::frModulo10PIS;
  m.Documento = "5";  // 10 -> remainder 10 -> 1
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 1);
  m.Documento = "0";  // remainder 0 -> 11 -> 0
  m.Calcular();
  EXPECT_EQ(m.DigitoFinal(), 0);
}

TEST(DocumentValidator, Masks) {
  // AplicarMascara fills each '*' from the right with the input's digits and pads with zeros on
  // the left, so 12345 in **.***-* gives 01.234-5.
  EXPECT_EQ(AplicarMascara("12345", "**.***-*"), "01.234-5");
  // Blanks are dropped and extra leading digits are cut, since only 6789 fits the four stars.
  EXPECT_EQ(AplicarMascara(" 123456789 ", "***-*"), "678-9");
  // Empty input yields all zeros.
  EXPECT_EQ(AplicarMascara("", "**"), "00");

  EXPECT_EQ(CPFComMascara("52998224725"), "529.982.247-25");
  // A short CPF is padded on the left to 11 digits.
  EXPECT_EQ(CPFComMascara("191"), "000.000.001-91");
  EXPECT_EQ(CNPJComMascara("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(CAEPFComMascara("12345678901242"), "123.456.789/012-42");
  EXPECT_EQ(CNPJCPFComMascara(""), "");
  EXPECT_EQ(CNPJCPFComMascara("11.222.333/0001-81"), "11.222.333/0001-81");
  EXPECT_EQ(CNPJCPFComMascara("52998224725"), "529.982.247-25");
  // Only 14-digit input gets the CNPJ form. These 13 digits take the CPF form from their first 11
  // digits, so this cuts from the end, unlike AplicarMascara.
  EXPECT_EQ(CNPJCPFComMascara("1122233300018"), "112.223.330-00");  // not 14: CPF form, cut
  EXPECT_EQ(PlacaComMascara(" abc1d23 "), "ABC-1D23");
  // Cheque numbers are padded to seven digits, with the last one after the hyphen.
  EXPECT_EQ(ChequeComMascara("123"), "000012-3");
  EXPECT_EQ(PISComMascara("12056412545"), "12.05641.254.5");
  EXPECT_EQ(CEPComMascara("01310-100"), "01310-100");
  // Four or five digits are padded on the left to five, then given 000 after the hyphen. Six to
  // eight digits are padded on the left to eight, and digits past the eighth are cut.
  EXPECT_EQ(CEPComMascara("12345"), "12345-000");
  EXPECT_EQ(CEPComMascara("1234"), "01234-000");
  EXPECT_EQ(CEPComMascara("1234567"), "01234-567");
  EXPECT_EQ(CEPComMascara("123456789"), "12345-678");
  // SUFRAMAComMascara returns its input unchanged, blanks included.
  EXPECT_EQ(SUFRAMAComMascara(" 101.000.103 "), " 101.000.103 ");

  // An unknown UF gives one star per input character.
  EXPECT_EQ(MascaraIE("123", "xx"), "***");
  // SP has its own mask for numbers starting with P, and the UF is matched in lower case too.
  EXPECT_EQ(MascaraIE("P011004243002", "sp"), "*-********.*/***");
  EXPECT_EQ(MascaraIE("110042490114", "SP"), "***.***.***.***");
  // PE picks its mask by length, 14 or 9 characters here.
  EXPECT_EQ(MascaraIE("18100100000049", "PE"), "**.*.***.*******-*");
  EXPECT_EQ(MascaraIE("032141840", "PE"), "*******-**");
  EXPECT_EQ(MascaraIE("00000000625213", "RO"), "*************-*");
  EXPECT_EQ(MascaraIE("29010227836", "TO"), "**.**.******-*");
  // ' isento ' comes back as given, blanks included, and so does input that already carries a
  // mask.
  EXPECT_EQ(IEComMascara(" isento ", "SP"), " isento ");
  EXPECT_EQ(IEComMascara("110.042.490.114", "SP"), "110.042.490.114");
  // A bare MG number is laid out from its state's pattern.
  EXPECT_EQ(IEComMascara("0623079040081", "MG"), "062.307.904/0081");
  EXPECT_EQ(IEComMascara("P-01100424.3/002", "SP"), "P-01100424.3/002");

  // Formatar masks by the validator's TipoDocto, which is CPF until changed, and takes the UF for
  // Inscrição Estadual from Complemento.
  DERArIzavizive v;
  v.SetDocumento("529.982.247-25");
  EXPECT_EQ(v.Formatar(), "529.982.247-25");
  v.TipoDocto = TVEVuValTipoDocto::docInscEst;
  v.Complemento = "RS";
  v.SetDocumento("2243658792");
  EXPECT_EQ(v.Formatar(), "224/3658792");
  v.TipoDocto = TVEVuValTipoDocto::docSuframa;
  v.SetDocumento("101.000.103");
  // For SUFRAMA, Formatar strips the punctuation, unlike SUFRAMAComMascara, which returns the
  // input as given.
  EXPECT_EQ(v.Formatar(), "101000103");
}

}  // namespace
}  // namespace nfe

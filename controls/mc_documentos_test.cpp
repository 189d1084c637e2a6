/*
 * Tests the document checks on their own: check digits, e-mail reasons, state registration rules
 * and wrong lengths. It also tests the editor in a shown window, where typing and then moving the
 * focus to a neighbour runs DoExit. The fixture records every dialog and answers questions through
 * RespostaSim. Refusals, questions and errors can therefore be checked by type, title and text.
 */
#include "controls/mc_documentos.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "controls/testing/controls_fixture.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

using testing::ControlsTest;

TEST(DocumentChecks, CheckDigitsOfCPFAndCNPJ) {
  // Each input ends in placeholder check digits, and the result shows the computed ones. Any
  // length other than 11 or 14 gives an empty string.
  EXPECT_EQ(TmcDocumentos::CalculaCNPJCPF("12345678900"), "12345678909");
  EXPECT_EQ(TmcDocumentos::CalculaCNPJCPF("11144477700"), "11144477735");
  EXPECT_EQ(TmcDocumentos::CalculaCNPJCPF("11222333000100"), "11222333000181");
  for (const char* outro : {"", "1234567890", "123456789012", "1234567890123"})
    EXPECT_EQ(TmcDocumentos::CalculaCNPJCPF(outro), "") << outro;
  EXPECT_EQ(TmcDocumentos::RemoveCaracter("123.456.789-09", ".-"), "12345678909");
  // Characters are removed one by one, so "ã" and the space are each dropped wherever they occur.
  EXPECT_EQ(TmcDocumentos::RemoveCaracter("São Paulo", "ã "), "SoPaulo");
}

TEST(DocumentChecks, EmailReasons) {
  // Each expected text is the reason from the last failing check. The address of 40 "a" plus
  // "@empresa.com" is 52 characters, over the limit of 50, so only its length is reported.
  const std::pair<std::string, std::string> casos[] = {
      {"joao@empresa.com", ""},
      {"joao@empresa.com.br", ""},
      {"joao@empresa.br", ""},
      {"Joao@empresa.com", ""},  // only the characters beside "@" and the last dot count
      {"jo.ao-x@empresa.com", ""},
      {"joao@empresa.info",
       "Pontos dispostos de forma errada após o @.\nEncontrado(s) a esquerda do @: 0\n"
       "Encontrado(s) a direita do @: 1."},
      {"jo.ao@empresa.info",
       "Pontos dispostos de forma errada após o @.\nEncontrado(s) a esquerda do @: 1\n"
       "Encontrado(s) a direita do @: 1."},
      {"joao@empresa", "Não existem pontos digitados."},
      {"joaoempresa.com", "Símbolo @ não foi encontrado."},
      {"jo@ao@empresa.com", "Excesso do símbolo @. Encontrado(s): 2."},
      {"joao@empresa.", "Ponto encontrado no final do e-mail."},
      {"joao@empresa.c", "Ausência de caracteres após o último ponto."},
      {"joao@a.b.c.com",
       "Excesso de pontos a direita do @. Encontrado(s): 3\nEncontrado(s) a direita do @: 3."},
      {"jo..ao@empresa.com", "Agrupamento de caracteres inválidos a esqueda do @."},
      {"joao@empresa.-br", "Caracteres inválidos depois do ponto."},
      {"joao@empresa_.com", "Caracteres inválidos antes do ponto."},
      {"joao@Empresa.com", "Caracteres inválidos depois do símbolo @."},
      {"joao_@empresa.com", "Caracteres inválidos antes do símbolo @."},
      {".joao@empresa.com", "Caracteres inválidos no início do e-mail."},
      {"", "Não existem pontos digitados."},
      {std::string(40, 'a') + "@empresa.com", "E-mail com mais de 50 caracteres."},
  };
  for (const auto& [email, motivo] : casos) EXPECT_EQ(MotivoEmailInvalido(email), motivo) << email;
}

class DocumentosTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Outro = new TmcEdit(Janela);  // first in the window: it gets the focus
    Doc = new TmcDocumentos(Janela);
    Doc->move(0, 60);
    Mostrar();
  }

  // Types into the editor and tries to leave it.
  void DigitarESair(const std::string& texto) {
    // Selecting all and pressing Delete empties the editor through the keyboard before typing.
    // Moving the focus away afterwards runs DoExit.
    Doc->setFocus();
    Doc->selectAll();
    QTest::keyClick(Doc, Qt::Key_Delete);
    QTest::keyClicks(Doc, QString::fromStdString(texto));
    Outro->setFocus();
  }

  TmcEdit* Outro = nullptr;
  TmcDocumentos* Doc = nullptr;
};

TEST_F(DocumentosTest, TypedNumbersShownAndCheckedByKind) {
  struct Caso {
    TPropTipoDoc Tipo;
    const char* Digitado;
    const char* Mostrado;
    const char* Dialogo;  // "" when none
  };
  // For "123" as a CPF, the value is "123" plus eight spaces, eleven characters in all. No length
  // error is raised, and the computed check digits are reported. The blank e-mail passes because
  // DoExit skips blank values. RG has no mask, so its text stays as typed.
  const Caso casos[] = {
      {TPropTipoDoc::tdCPF, "12345678909", "123.456.789-09", ""},
      {TPropTipoDoc::tdCPF, "12345678900", "123.456.789-00",
       "Número do CPF inválido. O digito provavél é: 09"},
      {TPropTipoDoc::tdCPF, "123", "123.___.___-__",
       "Número do CPF inválido. O digito provavél é: 32"},
      {TPropTipoDoc::tdCPF, "", "___.___.___-__", ""},
      {TPropTipoDoc::tdCNPJ, "11222333000181", "11.222.333/0001-81", ""},
      {TPropTipoDoc::tdCNPJ, "11222333000182", "11.222.333/0001-82",
       "Número do CNPJ inválido. O digito provavél é: 81"},
      {TPropTipoDoc::tdPIS, "12056412545", "120.56412.54-5", ""},
      {TPropTipoDoc::tdPIS, "12345678900", "123.45678.90-0", ""},
      {TPropTipoDoc::tdPIS, "10000000130", "100.00000.13-0", ""},
      {TPropTipoDoc::tdPIS, "12056412546", "120.56412.54-6",
       "Número do PIS inválido. O digito provavél é: 5"},
      {TPropTipoDoc::tdPIS, "1205641254", "120.56412.54-_", "Número do PIS inválido."},
      {TPropTipoDoc::tdEMAIL, "joao@empresa.com.br", "joao@empresa.com.br", ""},
      {TPropTipoDoc::tdEMAIL, "joao@empresa", "joao@empresa",
       "E-mail inválido.\n\nNão existem pontos digitados."},
      {TPropTipoDoc::tdEMAIL, "   ", "   ", ""},
      {TPropTipoDoc::tdRG, "12.345.678-X", "12.345.678-X", ""},
      {TPropTipoDoc::tdRESERV, "123456789012", "12.345.678.901-2", ""},
      {TPropTipoDoc::tdHABILIT, "123456789", "12.345.678-9", ""},
      {TPropTipoDoc::TdCEI, "123456789012", "12.345.67890-12", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Digitado);
    Doc->SetDocumento(c.Tipo);
    DigitarESair(c.Digitado);
    EXPECT_EQ(Doc->displayText().toStdString(), c.Mostrado);
    const auto dialogos = TextosDosDialogos();
    // This tests whether an expected dialog text is given, that is, whether it is non-empty.
    if (*c.Dialogo) {
      ASSERT_EQ(dialogos.size(), 1u);
      EXPECT_EQ(dialogos[0], c.Dialogo);
      EXPECT_TRUE(Doc->hasFocus());  // a refused number keeps the focus
    } else {
      EXPECT_TRUE(dialogos.empty());
      EXPECT_TRUE(Outro->hasFocus());
    }
  }
}

TEST_F(DocumentosTest, KindSetsCaptionAndMask) {
  EXPECT_EQ(Doc->Documento(), TPropTipoDoc::tdCPF);
  EXPECT_EQ(Doc->AutoLabel()->Caption(), "CPF");
  EXPECT_EQ(Doc->EditMask(), "!999.999.999-99;0;_");
  // Masked kinds show blanks and literals; a kind without a mask, such as tdIE, does not.
  EXPECT_TRUE(Doc->AlwaysShowBlanksAndLiterals());
  Doc->SetDocumento(TPropTipoDoc::tdIE);
  EXPECT_EQ(Doc->AutoLabel()->Caption(), "Inscrição Estadual");
  EXPECT_EQ(Doc->EditMask(), "");
  EXPECT_FALSE(Doc->AlwaysShowBlanksAndLiterals());
  Doc->SetDocumento(TPropTipoDoc::tdPIS);
  EXPECT_EQ(Doc->AutoLabel()->Caption(), "PIS/CI");

  // The value is the number's positions only, blanks as spaces.
  Doc->SetDocumento(TPropTipoDoc::tdCNPJ);
  Doc->SetValor("11222333000181");
  EXPECT_EQ(Doc->Valor(), "11222333000181");
  Doc->SetDocumento(TPropTipoDoc::tdCPF);
  Doc->SetValor("123");
  EXPECT_EQ(Doc->Valor(), "123        ");

  Doc->SetIgnorarLabelAutomatico(true);
  Doc->AutoLabel()->SetCaption("Documento do cliente");
  Doc->SetDocumento(TPropTipoDoc::tdCNPJ);
  EXPECT_EQ(Doc->AutoLabel()->Caption(), "Documento do cliente");
  Doc->SetIgnorarLabelAutomatico(false);
  // With AltCad on, SetDocumento does not set the caption to the e-mail legend.
  Doc->SetAltCad(true);
  Doc->SetDocumento(TPropTipoDoc::tdEMAIL);
  EXPECT_EQ(Doc->AutoLabel()->Caption(), "Documento do cliente [...]");
}

// A valid SP number passes without a dialog. An invalid one asks the user: a no answer keeps the
// focus in the editor, and a yes answer lets it leave with the value kept.
TEST_F(DocumentosTest, StateRegistrationAsksBeforeKeepingAnInvalidNumber) {
  Doc->SetDocumento(TPropTipoDoc::tdIE);
  Doc->SetDocumentoUFInf(TUF::ufSP_Sao_Paulo);
  DigitarESair("110.042.490.114");
  EXPECT_TRUE(Dialogos.empty());
  EXPECT_TRUE(Outro->hasFocus());

  RespostaSim = false;
  DigitarESair("110042490115");
  ASSERT_EQ(Dialogos.size(), 1u);
  EXPECT_EQ(Dialogos[0].Tipo, TTipoDialogo::Pergunta);
  EXPECT_EQ(Dialogos[0].Titulo, "!!! Atenção !!!");
  EXPECT_EQ(Dialogos[0].Texto,
            "Inscrição Estadual inválida para UF: SP\nDeseja continuar assim mesmo ?");
  EXPECT_TRUE(Doc->hasFocus());
  Dialogos.clear();

  RespostaSim = true;
  DigitarESair("110042490115");
  EXPECT_EQ(Dialogos.size(), 1u);
  EXPECT_TRUE(Outro->hasFocus());
  EXPECT_EQ(Doc->Valor(), "110042490115");
}

TEST_F(DocumentosTest, StateOfTheRegistrationComesFromTheStateControlOrTheGivenState) {
  auto* uf = new TmcDbLookupComboBox(Janela);
  uf->addItems({"", "MG"});
  uf->move(0, 120);
  Doc->SetDocumento(TPropTipoDoc::tdIE);
  Doc->SetDocumentoUF(uf);
  EXPECT_EQ(Doc->DocumentoUF(), uf);
  // Every state of the list is the one checked when the state control is empty.
  for (int i = 0; i < kQuantidadeUF; ++i) {
    // The text "1" is invalid for every state, so each question names the state that was checked.
    const auto estado = static_cast<TUF>(i);
    Doc->SetDocumentoUFInf(estado);
    DigitarESair("1");
    ASSERT_EQ(Dialogos.size(), 1u);
    EXPECT_EQ(Dialogos[0].Texto, "Inscrição Estadual inválida para UF: " + SiglaDaUF(estado) +
                                     "\nDeseja continuar assim mesmo ?");
    Dialogos.clear();
  }
  // Once the drop-down shows "MG", its text takes precedence over FUF.
  uf->setCurrentIndex(1);
  DigitarESair("1");
  ASSERT_EQ(Dialogos.size(), 1u);
  EXPECT_NE(Dialogos[0].Texto.find("UF: MG"), std::string::npos);
  Dialogos.clear();

  // The state control is taken only for a state registration.
  Doc->SetDocumento(TPropTipoDoc::tdCPF);
  Doc->SetDocumentoUF(uf);
  EXPECT_EQ(Doc->DocumentoUF(), nullptr);
  ASSERT_EQ(Dialogos.size(), 1u);
  EXPECT_EQ(Dialogos[0].Tipo, TTipoDialogo::Erro);
  EXPECT_EQ(Dialogos[0].Texto, "Campo UF reservado para o documento Inscrição Estadual");

  // Switching to a state registration starts without a state control.
  Doc->SetDocumento(TPropTipoDoc::tdIE);
  Doc->SetDocumentoUF(uf);
  // Setting tdIE again, even when the kind is already tdIE, drops the link.
  Doc->SetDocumento(TPropTipoDoc::tdIE);
  EXPECT_EQ(Doc->DocumentoUF(), nullptr);

  // A freed state control is forgotten.
  Doc->SetDocumentoUF(uf);
  // Deleting the drop-down leaves the link null, so the state given by SetDocumentoUFInf is used.
  delete uf;
  EXPECT_EQ(Doc->DocumentoUF(), nullptr);
  Doc->SetDocumentoUFInf(TUF::PE_Pernambuco);
  Dialogos.clear();
  DigitarESair("1");
  ASSERT_EQ(Dialogos.size(), 1u);
  EXPECT_NE(Dialogos[0].Texto.find("UF: PE"), std::string::npos);
}

TEST_F(DocumentosTest, StateNamesMatchTheirCodes) {
  const char* esperado[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                            "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                            "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  // Checking both the full list and single entries ties the table to the enum order.
  for (int i = 0; i < kQuantidadeUF; ++i) EXPECT_EQ(SiglaDaUF(static_cast<TUF>(i)), esperado[i]);
  EXPECT_EQ(SiglaDaUF(TUF::ufMS_Mato_Grosso_Do_Sul), "MS");
  EXPECT_EQ(SiglaDaUF(TUF::ufTO_Tocantis), "TO");
}

TEST(DocumentChecks, StateRegistrationRules) {
  struct Caso {
    const char* IE;
    const char* UF;
    bool ApenasDigitos;
    bool Valida;
  };
  // These cases cover exempt texts in any case and with blanks, the "EX" exceptions, ignored
  // punctuation, and a state code taken exactly as given.
  const Caso casos[] = {
      {"ISENTO", "SP", false, true},
      {"isento", "RS", false, true},
      {" IsEnTo ", "AC", false, true},
      {"em andamento", "MG", false, true},
      {"00000000000000", "EX", false, true},
      {"", "EX", false, true},
      {"00000000000000", "SP", false, false},
      {"", "SP", false, false},
      {"123", "EX", false, false},
      // Amapá: the formula changed with the numbering.
      {"030123459", "AP", false, true},
      {"030123458", "AP", false, false},
      {"030180009", "AP", false, true},
      {"030180003", "AP", false, false},
      {"030200008", "AP", false, true},
      {"030200003", "AP", false, false},
      {"110042490114", "SP", false, true},
      {"110.042.490.114", "SP", false, true},  // only the digits count
      {"110042490115", "SP", false, false},
      {"0623079040081", "MG", false, true},
      {"18100100000049", "PE", false, true},
      {"032141840", "PE", false, true},
      // A wrong fixed digit passes only when just the check digits count.
      {"130000000", "AL", false, false},
      {"130000000", "AL", true, true},
      {"110042490114", "sp", false, false},  // the state is taken as given
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TmcDocumentos::CalculaIE(c.IE, c.UF, c.ApenasDigitos), c.Valida)
        << c.IE << " " << c.UF;
}

TEST(DocumentChecks, WrongLengthOfCPFOrCNPJIsAnError) {
  EXPECT_TRUE(TmcDocumentos::ValidaCPF(""));
  EXPECT_TRUE(TmcDocumentos::ValidaCNPJ(""));
  // Only the length is tested before the exception. Its message names the kind and repeats the
  // text.
  try {
    TmcDocumentos::ValidaCPF("1234567890");
    FAIL();
  } catch (const EVEVuException& e) {
    EXPECT_EQ(e.Message(), "Número do CPF inválido: 1234567890");
  }
  EXPECT_THROW(TmcDocumentos::ValidaCNPJ("1122233300018"), EVEVuException);
}

TEST_F(DocumentosTest, WrongLengthInTheEditorIsReportedAndLeft) {
  // A mask of another length than the kind's: the number cannot be checked.
  Doc->SetEditMask("!999.999.999;0;_");
  // The nine-character value reaches ValidaCPF, which throws. DoExit shows the message as an error
  // and lets the focus leave.
  DigitarESair("123456789");
  ASSERT_EQ(Dialogos.size(), 1u);
  EXPECT_EQ(Dialogos[0].Tipo, TTipoDialogo::Erro);
  EXPECT_EQ(Dialogos[0].Texto, "Número do CPF inválido: 123456789");
  EXPECT_TRUE(Outro->hasFocus());
}

TEST_F(DocumentosTest, ARefusedNumberInAHiddenEditorIsCleared) {
  Doc->SetDocumento(TPropTipoDoc::tdEMAIL);
  Doc->setFocus();
  QTest::keyClicks(Doc, "joao@empresa");
  // Hiding the focused editor runs DoExit. The e-mail without a dot is refused and, because the
  // editor is no longer visible, cleared rather than refocused.
  Doc->hide();  // the focus leaves as the control goes away
  EXPECT_EQ(Dialogos.size(), 1u);
  EXPECT_EQ(Doc->text(), "");
}

}  // namespace
}  // namespace nfe

/*
 * Tests the date editor in a shown window against a fixed clock of 12 December 2026. Each case
 * types into the editor and then moves the focus to a neighbouring editor, which runs DoExit. The
 * cases cover completing partial texts with the default month and year, refusing texts while
 * keeping the last date, the regional separator, the calendar popup and the inside placeholder.
 * Dialogs are checked through the fixture's Dialogos list and TextosDosDialogos.
 */
#include "controls/mc_date_edit.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>

#include "controls/mc_edit.h"
#include "controls/testing/controls_fixture.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

namespace nfe {
namespace {

using testing::ControlsTest;

class DateEditTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fixed clock makes Today(), and therefore the two-digit year cases, predictable. TearDown
    // removes the clock so it cannot reach other tests.
    SetClock([] { return EncodeDateTime(2026, 12, 12, 10, 0, 0, 0); });
    Outro = new TmcEdit(Janela);  // first in the window: it gets the focus
    Data = new TmcDateEdit(Janela);
    Data->move(0, 60);
    // These defaults are overwritten by each case in CompletesPartlyTypedDates.
    Data->SetMesPadrao(3);
    Data->SetAnoPadrao(2024);
    Mostrar();
  }

  void TearDown() override {
    SetClock(nullptr);
    ControlsTest::TearDown();
  }

  // Types the text into the editor and leaves it; returns what it shows.
  std::string DigitarESair(const std::string& texto) {
    // The editor is cleared before typing, so each case starts from an empty text.
    Data->setFocus();
    Data->clear();
    QTest::keyClicks(Data, QString::fromStdString(texto));
    // Moving the focus away is what runs DoExit. The returned text is therefore the result after
    // completion and checking.
    Outro->setFocus();
    return Data->text().toStdString();
  }

  TmcEdit* Outro = nullptr;
  TmcDateEdit* Data = nullptr;
};

TEST_F(DateEditTest, CompletesPartlyTypedDates) {
  struct Caso {
    const char* Digitado;
    int Mes, Ano;
    const char* Mostrado;
  };
  // Texts of up to six characters go through completion. Longer ones such as "05/04/2025" skip it
  // and are parsed whole, which is why their own year is kept. In the "260" case the trimmed
  // length is 3, and 260 cut to a byte is 260 − 256 = 4.
  const Caso casos[] = {
      {"7", 3, 2024, "07/03/2024"},
      {"31", 3, 2024, "31/03/2024"},
      {"31", 2, 2024, "29/02/2024"},
      {"31", 2, 2023, "28/02/2023"},
      {"0", 3, 2024, "01/03/2024"},
      {"5/", 3, 2024, "05/03/2024"},
      {"5/4", 3, 2024, "05/04/2024"},
      {"5/4/19", 3, 2024, "05/04/2024"},  // the typed year is not used
      {" 5 / 4", 3, 2024, "05/04/2024"},
      {"9", 0, 2024, "09/01/2024"},
      {"9", 15, 2024, "09/12/2024"},
      {"9", 3, 0, "09/03/2000"},
      {"9", 3, -5, "09/03/2000"},
      {"260", 3, 2024, "04/03/2024"},         // a day is kept in a byte: 260 is 4
      {"05/04/2025", 3, 2024, "05/04/2025"},  // a whole date is read as it is
      {"05/04/24", 3, 2020, "05/04/2024"},    // two-digit years near today's
      {"05/04/80", 3, 2020, "05/04/1980"},
  };
  for (const Caso& c : casos) {
    Data->SetMesPadrao(static_cast<uint8_t>(c.Mes));
    Data->SetAnoPadrao(c.Ano);
    EXPECT_EQ(DigitarESair(c.Digitado), c.Mostrado) << c.Digitado;
    EXPECT_TRUE(TextosDosDialogos().empty()) << c.Digitado;
  }
  // The loop's last case left the default year at 2020. Since 2020 is a leap year, "29/02"
  // completes to a date that exists.
  EXPECT_EQ(DigitarESair("29/02"), "29/02/2020");
  EXPECT_EQ(Data->Date(), EncodeDate(2020, 2, 29));
}

TEST_F(DateEditTest, DefaultsReadWithinRange) {
  // A control with no window still reads its out-of-range defaults within bounds.
  TmcDateEdit data;
  EXPECT_EQ(data.MesPadrao(), 1);
  EXPECT_EQ(data.AnoPadrao(), 2000);
  data.SetMesPadrao(200);
  EXPECT_EQ(data.MesPadrao(), 12);
  EXPECT_TRUE(data.DropDownSetas());
}

TEST_F(DateEditTest, TextThatIsNoDateIsRefusedAndTheLastDateKept) {
  Data->SetDate(EncodeDate(2024, 1, 15));
  // Each text fails in its own way. "5/13" has month 13; "abc" is no number; "31/02/2024" is too
  // long for completion and no real date; "5-" has no "/" and is no number. Every case ends in one
  // warning and the old date.
  for (const char* digitado : {"5/13", "abc", "31/02/2024", "5-"}) {
    EXPECT_EQ(DigitarESair(digitado), "15/01/2024") << digitado;
    ASSERT_EQ(Dialogos.size(), 1u) << digitado;
    EXPECT_EQ(Dialogos[0].Texto, "Data inválida.");
    EXPECT_EQ(Dialogos[0].Titulo, "Monitor NFC-e");
    EXPECT_EQ(Dialogos[0].Tipo, TTipoDialogo::Aviso);
    Dialogos.clear();
    EXPECT_EQ(Data->Date(), EncodeDate(2024, 1, 15));
  }
  // Emptying the editor clears the date without a message.
  EXPECT_EQ(DigitarESair(""), "");
  EXPECT_EQ(Data->Date(), 0);
  EXPECT_TRUE(Dialogos.empty());
}

TEST_F(DateEditTest, CompletionUsesTheRegionalDateSeparator) {
  // The format settings are global, so they are restored right after typing, before the assertion
  // is checked.
  const TFormatSettings salvo = FormatSettings();
  FormatSettings().DateSeparator = '.';
  FormatSettings().ShortDateFormat = "dd.mm.yyyy";
  const std::string mostrado = DigitarESair("5.4");
  FormatSettings() = salvo;
  EXPECT_EQ(mostrado, "05.04.2024");
}

TEST_F(DateEditTest, CalendarPicksADate) {
  Data->setFocus();
  Data->AbrirCalendario();
  auto* calendario = Data->findChild<QCalendarWidget*>("Calendario");
  ASSERT_NE(calendario, nullptr);
  // Opens on today's date from the program's clock.
  EXPECT_EQ(calendario->selectedDate(), QDate(2026, 12, 12));
  // Emitting clicked directly runs the handler a mouse click would run. That handler sets the
  // date, hides the popup and gives the focus back to the editor.
  emit calendario->clicked(QDate(2026, 12, 25));
  EXPECT_FALSE(Data->CalendarioAberto());
  EXPECT_EQ(Data->text(), "25/12/2026");
  EXPECT_EQ(Data->Date(), EncodeDate(2026, 12, 25));
}

TEST_F(DateEditTest, PlaceholderShowsWhileEmpty) {
  // The caption is shown in parentheses inside the editor while its text is empty. Typing "7"
  // completes to a date and hides the caption; emptying the editor shows it again.
  Data->AutoLabel()->SetCaption("Data inicial");
  Data->SetAutoLabelDentro(true);
  auto* dentro = Janela->findChild<TPlaceholderLabel*>("PlaceholderLabel");
  ASSERT_NE(dentro, nullptr);
  EXPECT_EQ(dentro->text(), "(Data inicial)");
  EXPECT_TRUE(dentro->isVisible());
  DigitarESair("7");
  EXPECT_FALSE(dentro->isVisible());
  DigitarESair("");
  EXPECT_TRUE(dentro->isVisible());
}

}  // namespace
}  // namespace nfe

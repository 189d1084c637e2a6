/*
 * Implements the date editor. A free function completes a bare day, or a day and month, using the
 * control's default month and year. The control shows dates in the short date format and reads
 * them back. On leaving, DoExit runs completion first and ConferirTexto second: ConferirTexto
 * reads the text as a whole date and either keeps it or warns and restores FData. The calendar
 * popup is built on the first opening and reused afterwards. Picking a day goes through SetDate,
 * just like a typed date, so the text and FData are set together.
 */
#include "controls/mc_date_edit.h"

#include <QAction>
#include <QDate>
#include <QStyle>

#include "controls/dialogs.h"
#include "platform/format_settings.h"
#include "platform/text.h"

namespace nfe {

// Only texts of one to six characters after trimming are tried. A whole date such as 05/04/2025
// therefore returns 0 here and is left to the short-format parser in ConferirTexto. Example: "5/4"
// with year 2024 reads day 5 and month 4, giving 05/04/2024. "31" with month 2 and year 2023 is
// clamped to 28/02/2023.
TDateTime CompletarData(const std::string& texto, int mes, int ano) {
  const size_t n = Trim(texto).size();
  if (n < 1 || n > 6) return 0;
  const char sep = FormatSettings().DateSeparator;
  int64_t dia = 0, mesLido = mes;
  // Only the first separator splits the day from the month. With no separator, the whole text must
  // be a day number, so "5-" fails here when the separator is "/".
  const size_t p = texto.find(sep);
  if (p == std::string::npos) {
    if (!TryStrToInt(texto, dia)) return 0;
  } else {
    if (!TryStrToInt(texto.substr(0, p), dia)) return 0;
    const std::string resto = texto.substr(p + 1);
    // A text that ends at the separator, such as "5/", keeps the default month.
    if (!Trim(resto).empty()) {
      // A typed year after a second separator is not used.
      if (!TryStrToInt(resto.substr(0, resto.find(sep)), mesLido)) return 0;
    }
  }
  // Day and month are kept in a byte, as typed numbers always were here.
  int d = static_cast<uint8_t>(dia);
  // The byte cut also applies to the month. 13 stays 13 and is refused below, while 268 would wrap
  // to 12. For the day, "260" wraps to 4.
  const int m = static_cast<uint8_t>(mesLido);
  if (m < 1 || m > 12) return 0;
  // Day 0 is read as the first of the month.
  if (d == 0) d = 1;
  TDateTime resultado = 0;
  // The year is checked before DaysInAMonth. AnoPadrao never gives 0 or below, but other callers
  // may pass any year.
  if (ano < 1 || ano > 9999) return 0;
  const int dias = DaysInAMonth(ano, m);
  // A day past the month's end is clamped rather than refused. For example, 31 in February 2024
  // gives 29.
  if (d > dias) d = dias;
  return TryEncodeDate(ano, m, d, resultado) ? resultado : 0;
}

// The trailing arrow action opens the calendar. The text hook refreshes the placeholder only while
// the caption is shown inside the editor.
TmcDateEdit::TmcDateEdit(QWidget* parent) : TmcControl(parent) {
  QAction* abrir =
      addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  abrir->setObjectName("AbrirCalendario");
  connect(abrir, &QAction::triggered, this, &TmcDateEdit::AbrirCalendario);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (AutoLabelDentro()) AtualizarPlaceholder();
  });
}

uint8_t TmcDateEdit::MesPadrao() const {
  if (FMesPadrao == 0) return 1;
  return FMesPadrao > 12 ? 12 : FMesPadrao;
}

void TmcDateEdit::SetDate(TDateTime data) {
  // DateOf drops the time part, so Date() holds whole days. A date of 0 empties the text instead
  // of formatting it.
  FData = DateOf(data);
  setText(FData == 0
              ? QString()
              : QString::fromStdString(FormatDateTime(FormatSettings().ShortDateFormat, FData)));
}

void TmcDateEdit::AbrirCalendario() {
  // The popup is built once and kept as a child. Because FCalendario is a QPointer, this check
  // also sees a popup that was destroyed.
  if (!FCalendario) {
    FCalendario = new QCalendarWidget(this);
    FCalendario->setObjectName("Calendario");
    FCalendario->setWindowFlags(Qt::Popup);
    connect(FCalendario, &QCalendarWidget::clicked, this, [this](QDate dia) {
      SetDate(EncodeDate(dia.year(), dia.month(), dia.day()));
      FCalendario->hide();
      setFocus(Qt::PopupFocusReason);
    });
  }
  int a = 0, m = 0, d = 0;
  // The calendar opens on the shown date, or on the program's Today() when no date is set.
  DecodeDate(FData != 0 ? FData : Today(), a, m, d);
  FCalendario->setSelectedDate(QDate(a, m, d));
  // A popup is a top-level window, so its position is the editor's bottom-left corner mapped to
  // screen coordinates.
  FCalendario->move(mapToGlobal(rect().bottomLeft()));
  FCalendario->show();
  FCalendario->setFocus(Qt::PopupFocusReason);
}

void TmcDateEdit::ConferirTexto() {
  const std::string texto = Trim(text().toStdString());
  if (texto.empty()) {
    FData = 0;
    if (!text().isEmpty()) setText(QString());
    return;
  }
  // Parses a whole date in the short format. A result of 0 means the text is no date.
  const TDateTime lida = DateOf(TextoParaDataHora(texto, FormatSettings().ShortDateFormat));
  if (lida == 0) {
    MostrarAviso(this, "Data inválida.");
    // What is shown is always the date the dialog reads.
    SetDate(FData);
    return;
  }
  SetDate(lida);
}

// Completion must come first. The short format cannot read a bare day such as "7", so without it
// every partial text would be refused. When completion gives 0 (for example "5/13" or a full
// date), the text is left unchanged for ConferirTexto to read or refuse.
void TmcDateEdit::DoExit() {
  const TDateTime completada = CompletarData(text().toStdString(), MesPadrao(), AnoPadrao());
  if (completada != 0) SetDate(completada);
  ConferirTexto();
  TmcControl::DoExit();
}

void TmcDateEdit::keyPressEvent(QKeyEvent* event) {
  // NavegarComLista receives whether the calendar is open, the arrow setting and a way to open it.
  // Only when it returns false does the key reach the base class.
  if (!NavegarComLista(this, event, CalendarioAberto(), FDropDownSetas,
                       [this] { AbrirCalendario(); }))
    TmcControl::keyPressEvent(event);
}

void TmcDateEdit::keyReleaseEvent(QKeyEvent* event) {
  TmcControl::keyReleaseEvent(event);
  // F9 is handled after the base class has processed the key release.
  TratarF9(event);
}

}  // namespace nfe

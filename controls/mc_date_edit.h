#pragma once
// Date editor of the family: a text editor with a drop-down calendar that,
// on leaving, completes a bare day or day and month with the month and year
// its dialog sets.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <string>

#include "controls/mc_control.h"
#include "platform/date_time.h"

namespace nfe {

// The date a partly typed text stands for, or 0 when the text is not one a
// completion applies to (empty, longer than six characters, a month out of
// range, not a number). `mes` and `ano` are the defaults to complete with.
TDateTime CompletarData(const std::string& texto, int mes, int ano);

class TmcDateEdit : public TmcControl<QLineEdit> {
  Q_OBJECT
 public:
  explicit TmcDateEdit(QWidget* parent = nullptr);

  using TmcControl::AutoLabelDentro;
  using TmcControl::SetAutoLabelDentro;

  // Month of a completed bare day: 0 reads as 1, above 12 as 12.
  uint8_t MesPadrao() const;
  void SetMesPadrao(uint8_t mes) { FMesPadrao = mes; }
  // Year of every completed date: 0 or below reads as 2000.
  int AnoPadrao() const { return FAnoPadrao <= 0 ? 2000 : FAnoPadrao; }
  void SetAnoPadrao(int ano) { FAnoPadrao = ano; }

  // Up and Down open the closed calendar.
  bool DropDownSetas() const { return FDropDownSetas; }
  void SetDropDownSetas(bool setas) { FDropDownSetas = setas; }

  // The date shown; 0 when empty.
  TDateTime Date() const { return FData; }
  void SetDate(TDateTime data);

  bool CalendarioAberto() const { return FCalendario && FCalendario->isVisible(); }
  void AbrirCalendario();

 protected:
  void DoExit() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // Reads the text as a date; shows "Data inválida." and puts back the last
  // good date when it is none.
  void ConferirTexto();

  uint8_t FMesPadrao = 0;
  int FAnoPadrao = 0;
  bool FDropDownSetas = true;
  TDateTime FData = 0;
  QPointer<QCalendarWidget> FCalendario;
};

}  // namespace nfe

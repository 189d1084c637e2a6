#pragma once
// "Selecione o Período": the period of the invoice list. The caller sets
// PeriodoIni and PeriodoFim, shows the dialog and reads them back; they
// change only when the operator confirms a valid period.
#include <QDialog>

#include "platform/date_time.h"

namespace nfe {

class TmcBtn;
class TmcDateEdit;

class TfrmSelecionaPeriodoNFe : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelecionaPeriodoNFe(QWidget* pai = nullptr);

  TDateTime PeriodoIni = 0;
  TDateTime PeriodoFim = 0;

  void btnConfirmarClick();

  TmcDateEdit* edtDataIni;
  TmcDateEdit* edtDataFim;
  TmcBtn* btnConfirmar;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The check's message; the editor gets the date and the focus.
  void Recusar(const char* texto, TmcDateEdit* editor, TDateTime data);
};

}  // namespace nfe

/*
 * Lets the operator pick a start date and an end date. The constructor builds two date editors and
 * a confirm button, and showEvent copies PeriodoIni and PeriodoFim into the editors.
 * btnConfirmarClick writes the editors back to those fields only after every check passes, then
 * accepts. Each failed check shows a warning and refills one editor without closing the dialog.
 */
#include "monitor/frm_seleciona_periodo.h"

#include <QShowEvent>

#include "controls/dialogs.h"
#include "controls/mc_buttons.h"
#include "controls/mc_date_edit.h"
#include "monitor/texto_qt.h"

namespace nfe {

TfrmSelecionaPeriodoNFe::TfrmSelecionaPeriodoNFe(QWidget* pai) : QDialog(pai) {
  setObjectName("frmSelecionaPeriodoNFe");
  setWindowTitle(Q("Selecione o Período"));
  // A tool window with no close button: the period is confirmed.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint);
  setFixedSize(300, 93);

  int ano = 0, mes = 0, dia = 0;
  // Today's year and month become the defaults of both date editors.
  DecodeDate(Today(), ano, mes, dia);
  auto editor = [this, ano, mes](const char* nome, const char* rotulo, int x) {
    auto* e = new TmcDateEdit(this);
    e->setObjectName(nome);
    e->AutoLabel()->SetCaption(Q(rotulo));
    QFont negrito = e->AutoLabel()->font();
    negrito.setBold(true);
    e->AutoLabel()->setFont(negrito);
    e->AutoLabel()->SetCaption(Q(rotulo));
    e->setAlignment(Qt::AlignCenter);
    e->SetDropDownSetas(true);
    e->SetAnoPadrao(ano);
    e->SetMesPadrao(static_cast<uint8_t>(mes));
    e->setGeometry(x, 24, 130, 22);
    return e;
  };
  edtDataIni = editor("edtDataIni", "Data Inicial", 12);
  edtDataFim = editor("edtDataFim", "Data Final", 158);
  btnConfirmar = new TmcBtn(this);
  btnConfirmar->setObjectName("btnConfirmar");
  btnConfirmar->setText(Q("Confirmar Período"));
  btnConfirmar->setGeometry(80, 58, 140, 28);
  connect(btnConfirmar, &QPushButton::clicked, this, [this] { btnConfirmarClick(); });
}

void TfrmSelecionaPeriodoNFe::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows that the program asks for reload the period; a show that comes from the window
  // system keeps what the operator typed.
  if (event->spontaneous()) return;
  edtDataIni->SetDate(PeriodoIni);
  edtDataFim->SetDate(PeriodoFim);
}

void TfrmSelecionaPeriodoNFe::Recusar(const char* texto, TmcDateEdit* editor, TDateTime data) {
  MostrarAviso(this, texto, "Atenção!!!");
  editor->SetDate(data);
  editor->setFocus();
}

// The checks run in order and stop at the first failure; a date of zero means an empty editor.
void TfrmSelecionaPeriodoNFe::btnConfirmarClick() {
  const TDateTime inicio = edtDataIni->Date();
  const TDateTime fim = edtDataFim->Date();
  const TDateTime hoje = Today();
  if (inicio == 0) return Recusar("Data inicial deve ser preenchida", edtDataIni, hoje);
  if (fim == 0) return Recusar("Data final deve ser preenchida", edtDataFim, inicio);
  if (fim < inicio)
    return Recusar("Data inicial não pode ser maior que a data final", edtDataIni, fim);
  if (fim > hoje)
    return Recusar("Data final não pode ser maior que o dia de hoje", edtDataFim, hoje);
  PeriodoIni = inicio;
  PeriodoFim = fim;
  accept();
}

}  // namespace nfe

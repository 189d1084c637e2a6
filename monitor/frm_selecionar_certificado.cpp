/*
 * Lists certificates in a five-column grid and reports the serial number of the chosen row. The
 * caller fills the grid with Preencher, shows the dialog modally and reads NumeroSerieEscolhido
 * after OK. The grid starts with one empty row, so there is always a row to select. Clicks select
 * whole rows, and a double-click or Enter in the grid presses OK.
 */
#include "monitor/frm_selecionar_certificado.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "monitor/texto_qt.h"
#include "platform/date_time.h"
#include "security/dados_certificado.h"

namespace nfe {

TfrSelecionarCertificado::TfrSelecionarCertificado(QWidget* pai) : QDialog(pai) {
  setObjectName("frSelecionarCertificado");
  setWindowTitle(Q("Selecionar Certificado"));
  resize(834, 307);

  // One empty designed row; Preencher fills it with the first listed certificate.
  StringGrid1 = new QTableWidget(1, 5, this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setShowGrid(true);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The filter below turns Enter in the grid into OK.
  StringGrid1->installEventFilter(this);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* botoes = new QHBoxLayout(Panel1);
  botoes->addStretch();
  BitBtn1 =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Q("Cancelar"), Panel1);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), Q("OK"), Panel1);
  BitBtn2->setObjectName("BitBtn2");
  botoes->addWidget(BitBtn1);
  botoes->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(StringGrid1);
  layout->addWidget(Panel1);

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(StringGrid1, &QTableWidget::cellClicked, this,
          [this](int linha, int) { StringGrid1->selectRow(linha); });
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { BitBtn2->click(); });
  StringGrid1->setCurrentCell(0, 0);
  StringGrid1->setFocus();
}

// Example: of three certificates where the second has no CNPJ, the first fills row 0 and the third
// adds row 1. When no certificate has a CNPJ, row 0 stays empty.
void TfrSelecionarCertificado::Preencher(const TListaCertificados& lista) {
  const struct {
    const char* titulo;
    int largura;
  } colunas[] = {{"Num.Série", 220},
                 {"Razão Social", 250},
                 {"CNPJ", 120},
                 {"Validade", 80},
                 {"Certificadora", 150}};
  for (int i = 0; i < 5; ++i) {
    StringGrid1->setHorizontalHeaderItem(i, new QTableWidgetItem(Q(colunas[i].titulo)));
    StringGrid1->setColumnWidth(i, colunas[i].largura);
  }
  bool primeiro = true;
  for (int i = 0; i < lista.Count(); ++i) {
    const TDadosCertificado& c = lista[i];
    // Certificates without a CNPJ are not listed.
    if (c.CNPJ().empty()) continue;
    // The first fills the designed empty row; each later one adds a row.
    if (!primeiro) StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
    primeiro = false;
    const int linha = StringGrid1->rowCount() - 1;
    const std::string celulas[] = {c.NumeroSerie(), c.RazaoSocial(), c.CNPJ(),
                                   FormatarDataHoraBr(c.DataVenc(), "DD/MM/YYYY"),
                                   c.Certificadora()};
    for (int col = 0; col < 5; ++col)
      StringGrid1->setItem(linha, col, new QTableWidgetItem(Q(celulas[col])));
  }
}

// An empty row, or no current row, gives an empty string.
QString TfrSelecionarCertificado::NumeroSerieEscolhido() const {
  const QTableWidgetItem* item = StringGrid1->item(StringGrid1->currentRow(), 0);
  return item ? item->text() : QString();
}

void TfrSelecionarCertificado::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // On each show, the current row is selected, or row 0 when no row is current.
  if (StringGrid1->rowCount() >= 1)
    StringGrid1->selectRow(StringGrid1->currentRow() < 0 ? 0 : StringGrid1->currentRow());
}

bool TfrSelecionarCertificado::eventFilter(QObject* objeto, QEvent* event) {
  if (objeto == StringGrid1 && event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      BitBtn2->click();
      // The key is consumed, so the grid does not also handle it.
      return true;
    }
  }
  return QDialog::eventFilter(objeto, event);
}

}  // namespace nfe

/*
 * Two dialogs for querying an NFC-e. TfrmConsultaNFCe copies the public prefill strings into its
 * edits each time it is shown. On "Consultar" it stores the chosen option and the matching edit's
 * text in Opcao and Texto before accepting, and the caller reads them after exec. TFrmRetConsulta
 * only arranges a read-only log view and an XML view in tabs, and the caller fills them.
 */
#include "monitor/frm_consulta_nfce.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "monitor/visualizador_xml.h"

namespace nfe {

namespace {
// Reads the literal as UTF-8 so accented captions display correctly.
QString Q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TfrmConsultaNFCe::TfrmConsultaNFCe(QWidget* pai) : QDialog(pai) {
  setObjectName("frmConsultaNFCe");
  setWindowTitle(Q("Consultar NFC-e"));
  auto* layout = new QVBoxLayout(this);
  auto* grupo = new QGroupBox(Q(" Selecione a opção de Consulta "));
  grupo->setObjectName("rgOpcao");
  auto* opcoes = new QHBoxLayout(grupo);
  rgOpcao = new QButtonGroup(this);
  const char* itens[] = {"Número do recibo", "Chave da NFC-e"};
  for (int i = 0; i < 2; ++i) {
    auto* botao = new QRadioButton(Q(itens[i]));
    // Button ids equal the option codes later stored in Opcao: 0 for receipt, 1 for key.
    rgOpcao->addButton(botao, i);
    opcoes->addWidget(botao);
  }
  // Receipt is preselected, and radio buttons in a group cannot be unchecked by clicking, so
  // checkedId gives 0 or 1.
  rgOpcao->button(0)->setChecked(true);
  layout->addWidget(grupo);

  auto* campos = new QFormLayout;
  edtRecibo = new QLineEdit;
  edtRecibo->setObjectName("edtRecibo");
  edtChave = new QLineEdit;
  edtChave->setObjectName("edtChave");
  campos->addRow(Q("Recibo"), edtRecibo);
  campos->addRow(Q("Chave"), edtChave);
  layout->addLayout(campos);

  auto* botoes = new QHBoxLayout;
  btnSalvar = new QPushButton(Q("  Consultar"));
  btnSalvar->setObjectName("btnSalvar");
  btnRetornar = new QPushButton(Q("   Retornar"));
  btnRetornar->setObjectName("btnRetornar");
  botoes->addStretch(1);
  botoes->addWidget(btnSalvar);
  botoes->addWidget(btnRetornar);
  layout->addLayout(botoes);

  connect(btnSalvar, &QPushButton::clicked, this, [this] {
    Opcao = rgOpcao->checkedId();
    // Only the edit matching the option is read; for example, option 1 takes the key edit and
    // ignores whatever is in the receipt edit.
    Texto = (Opcao == 0 ? edtRecibo : edtChave)->text().toStdString();
    accept();
  });
  connect(btnRetornar, &QPushButton::clicked, this, [this] {
    Opcao = -1;
    Texto.clear();
    reject();
  });
}

// Runs on every show, so numrec and numchave must be set before show or exec, and they overwrite
// anything typed during an earlier showing.
void TfrmConsultaNFCe::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  edtRecibo->setText(QString::fromStdString(numrec));
  edtChave->setText(QString::fromStdString(numchave));
}

TFrmRetConsulta::TFrmRetConsulta(QWidget* pai) : QDialog(pai) {
  setObjectName("FrmRetConsulta");
  setWindowTitle(Q("Resultado da Consulta"));
  resize(861, 558);
  auto* layout = new QVBoxLayout(this);
  paginas = new QTabWidget;
  // The window shrinks no further than both tabs show whole.
  paginas->setUsesScrollButtons(false);
  mmRet = new QPlainTextEdit;
  mmRet->setObjectName("mmRet");
  mmRet->setReadOnly(true);
  // The TypeWriter hint lets Qt fall back to another monospace font when Courier New is not
  // installed.
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  mmRet->setFont(courier);
  WebB = CriarVisualizadorXML();
  WebB->setObjectName("WebB");
  paginas->addTab(mmRet, Q("Log de Retorno "));
  paginas->addTab(WebB, Q("XML de Retorno"));
  // The XML tab is the one visible when the dialog opens.
  paginas->setCurrentWidget(WebB);
  // Stretch factor 1 gives the tabs all extra height, while the button keeps its natural size at
  // the right.
  layout->addWidget(paginas, 1);
  btnRetorna = new QPushButton(Q("Retornar"));
  btnRetorna->setObjectName("btnRetorna");
  connect(btnRetorna, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(btnRetorna, 0, Qt::AlignRight);
}

}  // namespace nfe

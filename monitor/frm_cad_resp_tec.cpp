/*
 * Edits the single row of the technician table through the data module's qryCadRespTec dataset.
 * The constructor builds six labelled edits from kCampos and opens the dataset. showEvent then
 * puts the row into edit mode, or marks the dialog as inserting when the table is empty, and
 * MostrarRegistro fills the edits. Salvar either inserts row 1 by SQL or copies the edits back and
 * posts. Excluir blanks the row instead of deleting it.
 */
#include "monitor/frm_cad_resp_tec.h"

#include <QIntValidator>
#include <QPushButton>
#include <QShowEvent>

#include "controls/dialogs.h"
#include "controls/mc_edit.h"
#include "database/dm_principal.h"
#include "monitor/texto_qt.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr char kConfirmacao[] = "CONFIRMAÇÃO";

// Each entry gives an edit's label, object name, dataset column and maximum length; every edit
// array below relies on this order.
struct TCampo {
  const char* rotulo;
  const char* nome;
  const char* coluna;
  int tamanho;  // 0: no limit
};
constexpr TCampo kCampos[] = {
    {"ID CSRT", "edtIdCSRT", "IDCSRT", 9}, {"CSRT", "edtCSRT", "CSRT", 0},
    {"CNPJ", "edtCNPJ", "CNPJ", 20},       {"Nome R.T.", "edtNome", "CONTATO", 20},
    {"Email", "edtEmail", "EMAIL", 100},   {"Telefone", "edtTelefone", "TELEFONE", 50}};

}  // namespace

TfrmCadRespTec::TfrmCadRespTec(TDMPrincipal& dm, QWidget* pai) : QDialog(pai), dm_(dm) {
  setObjectName("frmCadRespTec");
  setWindowTitle(Q("Cadastro do Responsável Técnico"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(500, 267);

  pnlCadastro = new QWidget(this);
  pnlCadastro->setObjectName("pnlCadastro");
  pnlCadastro->setGeometry(0, 0, 500, 220);
  // Pointers to the member pointers let one loop create and store each edit.
  TmcMaskEdit** edits[] = {&edtIdCSRT, &edtCSRT, &edtCNPJ, &edtNome, &edtEmail, &edtTelefone};
  for (int i = 0; i < 6; ++i) {
    auto* e = new TmcMaskEdit(pnlCadastro);
    e->setObjectName(kCampos[i].nome);
    e->AutoLabel()->SetCaption(Q(kCampos[i].rotulo));
    e->SetAutoLabelPosition(TLabelPosition::lpLeft);
    e->SetAutoLabelSpacing(6);
    if (kCampos[i].tamanho) e->setMaxLength(kCampos[i].tamanho);
    e->setGeometry(100, 14 + i * 34, 384, 22);
    *edits[i] = e;
  }
  // Digits only, up to nine of them, so std::stoll later gets a number that fits.
  edtIdCSRT->setValidator(new QIntValidator(0, 999999999, edtIdCSRT));

  auto botao = [this](const char* nome, const char* texto, int x) {
    auto* b = new QPushButton(Q(texto), this);
    b->setObjectName(nome);
    b->setGeometry(x, 228, 110, 30);
    return b;
  };
  btnSalvar = botao("btnSalvar", "   Salvar", 144);
  btnExcluir = botao("btnExcluir", "   Excluir", 260);
  btnRetornar = botao("btnRetornar", "   Retornar", 376);
  connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
  connect(btnExcluir, &QPushButton::clicked, this, [this] { btnExcluirClick(); });
  connect(btnRetornar, &QPushButton::clicked, this, [this] { btnRetornarClick(); });

  // If opening fails, aberto_ stays false, so showEvent does nothing and Retornar skips Cancel.
  try {
    dm_.qryCadRespTec.Close();
    dm_.qryCadRespTec.Open();
    aberto_ = true;
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
  }
  pnlCadastro->setEnabled(false);
}

bool TfrmCadRespTec::Editando() const { return dm_.qryCadRespTec.Editing(); }

void TfrmCadRespTec::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows, such as a restore from minimized, must not restart the edit.
  if (event->spontaneous() || !aberto_) return;
  TFbQuery& q = dm_.qryCadRespTec;
  // An empty table gets a new row instead.
  inserindo_ = q.IsEmpty();
  if (!inserindo_ && !q.Editing()) q.Edit();
  pnlCadastro->setEnabled(Editando() || inserindo_);
  MostrarRegistro();
}

void TfrmCadRespTec::MostrarRegistro() {
  TmcMaskEdit* edits[] = {edtIdCSRT, edtCSRT, edtCNPJ, edtNome, edtEmail, edtTelefone};
  TFbQuery& q = dm_.qryCadRespTec;
  // An empty dataset or a null column shows as blank.
  for (int i = 0; i < 6; ++i)
    edits[i]->SetValor(q.IsEmpty() || q.FieldByName(kCampos[i].coluna).IsNull()
                           ? std::string()
                           : q.FieldByName(kCampos[i].coluna).AsString());
}

void TfrmCadRespTec::CopiarParaRegistro() {
  TFbQuery& q = dm_.qryCadRespTec;
  // A blank ID is stored as null, unlike the insert path, which writes 0.
  const std::string id = Trim(edtIdCSRT->Valor());
  if (id.empty())
    q.FieldByName("IDCSRT").Clear();
  else
    q.FieldByName("IDCSRT").SetInt64(std::stoll(id));
  TmcMaskEdit* textos[] = {edtCSRT, edtCNPJ, edtNome, edtEmail, edtTelefone};
  // kCampos[i + 1] skips the ID entry so the five text edits meet their columns.
  for (int i = 0; i < 5; ++i) q.FieldByName(kCampos[i + 1].coluna).SetString(textos[i]->Valor());
}

// When comValores is false the five text columns are written empty, which is how Excluir fills an
// empty table.
void TfrmCadRespTec::InserirRegistro(int64_t idcsrt, bool comValores) {
  TFbQuery ins(
      dm_.ib_Conexao1, dm_.IB_Transaction1,
      "insert into NFCE_RESPTEC (ID, IDCSRT, CSRT, CNPJ, CONTATO, EMAIL, TELEFONE, HASHCSRT) "
      "values (1, :IDCSRT, :CSRT, :CNPJ, :CONTATO, :EMAIL, :TELEFONE, '')");
  ins.ParamByName("IDCSRT").SetInt64(idcsrt);
  TmcMaskEdit* textos[] = {edtCSRT, edtCNPJ, edtNome, edtEmail, edtTelefone};
  for (int i = 0; i < 5; ++i)
    ins.ParamByName(kCampos[i + 1].coluna)
        .SetString(comValores ? textos[i]->Valor() : std::string());
  ins.ExecSQL();
  dm_.IB_Transaction1.CommitRetaining();
  // Reopening loads the new row, and clearing inserindo_ makes the next save post to it instead of
  // inserting again.
  dm_.qryCadRespTec.Close();
  dm_.qryCadRespTec.Open();
  inserindo_ = false;
}

void TfrmCadRespTec::btnSalvarClick() {
  if (Editando() || inserindo_) {
    if (!PerguntarSimNao(this, kConfirmacao,
                         "Confirma a gravação do registro do Responsável Técnico ?")) {
      accept();
      return;
    }
    try {
      if (inserindo_) {
        // What was typed into the empty table is kept as its one row.
        const std::string id = Trim(edtIdCSRT->Valor());
        InserirRegistro(id.empty() ? 0 : std::stoll(id), true);
      } else {
        CopiarParaRegistro();
        // CommitRetaining commits while keeping the transaction, so qryCadRespTec stays open.
        dm_.qryCadRespTec.Post();
        dm_.IB_Transaction1.CommitRetaining();
      }
    } catch (const std::exception& e) {
      MostrarErro(this, e.what());
      return;  // open, so that nothing typed is lost
    }
  }
  accept();
}

void TfrmCadRespTec::btnExcluirClick() {
  if (!PerguntarSimNao(this, kConfirmacao,
                       "Confirma a Exclusão do Registro do Responsável Técnico ?"))
    return;
  try {
    TFbQuery& q = dm_.qryCadRespTec;
    if (q.IsEmpty()) {
      InserirRegistro(0, false);
    } else {
      // Cleared rather than deleted: the table keeps its one row.
      if (!q.Editing()) q.Edit();
      // These values match what InserirRegistro(0, false) writes, so a cleared row looks the same
      // either way.
      q.FieldByName("ID").SetInt64(1);
      q.FieldByName("IDCSRT").SetInt64(0);
      for (const char* c : {"CSRT", "CNPJ", "CONTATO", "EMAIL", "TELEFONE", "HASHCSRT"})
        q.FieldByName(c).SetString("");
      q.Post();
    }
  } catch (const std::exception& e) {
    MostrarErro(this, e.what());
  }
  // Runs after errors too, so the edits show what the dataset now holds.
  MostrarRegistro();
}

void TfrmCadRespTec::btnRetornarClick() {
  // Cancel discards a pending edit so nothing typed reaches the table.
  if (aberto_) dm_.qryCadRespTec.Cancel();
  done(QDialog::Rejected);
}

}  // namespace nfe

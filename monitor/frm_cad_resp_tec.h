#pragma once
// "Cadastro do Responsável Técnico": the one row of NFCE_RESPTEC (the
// technician's CSRT, CNPJ, name, e-mail and phone), edited through the data
// module's dataset on the second connection.
#include <QDialog>

class QPushButton;
class QWidget;

namespace nfe {

class TDMPrincipal;
class TmcMaskEdit;

class TfrmCadRespTec : public QDialog {
  Q_OBJECT
 public:
  TfrmCadRespTec(TDMPrincipal& dm, QWidget* pai = nullptr);

  void btnSalvarClick();
  void btnExcluirClick();
  void btnRetornarClick();

  // Editing the table's row, or a new row when the table is empty.
  bool Editando() const;
  bool Inserindo() const { return inserindo_; }

  QWidget* pnlCadastro;
  TmcMaskEdit* edtIdCSRT;
  TmcMaskEdit* edtCSRT;
  TmcMaskEdit* edtCNPJ;
  TmcMaskEdit* edtNome;
  TmcMaskEdit* edtEmail;
  TmcMaskEdit* edtTelefone;
  QPushButton* btnSalvar;
  QPushButton* btnExcluir;
  QPushButton* btnRetornar;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MostrarRegistro();
  void CopiarParaRegistro();
  // Writes a new row 1 with the values given (the table was empty).
  void InserirRegistro(int64_t idcsrt, bool comValores);

  TDMPrincipal& dm_;
  bool aberto_ = false;
  bool inserindo_ = false;
};

}  // namespace nfe

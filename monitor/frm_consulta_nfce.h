#pragma once
// "Consultar NFC-e": the operator picks querying by receipt number or by
// access key, and "Resultado da Consulta" shows the authority's reply as
// text and as XML.
#include <QDialog>
#include <string>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace nfe {

class TfrmConsultaNFCe : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConsultaNFCe(QWidget* pai = nullptr);

  // The prefill, copied into the edits when the dialog is shown.
  std::string numrec;
  std::string numchave;
  // The answer: 0 by receipt, 1 by key, -1 "Retornar"; the text typed.
  int Opcao = -1;
  std::string Texto;

  QButtonGroup* rgOpcao;
  QLineEdit* edtRecibo;
  QLineEdit* edtChave;
  QPushButton* btnSalvar;
  QPushButton* btnRetornar;

 protected:
  void showEvent(QShowEvent* evento) override;
};

class TFrmRetConsulta : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmRetConsulta(QWidget* pai = nullptr);

  QTabWidget* paginas;
  QPlainTextEdit* mmRet;
  QPlainTextEdit* WebB;  // the XML view
  QPushButton* btnRetorna;
};

}  // namespace nfe

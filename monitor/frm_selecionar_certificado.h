#pragma once
// "Selecionar Certificado": a grid of the store's certificates (serial
// number, holder, CNPJ, expiry, issuer) and Cancel / OK. Double click or
// Enter on a row chooses it.
#include <QDialog>

class QPushButton;
class QTableWidget;
class QWidget;

namespace nfe {

class TListaCertificados;

class TfrSelecionarCertificado : public QDialog {
  Q_OBJECT
 public:
  explicit TfrSelecionarCertificado(QWidget* pai = nullptr);

  // Headers and widths, then one row per certificate that carries a CNPJ;
  // the grid keeps its one empty row when none does.
  void Preencher(const TListaCertificados& lista);
  // Column 0 of the current row; empty when none.
  QString NumeroSerieEscolhido() const;

  QTableWidget* StringGrid1;
  QWidget* Panel1;
  QPushButton* BitBtn1;  // Cancel
  QPushButton* BitBtn2;  // OK

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* event) override;
};

}  // namespace nfe

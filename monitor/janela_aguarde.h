#pragma once
// The please-wait window and the hooks through which the libraries without
// Qt let the event loop run and show or close it.
#include <QFrame>

class QLabel;

namespace nfe {

class TfrmAguardando : public QFrame {
  Q_OBJECT
 public:
  explicit TfrmAguardando(QWidget* pai = nullptr);
  QString Mensagem() const;
  // Sets the text; the window widens for a long text and goes back to its
  // own width for a short one.
  void SetMensagem(const QString& texto);
  int LarguraPadraoJanela() const { return larguraPadrao_; }

  QLabel* lblAplicacao;
  QLabel* lblMensagem;
  QLabel* lblInformacao;

 private:
  // Places the labels under one another as their fonts make them and sizes
  // the window to hold them.
  void Arranjar();
  int larguraPadrao_;
};

// The window on screen, null when none is shown.
TfrmAguardando* JanelaAguardeAtual();
// Points the UI hooks at Qt: the message pump and the please-wait window.
void InstalarGanchosInterface();

}  // namespace nfe

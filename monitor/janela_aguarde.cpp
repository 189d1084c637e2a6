/*
 * Builds a frameless, always-on-top please-wait frame with an icon, the application's name, a
 * message and an information line, and points the UI hooks at Qt so code without Qt can run the
 * event loop and show, update or close that frame. One window at a time is kept behind a guarded
 * pointer: a second show only swaps its text, and closing deletes it and clears the pointer. The
 * constructor fixes a default width, SetMensagem widens or narrows the window around that width,
 * and Arranjar stacks the labels and sets the height.
 */
#include "monitor/janela_aguarde.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

// A QPointer turns null by itself once its window is deleted, so a window closed by any path is
// built anew on the next show.
QPointer<TfrmAguardando>& Atual() {
  static QPointer<TfrmAguardando> janela;
  return janela;
}

// CR separates the lines of a please-wait text.
QString TextoDaJanela(const std::string& texto) {
  // CRLF is replaced before lone CR so each pair yields one newline, not two: "A\r\nB\rC" becomes
  // "A\nB\nC".
  return QString::fromStdString(StringReplace(StringReplace(texto, "\r\n", "\n"), "\r", "\n"));
}

}  // namespace

TfrmAguardando::TfrmAguardando(QWidget* pai)
    : QFrame(pai, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  resize(408, 69);
  // Only the designed width here; it is raised below once the labels know their sizes.
  larguraPadrao_ = width();

  auto* icone = new QLabel(this);
  icone->setGeometry(8, 7, 32, 32);
  // With no window icon set on the application, the style's information icon is shown instead.
  icone->setPixmap(QApplication::windowIcon().isNull()
                       ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                       : QApplication::windowIcon().pixmap(32, 32));

  lblAplicacao = new QLabel(QApplication::applicationDisplayName(), this);
  QFont titulo("Tahoma", 13);
  titulo.setBold(true);
  lblAplicacao->setFont(titulo);
  lblAplicacao->move(43, 5);
  lblAplicacao->adjustSize();

  lblMensagem = new QLabel(QString::fromUtf8("Aguarde por favor..."), this);
  QFont negrito = lblMensagem->font();
  negrito.setBold(true);
  lblMensagem->setFont(negrito);
  lblMensagem->move(44, 28);
  lblMensagem->adjustSize();

  lblInformacao = new QLabel(
      QString::fromUtf8(
          "Este processo pode demorar alguns segundos, não feche nem finalize a aplicação."),
      this);
  lblInformacao->move(8, 46);
  lblInformacao->adjustSize();
  // The window's own width is the designed one, or what the title and the
  // information line take in the font in use, whichever is wider.
  larguraPadrao_ = std::max({width(), lblAplicacao->geometry().right() + 1 + 8,
                             lblInformacao->width() + 16});
  Arranjar();
}

void TfrmAguardando::Arranjar() {
  // The message under the title, the information line under both and the
  // icon, each as tall as its font makes it.
  lblMensagem->move(44, std::max(28, lblAplicacao->geometry().bottom() + 1));
  // The icon ends at 39 (7 + 32), so the information line goes 6 pixels under whichever of the
  // message or the icon reaches lower.
  const int acima = std::max(lblMensagem->geometry().bottom(), 7 + 32);
  lblInformacao->move(8, acima + 1 + 6);
  const int precisa = lblInformacao->geometry().bottom() + 1 + 8;
  // The window never gets narrower here, only taller or shorter down to 69; narrowing is left to
  // SetMensagem.
  resize(std::max(width(), larguraPadrao_), std::max(69, precisa));
}

QString TfrmAguardando::Mensagem() const { return lblMensagem->text(); }

void TfrmAguardando::SetMensagem(const QString& texto) {
  const QSize antes = lblMensagem->size();
  lblMensagem->setText(texto);
  lblMensagem->adjustSize();
  const QSize depois = lblMensagem->size();
  // Example with the message at x 44: a 500-pixel text needs 556, so the window grows to 556; a
  // later 100-pixel text needs 156, and a window wider than its default goes back to that default.
  if (depois.width() != antes.width()) {
    const int precisa = lblMensagem->x() + depois.width() + 12;
    if (precisa < width()) {
      if (width() != larguraPadrao_ && precisa < larguraPadrao_) resize(larguraPadrao_, height());
    } else {
      resize(precisa, height());
    }
  }
  // A message of more or fewer lines moves the information line with it.
  Arranjar();
}

TfrmAguardando* JanelaAguardeAtual() { return Atual().data(); }

void InstalarGanchosInterface() {
  TUiHooks& g = UiHooks();
  g.ProcessarMensagens = [] { QCoreApplication::processEvents(); };
  g.MostrarAguarde = [](const std::string& texto) {
    // A cursor is pushed on every call; closing pops all of them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<TfrmAguardando>& janela = Atual();
    if (!janela) {
      janela = new TfrmAguardando;
      janela->setAttribute(Qt::WA_DeleteOnClose);
      janela->SetMensagem(TextoDaJanela(texto));
      if (const QScreen* tela = QGuiApplication::primaryScreen())
        janela->move(tela->availableGeometry().center() - janela->rect().center());
      janela->show();
      // Painted at once, since the caller may keep the event loop busy right after showing it.
      janela->repaint();
    } else {
      janela->SetMensagem(TextoDaJanela(texto));
    }
  };
  g.MostrarAguardeLinhas = nullptr;  // the data module joins the lines itself
  g.FecharAguarde = [] {
    // WA_DeleteOnClose makes close delete the window; the pointer is cleared now so a show that
    // follows builds a new one.
    if (QPointer<TfrmAguardando>& janela = Atual()) {
      janela->hide();
      janela->close();
      janela = nullptr;
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };
}

}  // namespace nfe

/*
 * Qt helpers for labels and status text. PosicaoDoRotulo places a caption next to a control's
 * rectangle, TBoundLabel reports captions and clicks through signals, and TPlaceholderLabel is a
 * grey caption laid over an editor that hands it focus when pressed. MostrarHintNaBarraDeStatus
 * writes a hint into a main window's status bar, and Capitalizar raises the first letter of words.
 */
#include "controls/bound_label.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>

#include "platform/text.h"

namespace nfe {

// For a control at (10, 20) sized 100x30, a 40x12 label and spacing 3: above gives (10, 5), left
// gives (-33, 29). Any other value falls back to the control's top-left corner.
QPoint PosicaoDoRotulo(const QRect& controle, const QSize& rotulo, TLabelPosition posicao,
                       int espacamento) {
  const int l = controle.left(), t = controle.top(), w = controle.width(), h = controle.height();
  switch (posicao) {
    case TLabelPosition::lpAbove:
      return {l, t - rotulo.height() - espacamento};
    case TLabelPosition::lpBelow:
      return {l, t + h + espacamento};
    case TLabelPosition::lpLeft:
      return {l - rotulo.width() - espacamento, t + (h - rotulo.height()) / 2};
    case TLabelPosition::lpRight:
      return {l + w + espacamento, t + (h - rotulo.height()) / 2};
  }
  return controle.topLeft();
}

TBoundLabel::TBoundLabel(QWidget* parent) : QLabel(parent) { setObjectName("SubLabel"); }

void TBoundLabel::SetCaption(const QString& caption) {
  // The label is resized to its new text before CaptionChanged, so listeners that reposition it
  // already see the new size.
  setText(caption);
  adjustSize();
  emit CaptionChanged();
}

void TBoundLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Fires only for a left-button release still inside the label, so pressing and then dragging off
  // it cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked(this);
}

// Parented to the editor's parent, the placeholder is a sibling that can sit over the editor
// rather than inside it.
TPlaceholderLabel::TPlaceholderLabel(QWidget* editor, const QString& caption, const QFont& fonte)
    : QLabel(editor->parentWidget()), FEditor(editor) {
  setObjectName("PlaceholderLabel");
  setText("(" + caption + ")");
  setFont(fonte);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(128, 128, 128));
  setPalette(p);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::IBeamCursor);
  adjustSize();
}

void TPlaceholderLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // Focus is handed over only when the editor exists, is visible and is enabled.
  if (FEditor && FEditor->isVisible() && FEditor->isEnabled())
    FEditor->setFocus(Qt::MouseFocusReason);
}

void MostrarHintNaBarraDeStatus(const QString& hint) {
  // Only the first main window found is used; if it has no child named "StatusBar", nothing is
  // shown.
  for (QWidget* janela : QApplication::topLevelWidgets()) {
    auto* principal = qobject_cast<QMainWindow*>(janela);
    if (!principal) continue;
    auto* barra = principal->findChild<QStatusBar*>("StatusBar");
    if (!barra) return;
    const auto paineis = barra->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // The hint goes into the last label that is a direct child of the bar.
    if (!paineis.isEmpty()) paineis.back()->setText(hint);
    return;
  }
}

// Only ASCII a-z are raised, so an accented first letter stays as it is. "nota de venda e troca"
// becomes "Nota de Venda e Troca". The loop stops one short of the end, so a trailing space is
// never followed.
std::string Capitalizar(const std::string& texto) {
  std::string r = texto;
  auto elevar = [&r](size_t i) {
    if (r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 'a' + 'A');
  };
  if (r.empty()) return r;
  elevar(0);
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    if (r[i] != ' ') continue;
    if (r[i + 1] == 'e') continue;  // "e" and every word starting with it stay lower
    const std::string seguinte = Trim(std::string_view(r).substr(i + 1, 3));
    if (seguinte == "das" || seguinte == "dos" || seguinte == "de" || seguinte == "do" ||
        seguinte == "da")
      continue;
    elevar(i + 1);
  }
  return r;
}

}  // namespace nfe

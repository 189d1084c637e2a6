#pragma once
// The caption bound to an editor of the family, its grey placeholder, and the
// small pieces every member shares: placing the caption, the status-bar hint,
// the title case of name fields.
#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <string>

namespace nfe {

enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// Where the caption's top-left corner goes for a control at `controle`; the
// caption keeps its size.
QPoint PosicaoDoRotulo(const QRect& controle, const QSize& rotulo, TLabelPosition posicao,
                       int espacamento);

// The caption of an editor: a label beside it (same parent), owned by the
// editor, moved, shown and enabled with it.
class TBoundLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TBoundLabel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  // Sets the text and fits the label to it; the editor places it again.
  void SetCaption(const QString& caption);

 signals:
  // A click on the caption (sender: the caption), or F9 in an editor flagged
  // for registration changes (sender: the editor).
  void Clicked(QWidget* sender);
  void CaptionChanged();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Grey "(caption)" shown inside an empty editor in place of its caption.
// Clicking it puts the focus in the editor.
class TPlaceholderLabel : public QLabel {
  Q_OBJECT
 public:
  TPlaceholderLabel(QWidget* editor, const QString& caption, const QFont& fonte);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointer<QWidget> FEditor;
};

// The hint of the focused control in the last panel of the main window's
// status bar: a QStatusBar named "StatusBar" whose panels are its labels.
// Nothing happens when the main window has no such bar or it has no panel.
void MostrarHintNaBarraDeStatus(const QString& hint);

// Raises the first letter of the text and of each word (a to z only), except
// short joining words: "maria da silva e souza" -> "Maria da Silva e Souza".
std::string Capitalizar(const std::string& texto);

}  // namespace nfe

#pragma once
// What every captioned editor of the family shares: the bound caption placed
// beside it and following its position, visibility, enabled state and layout
// direction; the grey placeholder; the red caption and the status-bar hint
// while it has the focus; moving the focus like Tab.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <type_traits>

#include "controls/bound_label.h"

namespace nfe {

// Moves the focus on from `controle` as Tab (or Shift+Tab) does.
void MoverFoco(QWidget* controle, bool proximo);

// Enter and Down move on like Tab, Up goes back; the key goes no further,
// so a dialog's default button is not pressed. False for any other key.
bool NavegarComoTab(QWidget* controle, QKeyEvent* event);
bool EhEnter(const QKeyEvent* event);
// Keys of an editor with a drop-down (list or calendar): Enter moves on while
// it is closed; Up and Down open it when `setas` is set. False when the key
// is left to the editor.
bool NavegarComLista(QWidget* controle, QKeyEvent* event, bool aberta, bool setas,
                     const std::function<void()>& abrir);

// Paints the red thick border that marks the focused editor.
void PintarBordaDeFoco(QWidget* controle);

template <class Base>
class TmcControl : public Base {
 public:
  explicit TmcControl(QWidget* parent = nullptr) : Base(parent) {
    FLabel = new TBoundLabel(parent);
    QObject::connect(FLabel, &TBoundLabel::CaptionChanged, this, [this] { PosicionarRotulo(); });
    // Until a caption is given, the caption is the control's name.
    QObject::connect(this, &QObject::objectNameChanged, this, [this](const QString& nome) {
      if (FLabel && (FLabel->Caption().isEmpty() || FLabel->Caption() == FNomeAnterior))
        FLabel->SetCaption(nome);
      FNomeAnterior = nome;
    });
  }

  ~TmcControl() override {
    delete FLabel.data();
    delete FPlaceholder.data();
  }

  TBoundLabel* AutoLabel() const { return FLabel; }

  TLabelPosition AutoLabelPosition() const { return FLabelPosition; }
  void SetAutoLabelPosition(TLabelPosition posicao) {
    FLabelPosition = posicao;
    PosicionarRotulo();
  }

  int AutoLabelSpacing() const { return FLabelSpacing; }
  void SetAutoLabelSpacing(int espacamento) {
    FLabelSpacing = espacamento;
    PosicionarRotulo();
  }

  bool AutoLabelSempreEnabled() const { return FLabelSempreEnabled; }
  void SetAutoLabelSempreEnabled(bool sempre) {
    FLabelSempreEnabled = sempre;
    SincronizarRotulo();
  }

  // Marks a field whose registration data can be changed: " [...]" after the
  // caption, a hand cursor over it, and F9 in the control clicks the caption.
  bool AltCad() const { return FAltCad; }
  void SetAltCad(bool altCad) {
    FAltCad = altCad;
    if (!FLabel) return;
    QString caption = FLabel->Caption();
    if (altCad) {
      if (!caption.endsWith("[...]")) FLabel->SetCaption(caption + " [...]");
      FLabel->setCursor(Qt::PointingHandCursor);
      FLabel->setToolTip(QString::fromUtf8("[F9] - Alteração Cadastral"));
    } else {
      if (caption.endsWith("[...]")) FLabel->SetCaption(caption.left(caption.size() - 6));
      FLabel->unsetCursor();
      FLabel->setToolTip(QString());
    }
  }

  // Places the caption again after its size or text changed.
  void SetupInternalLabel() { PosicionarRotulo(); }

 protected:
  // The caption as a grey "(caption)" inside the empty control.
  bool AutoLabelDentro() const { return FLabelDentro; }
  void SetAutoLabelDentro(bool dentro) {
    FLabelDentro = dentro;
    if (!dentro || FPlaceholder || !FLabel) return;
    FPlaceholder = new TPlaceholderLabel(this, FLabel->Caption(), FLabel->font());
    FLabelPosition = TLabelPosition::lpAbove;
    FLabelSpacing = -19;
    if (this->toolTip().isEmpty()) this->setToolTip(FLabel->Caption());
    FLabel->SetCaption(QString());
    PosicionarPlaceholder();
    AtualizarPlaceholder();
  }

  TPlaceholderLabel* Placeholder() const { return FPlaceholder; }

  void MostrarPlaceholder(bool mostrar) {
    if (!FPlaceholder) return;
    FPlaceholder->setVisible(mostrar && this->isVisibleTo(this->parentWidget()));
    if (mostrar) FPlaceholder->raise();
  }

  // The editable text the placeholder stands in for.
  virtual QString TextoDoPlaceholder() const {
    if constexpr (std::is_base_of_v<QLineEdit, Base>)
      return this->text();
    else if constexpr (std::is_base_of_v<QComboBox, Base>)
      return this->currentText();
    else
      return QString();
  }

  // Shows the placeholder exactly while the text is empty.
  virtual void AtualizarPlaceholder() { MostrarPlaceholder(TextoDoPlaceholder().isEmpty()); }

  // Entering and leaving the control, as the focus moves between controls
  // of the window (not when a popup opens or another window is activated).
  virtual void DoEnter() {
    if (FLabel) {
      QPalette p = FLabel->palette();
      p.setColor(QPalette::WindowText, Qt::red);
      FLabel->setPalette(p);
    }
    MostrarHintNaBarraDeStatus(this->toolTip());
    MostrarPlaceholder(false);
  }

  virtual void DoExit() {
    RestaurarCorDoRotulo();
    MostrarHintNaBarraDeStatus(QString());
    if (FLabelDentro) AtualizarPlaceholder();
  }

  void RestaurarCorDoRotulo() {
    if (FLabel) FLabel->setPalette(QPalette());
  }

  // F9 on a field flagged for registration changes clicks its caption.
  void TratarF9(QKeyEvent* event) {
    if (FAltCad && event->key() == Qt::Key_F9 && FLabel) emit FLabel->Clicked(this);
  }

  // A window's first control is entered when the window is activated; a
  // control is left only when the focus goes to another control, not when a
  // popup opens or another window (a message box) comes to the front.
  void focusInEvent(QFocusEvent* event) override {
    Base::focusInEvent(event);
    if (FDentro || event->reason() == Qt::PopupFocusReason) return;
    FDentro = true;
    DoEnter();
  }

  void focusOutEvent(QFocusEvent* event) override {
    Base::focusOutEvent(event);
    if (!FDentro || event->reason() == Qt::PopupFocusReason ||
        event->reason() == Qt::ActiveWindowFocusReason)
      return;
    FDentro = false;
    DoExit();
  }

  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    // A scroll area paints its viewport here, not itself.
    if constexpr (!std::is_base_of_v<QAbstractScrollArea, Base>)
      if (this->hasFocus()) PintarBordaDeFoco(this);
  }

  bool event(QEvent* event) override {
    const bool r = Base::event(event);
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        PosicionarRotulo();
        PosicionarPlaceholder();
        break;
      case QEvent::ParentChange:
        if (FLabel) FLabel->setParent(this->parentWidget());
        if (FPlaceholder) FPlaceholder->setParent(this->parentWidget());
        SincronizarRotulo();
        PosicionarRotulo();
        PosicionarPlaceholder();
        break;
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::EnabledChange:
      case QEvent::LayoutDirectionChange:
        SincronizarRotulo();
        break;
      default:
        break;
    }
    return r;
  }

  void PosicionarRotulo() {
    if (FLabel)
      FLabel->move(
          PosicaoDoRotulo(this->geometry(), FLabel->size(), FLabelPosition, FLabelSpacing));
  }

 private:
  void PosicionarPlaceholder() {
    if (FPlaceholder) FPlaceholder->move(this->x() + 1, this->y());
  }

  void SincronizarRotulo() {
    QWidget* pai = this->parentWidget();
    const bool visivel = pai && this->isVisibleTo(pai);
    if (FLabel) {
      FLabel->setVisible(visivel);
      FLabel->setEnabled(FLabelSempreEnabled || this->isEnabled());
      FLabel->setLayoutDirection(this->layoutDirection());
    }
    if (FPlaceholder && !visivel) FPlaceholder->hide();
    if (FPlaceholder && visivel && FPlaceholderAoMostrar) AtualizarPlaceholder();
  }

 protected:
  // Whether the placeholder is re-evaluated when the control is shown.
  bool FPlaceholderAoMostrar = true;

 private:
  QPointer<TBoundLabel> FLabel;
  QPointer<TPlaceholderLabel> FPlaceholder;
  QString FNomeAnterior;
  TLabelPosition FLabelPosition = TLabelPosition::lpAbove;
  int FLabelSpacing = 0;
  bool FLabelSempreEnabled = false;
  bool FAltCad = false;
  bool FLabelDentro = false;
  bool FDentro = false;  // entered and not yet left
};

}  // namespace nfe

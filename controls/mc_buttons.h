#pragma once
// Members of the family without a caption: check box, button, radio group.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

namespace nfe {

// Focused: red thick border and red text. Enter moves on like Tab.
class TmcCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TmcCheckBox(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// With EnterTab, Enter moves on like Tab instead of pressing the button.
class TmcBtn : public QPushButton {
  Q_OBJECT
 public:
  explicit TmcBtn(QWidget* parent = nullptr) : QPushButton(parent) {}

  bool EnterTab() const { return FEnterTab; }
  void SetEnterTab(bool enterTab) { FEnterTab = enterTab; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool FEnterTab = false;
};

// A framed group of choices. On entering, the frame turns red and the first
// choice is taken when none is; Enter and Down move on like Tab, Up goes back.
class TmcRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TmcRadioGroup(QWidget* parent = nullptr);

  QRadioButton* AddItem(const QString& texto);
  int Count() const { return static_cast<int>(FGrupo.buttons().size()); }
  // -1 when no choice is taken.
  int ItemIndex() const { return FGrupo.checkedId(); }
  void SetItemIndex(int indice);
  bool Destacado() const { return FDentro; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* event) override;

 private:
  void Entrar();
  void Sair();

  QButtonGroup FGrupo;
  QVBoxLayout* FLayout;
  bool FDentro = false;
};

}  // namespace nfe

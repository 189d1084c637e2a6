#pragma once
// Drop-down editors of the family. The lookup variants are filled by their
// dialog (no data binding): they differ only in when the placeholder updates.
#include <QComboBox>

#include "controls/mc_control.h"

namespace nfe {

class TmcComboBox : public TmcControl<QComboBox> {
  Q_OBJECT
 public:
  explicit TmcComboBox(QWidget* parent = nullptr);

  using TmcControl::AutoLabelDentro;
  using TmcControl::SetAutoLabelDentro;

  // Up and Down open the closed list.
  bool DropDownSetas() const { return FDropDownSetas; }
  void SetDropDownSetas(bool setas) { FDropDownSetas = setas; }

  bool ListaAberta() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Whether a change of the text updates the placeholder while focused.
  bool FPlaceholderComFoco = true;

 private:
  bool FDropDownSetas = true;
};

class TmcLookupComboBox : public TmcComboBox {
  Q_OBJECT
 public:
  explicit TmcLookupComboBox(QWidget* parent = nullptr) : TmcComboBox(parent) {}
};

class TmcDbLookupComboBox : public TmcComboBox {
  Q_OBJECT
 public:
  explicit TmcDbLookupComboBox(QWidget* parent = nullptr) : TmcComboBox(parent) {
    FPlaceholderComFoco = false;
  }
};

}  // namespace nfe

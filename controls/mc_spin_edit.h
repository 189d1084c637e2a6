#pragma once
// Number editor of the family: the arrow keys move between controls
// instead of stepping the value.
#include <QSpinBox>

#include "controls/mc_control.h"

namespace nfe {

class TmcSpinEdit : public TmcControl<QSpinBox> {
  Q_OBJECT
 public:
  explicit TmcSpinEdit(QWidget* parent = nullptr) : TmcControl(parent) {
    FPlaceholderAoMostrar = false;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace nfe

#pragma once
// Multi-line text editor of the family; Enter is a line break unless EnterTab.
#include <QTextEdit>

#include "controls/mc_control.h"

namespace nfe {

class TmcRichEdit : public TmcControl<QTextEdit> {
  Q_OBJECT
 public:
  explicit TmcRichEdit(QWidget* parent = nullptr) : TmcControl(parent) {
    FPlaceholderAoMostrar = false;
  }

  bool EnterTab() const { return FEnterTab; }
  void SetEnterTab(bool enterTab) { FEnterTab = enterTab; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool FEnterTab = false;
};

}  // namespace nfe

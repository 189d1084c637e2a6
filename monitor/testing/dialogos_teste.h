#pragma once
// Driving modal windows in tests: the message boxes answered and recorded,
// and an action run on the next modal window that opens (a file dialog, the
// certificate picker).
#include <functional>
#include <string>
#include <vector>

#include "controls/dialogs.h"

class QWidget;

namespace nfe::teste {

class TRespostasDialogos {
 public:
  TRespostasDialogos();
  ~TRespostasDialogos();
  std::vector<TDialogo> Dialogos;
  bool Sim = false;  // the answer to every question
  // The texts shown so far, then forgets them.
  std::vector<std::string> Textos();
};

// Runs `acao` on the modal window once it is shown.
void AoAbrirModal(std::function<void(QWidget*)> acao);

}  // namespace nfe::teste

#pragma once
// The message boxes and dialogs of the program. Every one goes through here:
// so that a test (or a program without a screen) can answer the boxes
// instead of a person, and so that each opens above the window that owns it
// and takes the focus, also while that window stays on top of the others.
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace nfe {

enum class TTipoDialogo { Aviso, Erro, Pergunta, Informacao };

struct TDialogo {
  TTipoDialogo Tipo = TTipoDialogo::Aviso;
  std::string Titulo;
  std::string Texto;
};

// Answers a dialog instead of showing it: the result is the answer to a
// question (true = Yes) and is ignored for the others.
using TRespondedorDialogo = std::function<bool(const TDialogo&)>;
// Empty restores the real message boxes.
void DefinirRespondedorDialogos(TRespondedorDialogo respondedor);

// The window that owns a dialog whose caller names none (the program's main
// window); null: none. A window that goes away clears it itself.
void DefinirJanelaPrincipal(QWidget* janela);
QWidget* JanelaPrincipal();
// Shows the dialog modally and returns its result. It belongs to the main
// window when it has no owner, stays on top while its owner does, and is
// raised and given the focus once it is on screen.
int ExecutarDialogo(QDialog& dialogo);

// A message box with an OK button; an empty title means the application's name.
void MostrarAviso(QWidget* pai, const std::string& texto, const std::string& titulo = "");
void MostrarErro(QWidget* pai, const std::string& texto, const std::string& titulo = "");
void MostrarInformacao(QWidget* pai, const std::string& texto, const std::string& titulo = "");
// Yes and No, No being the default; true when the answer is Yes.
bool PerguntarSimNao(QWidget* pai, const std::string& titulo, const std::string& texto);

}  // namespace nfe

#pragma once
// The message boxes the controls show. Every one goes through here so that a
// test (or a program without a screen) can answer them instead of a person.
#include <functional>
#include <string>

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

// A message box with an OK button; an empty title means the application's name.
void MostrarAviso(QWidget* pai, const std::string& texto, const std::string& titulo = "");
void MostrarErro(QWidget* pai, const std::string& texto, const std::string& titulo = "");
void MostrarInformacao(QWidget* pai, const std::string& texto, const std::string& titulo = "");
// Yes and No, No being the default; true when the answer is Yes.
bool PerguntarSimNao(QWidget* pai, const std::string& titulo, const std::string& texto);

}  // namespace nfe

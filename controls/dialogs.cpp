#include "controls/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace nfe {

namespace {

TRespondedorDialogo& Respondedor() {
  static TRespondedorDialogo respondedor;
  return respondedor;
}

QString TituloOuAplicacao(const std::string& titulo) {
  return titulo.empty() ? QApplication::applicationName() : QString::fromStdString(titulo);
}

bool Mostrar(QWidget* pai, TTipoDialogo tipo, const std::string& titulo, const std::string& texto) {
  if (Respondedor()) return Respondedor()({tipo, TituloOuAplicacao(titulo).toStdString(), texto});
  const QString t = TituloOuAplicacao(titulo);
  const QString m = QString::fromStdString(texto);
  switch (tipo) {
    case TTipoDialogo::Aviso:
      QMessageBox::warning(pai, t, m);
      return false;
    case TTipoDialogo::Erro:
      QMessageBox::critical(pai, t, m);
      return false;
    case TTipoDialogo::Informacao:
      QMessageBox::information(pai, t, m);
      return false;
    case TTipoDialogo::Pergunta:
      break;
  }
  return QMessageBox::question(pai, t, m, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace

void DefinirRespondedorDialogos(TRespondedorDialogo respondedor) {
  Respondedor() = std::move(respondedor);
}

void MostrarAviso(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Aviso, titulo, texto);
}

void MostrarErro(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Erro, titulo, texto);
}

void MostrarInformacao(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Informacao, titulo, texto);
}

bool PerguntarSimNao(QWidget* pai, const std::string& titulo, const std::string& texto) {
  return Mostrar(pai, TTipoDialogo::Pergunta, titulo, texto);
}

}  // namespace nfe

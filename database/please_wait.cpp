/*
 * Keeps the please-wait state in one function-local static that every call reads and writes. Shows
 * and closes are passed to the UI hooks only when a hook is set.
 */
#include "database/please_wait.h"

#include "platform/ui_hooks.h"

namespace nfe {

namespace {

struct EstadoAguarde {
  bool visivel = false;
  std::string mensagem;
};

EstadoAguarde& Estado() {
  static EstadoAguarde estado;
  return estado;
}

}  // namespace

void MostrarAguarde(const std::string& Mensagem, bool Atualizar) {
  EstadoAguarde& e = Estado();
  // A window already shown keeps its text unless Atualizar is set, but the message loop below runs
  // either way.
  if (!e.visivel || Atualizar) {
    e.visivel = true;
    e.mensagem = Mensagem;
    if (UiHooks().MostrarAguarde) UiHooks().MostrarAguarde(Mensagem);
  }
  ProcessarMensagens();
}

void MostrarAguardeLinhas(const std::vector<std::string>& Linhas, bool Atualizar) {
  std::string texto;
  for (size_t i = 0; i < Linhas.size(); ++i) {
    if (i) texto += '\r';
    texto += Linhas[i];
  }
  MostrarAguarde(texto.empty() ? "Aguarde por favor..." : texto, Atualizar);
}

void FecharAguarde() {
  EstadoAguarde& e = Estado();
  // The early return makes the close hook fire once across repeated calls.
  if (!e.visivel) return;
  e.visivel = false;
  e.mensagem.clear();
  if (UiHooks().FecharAguarde) UiHooks().FecharAguarde();
}

bool AguardeVisivel() { return Estado().visivel; }

std::string MensagemAguarde() { return Estado().mensagem; }

}  // namespace nfe

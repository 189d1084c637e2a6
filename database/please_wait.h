#pragma once
// The shared please-wait window, driven through the UI hooks: at most one is
// shown; a second call replaces its text only when asked to.
#include <string>
#include <vector>

namespace nfe {

void MostrarAguarde(const std::string& Mensagem, bool Atualizar = true);
// Lines joined with CR; no lines (or only empty text) shows "Aguarde por favor...".
void MostrarAguardeLinhas(const std::vector<std::string>& Linhas, bool Atualizar = true);
void FecharAguarde();
bool AguardeVisivel();
// The text shown, empty when no window is shown.
std::string MensagemAguarde();

}  // namespace nfe

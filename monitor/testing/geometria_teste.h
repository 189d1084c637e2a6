#pragma once
// Looks at a window as the operator would: every control whole inside the
// one that holds it, no control drawn over another and no caption cut short.
#include <string>
#include <vector>

class QWidget;

namespace nfe::teste {

// One line per fault, naming the controls by their object name or caption;
// empty when the window is sound. Looks only at what is on screen now: the
// window must be shown, and each tab page is looked at while it is current.
std::vector<std::string> ProblemasDeGeometria(const QWidget& janela);

// The same for every page of every tab control of the window, each made
// current in turn.
std::vector<std::string> ProblemasDeGeometriaEmTodasAsAbas(QWidget& janela);

// A picture of the window as it is drawn now, as a PNG named `nome`, into the
// folder NFE_IMAGENS_TESTE names (to look at after the run) or else into
// `pasta`; true when it was written.
bool GuardarImagem(QWidget& janela, const std::string& pasta, const std::string& nome);

}  // namespace nfe::teste

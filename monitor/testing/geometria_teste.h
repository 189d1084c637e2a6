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

}  // namespace nfe::teste

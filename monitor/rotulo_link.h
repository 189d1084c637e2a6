#pragma once
// A caption that acts as a link: underlined, blue, a hand cursor; clicked
// like a button.
class QPushButton;
class QWidget;

namespace nfe {

QPushButton* CriarRotuloLink(const char* texto, QWidget* pai);

}  // namespace nfe

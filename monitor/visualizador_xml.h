#pragma once
// The program's XML view: a read-only text view that shows an XML file
// indented, or as it is when it cannot be read as XML.
#include <string>

class QPlainTextEdit;

namespace nfe {

QPlainTextEdit* CriarVisualizadorXML();
// Shows the file's XML; a file that cannot be read shows why.
void NavegarParaArquivoXML(QPlainTextEdit* visualizador, const std::string& arquivo);

}  // namespace nfe

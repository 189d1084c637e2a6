#include "monitor/visualizador_xml.h"

#include <QPlainTextEdit>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "platform/files.h"

namespace nfe {

namespace {

QString XmlIndentado(const QByteArray& xml) {
  QXmlStreamReader leitor(xml);
  QString saida;
  QXmlStreamWriter escritor(&saida);
  escritor.setAutoFormatting(true);
  escritor.setAutoFormattingIndent(2);
  while (!leitor.atEnd()) {
    leitor.readNext();
    if (leitor.isWhitespace()) continue;
    escritor.writeCurrentToken(leitor);
  }
  return leitor.hasError() ? QString::fromUtf8(xml) : saida;
}

}  // namespace

QPlainTextEdit* CriarVisualizadorXML() {
  auto* texto = new QPlainTextEdit;
  texto->setObjectName("xmlVisualizado");
  texto->setReadOnly(true);
  texto->setLineWrapMode(QPlainTextEdit::NoWrap);
  return texto;
}

void NavegarParaArquivoXML(QPlainTextEdit* visualizador, const std::string& arquivo) {
  try {
    visualizador->setPlainText(XmlIndentado(QByteArray::fromStdString(LerArquivo(arquivo))));
  } catch (const std::exception& e) {
    visualizador->setPlainText(QString::fromStdString(e.what()));
  }
}

}  // namespace nfe

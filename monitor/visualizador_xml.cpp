/*
 * Shows an XML file in a read-only, non-wrapping text view, reformatted one element per line with
 * two spaces per level. QXmlStreamReader tokens are written back one by one. Text stays on the
 * line of its element, and an element with no content collapses to "/>". If the text cannot be
 * parsed, the raw bytes are shown instead; if the file cannot be read, the exception's message is
 * shown.
 */
#include "monitor/visualizador_xml.h"

#include <QPlainTextEdit>
#include <QXmlStreamReader>

#include "platform/files.h"

namespace nfe {

namespace {

// The pieces, in order, at the end of the text.
template <class... Partes>
void Juntar(QString& texto, const Partes&... partes) {
  ((texto += partes), ...);
}

// & and < are always escaped. > is escaped only in text, and " only in attribute values, since
// those are written in double quotes. For example, the value a<b "c" becomes a&lt;b &quot;c&quot;.
QString Escapado(QStringView texto, bool atributo) {
  QString r;
  r.reserve(texto.size());
  for (const QChar c : texto) {
    if (c == '&')
      r += "&amp;";
    else if (c == '<')
      r += "&lt;";
    else if (c == '>' && !atributo)
      r += "&gt;";
    else if (c == '"' && atributo)
      r += "&quot;";
    else
      r += c;
  }
  return r;
}

// The document as stored, one element a line: names, prefixes and namespace
// declarations as the document writes them (namespaces are not resolved, so
// nothing is renamed), only the blanks between elements changed. A text that
// cannot be read as XML is shown as it is.
QString XmlIndentado(const QByteArray& xml) {
  QXmlStreamReader leitor(xml);
  leitor.setNamespaceProcessing(false);
  QString saida;
  int nivel = 0;
  bool abertoSemConteudo = false;  // "<a ..." written, waiting for ">" or "/>"
  bool comFilhos = false;          // the element being closed holds elements
  QString brancoPendente;          // a leaf's blank content, kept if it is one
  const auto novaLinha = [&] {
    // The first line gets no leading newline; every other line is indented by nivel * 2 spaces.
    if (!saida.isEmpty()) saida += '\n';
    saida += QString(nivel * 2, ' ');
  };
  // The ">" of a start tag is held back so that an element which turns out to be empty can be
  // closed with "/>" instead.
  const auto fecharAbertura = [&] {
    if (abertoSemConteudo) saida += '>';
    abertoSemConteudo = false;
  };
  while (!leitor.atEnd()) {
    switch (leitor.readNext()) {
      case QXmlStreamReader::StartDocument:
        // The declaration is written back only when the source had one.
        if (!leitor.documentVersion().isEmpty()) {
          Juntar(saida, "<?xml version=\"", leitor.documentVersion(), '"');
          if (!leitor.documentEncoding().isEmpty())
            Juntar(saida, " encoding=\"", leitor.documentEncoding(), '"');
          if (leitor.isStandaloneDocument()) saida += " standalone=\"yes\"";
          saida += "?>";
        }
        break;
      case QXmlStreamReader::StartElement:
        fecharAbertura();
        // Blanks met before a child element are dropped, because the indentation replaces them.
        brancoPendente.clear();
        novaLinha();
        Juntar(saida, '<', leitor.qualifiedName());
        for (const QXmlStreamAttribute& a : leitor.attributes())
          Juntar(saida, ' ', a.qualifiedName(), "=\"", Escapado(a.value(), true), '"');
        abertoSemConteudo = true;
        // After a child, comment or instruction, comFilhos becomes true, so the closing tag goes
        // on its own line: <a><b>1</b></a> becomes "<a>", "  <b>1</b>", "</a>".
        comFilhos = false;
        ++nivel;
        break;
      case QXmlStreamReader::EndElement:
        --nivel;
        // <b></b> becomes <b/>, while a leaf holding only blanks keeps them between its tags.
        if (abertoSemConteudo && brancoPendente.isEmpty()) {
          saida += "/>";
          abertoSemConteudo = false;
        } else {
          fecharAbertura();
          saida += Escapado(brancoPendente, false);
          if (comFilhos) novaLinha();
          Juntar(saida, "</", leitor.qualifiedName(), '>');
        }
        brancoPendente.clear();
        comFilhos = true;
        break;
      case QXmlStreamReader::Characters:
        if (leitor.isWhitespace()) {
          // Blanks that come after text or after a child are not kept.
          if (abertoSemConteudo) brancoPendente += leitor.text();
          break;
        }
        fecharAbertura();
        // Blanks that open an element's text are kept in front of it, so <a> x</a> stays " x".
        saida += Escapado(brancoPendente, false);
        brancoPendente.clear();
        if (leitor.isCDATA())
          Juntar(saida, "<![CDATA[", leitor.text(), "]]>");
        else
          saida += Escapado(leitor.text(), false);
        break;
      case QXmlStreamReader::Comment:
        fecharAbertura();
        novaLinha();
        Juntar(saida, "<!--", leitor.text(), "-->");
        comFilhos = true;
        break;
      case QXmlStreamReader::ProcessingInstruction:
        fecharAbertura();
        novaLinha();
        Juntar(saida, "<?", leitor.processingInstructionTarget());
        if (!leitor.processingInstructionData().isEmpty())
          Juntar(saida, ' ', leitor.processingInstructionData());
        saida += "?>";
        comFilhos = true;
        break;
      case QXmlStreamReader::DTD:
        novaLinha();
        saida += leitor.text();
        break;
      case QXmlStreamReader::EntityReference:
        fecharAbertura();
        // An entity reference is written back by name rather than expanded.
        Juntar(saida, '&', leitor.name(), ';');
        break;
      default:
        break;
    }
  }
  // Any parse error, even one at the very end, discards the formatted output and shows the
  // original bytes decoded as UTF-8.
  return leitor.hasError() ? QString::fromUtf8(xml) : saida;
}

}  // namespace

QPlainTextEdit* CriarVisualizadorXML() {
  auto* texto = new QPlainTextEdit;
  // The object name lets the view be found with findChild.
  texto->setObjectName("xmlVisualizado");
  texto->setReadOnly(true);
  texto->setLineWrapMode(QPlainTextEdit::NoWrap);
  return texto;
}

void NavegarParaArquivoXML(QPlainTextEdit* visualizador, const std::string& arquivo) {
  try {
    // An exception derived from std::exception, thrown while the file is read, is shown in place
    // of the content.
    visualizador->setPlainText(XmlIndentado(QByteArray::fromStdString(LerArquivo(arquivo))));
  } catch (const std::exception& e) {
    visualizador->setPlainText(QString::fromStdString(e.what()));
  }
}

}  // namespace nfe

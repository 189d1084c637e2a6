#include "formats/testing/xml_schema_check.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace nfe::testing {

namespace {

template <auto Free>
struct Liberar {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Documento = std::unique_ptr<xmlDoc, Liberar<xmlFreeDoc>>;
using ContextoParser = std::unique_ptr<xmlSchemaParserCtxt, Liberar<xmlSchemaFreeParserCtxt>>;
using Schema = std::unique_ptr<xmlSchema, Liberar<xmlSchemaFree>>;
using ContextoValidacao = std::unique_ptr<xmlSchemaValidCtxt, Liberar<xmlSchemaFreeValidCtxt>>;

void ColetarErro(void* contexto, const char* formato, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(buffer, sizeof buffer, formato, args);
  va_end(args);
  static_cast<std::string*>(contexto)->append(buffer);
}

Documento Ler(const std::string& xml, std::string& erros) {
  xmlSetGenericErrorFunc(&erros, ColetarErro);
  Documento doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                              XML_PARSE_NONET));
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (!doc && erros.empty()) erros = "documento mal formado";
  return doc;
}

}  // namespace

bool XmlBemFormado(const std::string& xml, std::string& erros) {
  erros.clear();
  return Ler(xml, erros) != nullptr;
}

bool ValidarContraSchema(const std::string& xml, const std::string& arquivoSchema,
                         std::string& erros) {
  erros.clear();
  Documento doc = Ler(xml, erros);
  if (!doc) return false;
  ContextoParser parser(xmlSchemaNewParserCtxt(arquivoSchema.c_str()));
  if (!parser) {
    erros = "schema não encontrado: " + arquivoSchema;
    return false;
  }
  xmlSchemaSetParserErrors(parser.get(), ColetarErro, ColetarErro, &erros);
  Schema schema(xmlSchemaParse(parser.get()));
  if (!schema) {
    erros += "schema inválido: " + arquivoSchema;
    return false;
  }
  ContextoValidacao validacao(xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidErrors(validacao.get(), ColetarErro, ColetarErro, &erros);
  return xmlSchemaValidateDoc(validacao.get(), doc.get()) == 0;
}

}  // namespace nfe::testing

/*
 * Checks XML text with libxml2 in two ways: whether it parses at all, and whether it is valid
 * against an XSD found under NFE_SCHEMAS_DIR. Each libxml2 object is held by a unique_ptr whose
 * deleter is the matching free function, so early returns release what was built. Parsed schemas
 * stay in a function-local cache for the rest of the program.
 */
#include "formats/testing/xml_schema_check.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/deleter_from_fn.h"
#include "platform/text.h"

namespace nfe::testing {

namespace {

using Documento = std::unique_ptr<xmlDoc, DeleterFromFn<xmlFreeDoc>>;
using ContextoParser =
    std::unique_ptr<xmlSchemaParserCtxt, DeleterFromFn<xmlSchemaFreeParserCtxt>>;
using Schema = std::unique_ptr<xmlSchema, DeleterFromFn<xmlSchemaFree>>;
using ContextoValidacao =
    std::unique_ptr<xmlSchemaValidCtxt, DeleterFromFn<xmlSchemaFreeValidCtxt>>;

// Generic error sink: formats libxml2's message into a 1024-byte buffer, truncating longer ones,
// and appends it to the std::string passed as context.
void ColetarErroGenerico(void* contexto, const char* formato, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(buffer, sizeof buffer, formato, args);
  va_end(args);
  static_cast<std::string*>(contexto)->append(buffer);
}

// libxml2 versions differ in the constness of the error argument.
template <class Erro>
void ColetarErro(void* dados, Erro* erro) {
  // dados is the vector that ValidarContraEsquema registers; each error becomes one "linha N:
  // message" entry.
  auto* erros = static_cast<std::vector<std::string>*>(dados);
  std::string linha = "linha " + std::to_string(erro->line) + ": ";
  if (erro->message != nullptr) linha += Trim(erro->message);
  erros->push_back(linha);
}

// Parsing the NF-e schemas takes a while; each is parsed once per program.
xmlSchema* Esquema(const std::string& nome) {
  static std::map<std::string, Schema> esquemas;
  // A new name inserts a null entry. Any null entry, including one left by a failed parse, is
  // parsed again on the next call.
  auto& s = esquemas[nome];
  if (!s) {
    const std::string caminho = std::string(NFE_SCHEMAS_DIR) + "/" + nome;
    ContextoParser parser(xmlSchemaNewParserCtxt(caminho.c_str()));
    if (parser) s.reset(xmlSchemaParse(parser.get()));
  }
  return s.get();
}

}  // namespace

bool XmlBemFormado(const std::string& xml, std::string& erros) {
  erros.clear();
  // This handler is global to libxml2, so it points at erros only during this parse and is cleared
  // right after.
  xmlSetGenericErrorFunc(&erros, ColetarErroGenerico);
  // XML_PARSE_NONET stops the parser from fetching anything over the network.
  Documento doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                              XML_PARSE_NONET));
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (!doc && erros.empty()) erros = "documento mal formado";
  return doc != nullptr;
}

std::vector<std::string> ValidarContraEsquema(const std::string& xml, const std::string& esquema) {
  std::vector<std::string> erros;
  xmlSchema* s = Esquema(esquema);
  if (s == nullptr) return {"esquema não carregado: " + esquema};
  Documento doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET));
  if (!doc) return {"documento mal formado"};
  ContextoValidacao ctx(xmlSchemaNewValidCtxt(s));
  xmlSchemaSetValidStructuredErrors(ctx.get(), ColetarErro, &erros);
  // A non-zero result with no collected message still yields one entry, so an empty vector means
  // the document validated.
  if (xmlSchemaValidateDoc(ctx.get(), doc.get()) != 0 && erros.empty())
    erros.push_back("documento inválido");
  return erros;
}

}  // namespace nfe::testing

#pragma once
// XSD validation of an XML text with libxml2, for tests.
#include <string>

namespace nfe::testing {

// True when the text is well formed and valid against the schema file;
// otherwise `erros` holds libxml2's messages, one per line.
bool ValidarContraSchema(const std::string& xml, const std::string& arquivoSchema,
                         std::string& erros);
// True when the text is well formed XML (errors in `erros`).
bool XmlBemFormado(const std::string& xml, std::string& erros);

}  // namespace nfe::testing

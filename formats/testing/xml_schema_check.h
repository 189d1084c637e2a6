#pragma once
// XSD validation of an XML text with libxml2, for tests.
#include <string>
#include <vector>

namespace nfe::testing {

// Errors of validating `xml` against a schema file of NFE_SCHEMAS_DIR
// ("nfe_v4.00.xsd"), one per item; empty when valid. Each schema is parsed
// once per program.
std::vector<std::string> ValidarContraEsquema(const std::string& xml, const std::string& esquema);
// True when the text is well formed XML (errors in `erros`).
bool XmlBemFormado(const std::string& xml, std::string& erros);

}  // namespace nfe::testing

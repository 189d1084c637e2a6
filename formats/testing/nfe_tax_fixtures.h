#pragma once
// Test-only helpers of the item-tax writer tests: a realistic one-item
// document, a run of the writer, fragments, and the official schema check.
#include <string>
#include <vector>

#include "formats/nfe_writer.h"
#include "model/nfe.h"

namespace nfe::taxes_fixtures {

// A consumer invoice (model 65) or an NF-e (model 55, with a recipient) of
// layout 4.00 with one goods item under ICMS00 and non-taxed PIS/COFINS.
void PreencherDocumento(TNFe& nfe, int modelo = 65);

struct TResultado {
  std::string xml;
  std::vector<std::string> alertas;
};
TResultado Escrever(TNFe& nfe, const TNFeW::TGeradorOpcoes& opcoes = {});

// The first element named tag with its own tags; "" when absent.
std::string Fragmento(const std::string& xml, const std::string& tag);
// The alert lines, one per line, for readable failures.
std::string Alertas(const std::vector<std::string>& alertas);

// Empty when the text is well formed and valid against nfe_v4.00.xsd.
std::string ErrosDeSchema(const std::string& xml);
bool BemFormado(const std::string& xml);

}  // namespace nfe::taxes_fixtures

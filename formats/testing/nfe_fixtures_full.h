#pragma once
// Realistic whole documents for acceptance tests and benchmarks: NFC-e of
// one and of ten items, an NFC-e for fuel, a model-55 NF-e with transport,
// billing and an identified buyer, and one with the rarer groups. Every
// builder fills a fresh document (the key's numeric code is fixed, so the key
// is stable) and leaves the signature, QR code and protocol to the helpers.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nfe_writer.h"
#include "model/nfe.h"

namespace nfe::testing {

void PreencherNFCeUmItem(TNFe& nfe);
void PreencherNFCeDezItens(TNFe& nfe);
void PreencherNFCeCombustivel(TNFe& nfe);
void PreencherNFeComTransporte(TNFe& nfe, int itens = 3);
void PreencherNFeGruposRaros(TNFe& nfe);

// A named document builder, for tables of test cases.
struct TDocumentoDeTeste {
  const char* nome;
  std::function<void(TNFe&)> preencher;
};
// Parameterised tests list the case by its name (the same in every build).
inline void PrintTo(const TDocumentoDeTeste& caso, std::ostream* os) { *os << caso.nome; }
// The five builders above, named after them.
std::vector<TDocumentoDeTeste> DocumentosDeTeste();

// Totals from the items (the model never sums by itself).
void Totalizar(TNFe& nfe);

// What the signing step leaves in the document: the signature values and,
// for model 65, the QR-code text and key-query address for this key.
void SimularAssinatura(TNFe& nfe, const std::string& chave);
// The fields an authorisation reply fills.
void SimularAutorizacao(TNFe& nfe, const std::string& chave);

// Writes the document the way the invoice object does: once to get the key,
// then signed (and with the QR code). Returns the final text.
std::string GerarAssinado(TNFeW& writer);

// The first element named `tag` (with its attributes and content), or ""
// when the text has none.
std::string Trecho(const std::string& xml, std::string_view tag);
// How many elements named `tag` the text opens.
int Ocorrencias(const std::string& xml, std::string_view tag);
// The writer's alert lines, one per line.
std::string Alertas(const TNFeW& writer);


}  // namespace nfe::testing

#pragma once
// Canonical XML 1.0 (without comments) of one element, computed straight
// from the text of the plain documents this program writes, so that signing
// one needs neither a parse into a tree nor a serialisation back.
//
// Only the simplest XML is taken: UTF-8, an optional XML declaration at the
// very start, then one root element; no DOCTYPE, comments or processing
// instructions; unprefixed ASCII names; namespaces only as
// default namespaces; the five predefined entities and character references.
// For anything else the answer is false and the caller uses the full parser,
// which gives the same result for these documents.
#include <string>
#include <string_view>

namespace nfe {

struct TCanonicoDoTexto {
  std::string canonico;       // canonical form of the element
  size_t inicioRaiz = 0;      // the root element's first byte
  size_t fimRaiz = 0;         // just past the root element's end tag
  size_t fechamentoAlvo = 0;  // start of the target element's end tag
};

// elemento: the first element of that name (document order) is
// canonicalised; alvo: the first element of that name, or the root when
// empty, whose end tag is located.
bool CanonizarTextoSimples(std::string_view xml, std::string_view elemento, std::string_view alvo,
                           TCanonicoDoTexto& resultado);

}  // namespace nfe

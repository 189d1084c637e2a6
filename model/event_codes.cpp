/*
 * Converts the fiscal enums to and from their message codes through the header's tables. It also
 * keeps a process-wide registry of event-code readers keyed by upper-cased document-kind name.
 * Registry is built on first call with the NF-e reader under NFE. RegisterTpEventoConverter
 * appends further readers, and CodeToTpEventoByDFe hands a code to the reader of the named kind.
 * NameToSchemaDFe maps a schema name to its TSchemaDFe through the member identifiers.
 */
#include "model/event_codes.h"

#include <utility>

#include "platform/exceptions.h"

namespace nfe {

namespace {

// Only ASCII letters change; other bytes pass through, so names compare in upper case whatever
// case the caller used.
std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Built on first use, so it exists whenever a registration or a lookup runs,
// whatever the order of static initialisation; NF-e registers itself there.
std::vector<TStrToTpEventoDFe>& Registry() {
  static std::vector<TStrToTpEventoDFe> registry = [] {
    std::vector<TStrToTpEventoDFe> initial;
    initial.push_back({&CodeToTpEventoNFe, "NFE"});
    return initial;
  }();
  return registry;
}

}  // namespace

// TpEventoCodes is indexed by ordinal, so it must hold one entry per member in enum order.
std::string TpEventoToCode(TpcnTpEvento value) {
  return EnumValueToArrayItem(value, TpEventoCodes);
}

std::string TpEventoToName(TpcnTpEvento value) { return EnumValueToCode(value, TpEventoNameTable); }

TpcnTpEvento CodeToTpEventoNFe(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TpEventoNFeTable);
}

const std::vector<TStrToTpEventoDFe>& TpEventoConverters() { return Registry(); }

void RegisterTpEventoConverter(TStrToTpEvento converter, const std::string& nomeDFe) {
  // Upper-casing here makes 'cte' and 'CTe' the same name.
  std::string nome = UpperAscii(nomeDFe);
  std::vector<TStrToTpEventoDFe>& registry = Registry();
  for (const TStrToTpEventoDFe& entry : registry) {
    if (entry.NomeDFe == nome) return;  // the first converter under a name stays
  }
  registry.push_back({converter, std::move(nome)});
}

TpcnTpEvento CodeToTpEventoByDFe(const std::string& code, const std::string& nomeDFe, bool& ok) {
  const std::string nome = UpperAscii(nomeDFe);
  TpcnTpEvento result = TpcnTpEvento::teNaoMapeado;
  // The loop does not stop at a match, but registration keeps names unique, so at most one reader
  // runs. An entry with a null reader is skipped, and ok keeps its incoming value.
  for (const TStrToTpEventoDFe& entry : Registry()) {
    if (entry.NomeDFe == nome && entry.StrToTpEventoMethod != nullptr) {
      result = entry.StrToTpEventoMethod(code, ok);
    }
  }
  return result;
}

std::string TipoAutorToCode(TpcnTipoAutor value) { return EnumValueToCode(value, TipoAutorTable); }

TpcnTipoAutor CodeToTipoAutor(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoAutorTable);
}

std::string AutorizacaoToCode(TAutorizacao value) {
  return EnumValueToCode(value, AutorizacaoTable);
}

TAutorizacao CodeToAutorizacao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, AutorizacaoTable);
}

std::string IndOperacaoToCode(TpcnIndOperacao value) {
  return EnumValueToCode(value, IndOperacaoTable);
}

TpcnIndOperacao CodeToIndOperacao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndOperacaoTable);
}

TSituacaoDFe CodeToSituacaoDFe(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, SituacaoDFeTable);
}

TpcteModal CodeToModal(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ModalTable);
}

TSchemaDFe NameToSchemaDFe(const std::string& name) {
  // "resNFe_v1.01" names the kind schresNFe: the part before the version.
  std::string identifier = name.substr(0, name.find('_'));
  // The prefix is added only when missing, so 'schresNFe' does not become 'schschresNFe'.
  if (identifier.compare(0, 3, "sch") != 0) identifier.insert(0, "sch");
  // The index of the matching identifier is the ordinal, because SchemaDFeNames follows the enum
  // order.
  for (std::size_t i = 0; i < std::size(SchemaDFeNames); ++i) {
    if (SameCode(identifier, SchemaDFeNames[i])) return static_cast<TSchemaDFe>(i);
  }
  throw EVEVuException("\"" + identifier + "\" não é um valor TSchemaDFe válido.");
}

}  // namespace nfe

#pragma once
// The one mechanism behind every code conversion: an ordered table of
// (member, code) entries shared by both directions.
//   - writing takes the last entry that carries the member (empty text when none);
//   - reading takes the last entry whose code equals the text, ignoring ASCII
//     letter case and trimming nothing; no match gives ok = false and the member
//     of the table's first entry.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace nfe {

// Field types shared by the XML generator and reader.
enum class TpcnTipoCampo : uint8_t {
  tcStr,
  tcInt,
  tcDat,
  tcDatHor,
  tcEsp,
  tcDe2,
  tcDe3,
  tcDe4,
  tcDe5,
  tcDe6,
  tcDe7,
  tcDe8,
  tcDe10,
  tcHor,
  tcDatCFe,
  tcHorCFe,
  tcDatVcto,
  tcDatHorCFe,
  tcBoolStr,
  tcStrOrig,
  tcNumStr,
  tcInt64,
  tcDe1
};

// File format in which the generator saves.
enum class TpcnFormatoGravacao : uint8_t { fgXML, fgTXT };

// When the writer emits the signature group.
enum class TpcnTagAssinatura : uint8_t {
  taSempre,
  taNunca,
  taSomenteSeAssinada,
  taSomenteParaNaoAssinada
};

// Writer options that force tags for two rejection rules.
enum class TForcarGeracaoTag : uint8_t {
  fgtNunca,
  fgtSomenteProducao,
  fgtSomenteHomologacao,
  fgtSempre
};

// How the printed document's decimal places are given.
enum class TDetFormato : uint8_t { tdetInteger, tdetMascara };

// One entry of a conversion table.
template <typename E>
struct CodeEntry {
  E Value;
  std::string_view Code;
};

// The value 255 that three types (TpcnDeterminacaoBaseIcmsST,
// TpcnMotivoDesoneracaoICMS, TpcnBandeiraCartao) hold for a field not
// informed; it lies outside their declared members.
template <typename E>
inline constexpr E NaoInformado = static_cast<E>(255);

// Whole-text comparison ignoring the case of ASCII letters.
bool SameCode(std::string_view a, std::string_view b);

// Code of the last entry carrying value; empty text when no entry does.
template <typename E>
std::string EnumValueToCode(E value, std::span<const CodeEntry<std::type_identity_t<E>>> table) {
  std::string_view code;
  for (const CodeEntry<E>& entry : table) {
    if (entry.Value == value) code = entry.Code;
  }
  return std::string(code);
}

// Member of the last entry whose code equals code; with no match ok is false
// and the result is the first entry's member.
template <typename E>
E CodeToEnumValue(std::string_view code, bool& ok, std::span<const CodeEntry<E>> table) {
  ok = false;
  E found{};
  for (const CodeEntry<E>& entry : table) {
    if (SameCode(code, entry.Code)) {
      found = entry.Value;
      ok = true;
    }
  }
  if (!ok && !table.empty()) found = table.front().Value;
  return found;
}

template <typename E, std::size_t N>
E CodeToEnumValue(std::string_view code, bool& ok, const CodeEntry<E> (&table)[N]) {
  return CodeToEnumValue(code, ok, std::span<const CodeEntry<E>>(table));
}

// Text at the value's ordinal; empty text for an ordinal outside the array.
template <typename E>
std::string EnumValueToArrayItem(E value, std::span<const std::string_view> items) {
  const auto index = static_cast<std::size_t>(value);
  return index < items.size() ? std::string(items[index]) : std::string();
}

// Two-letter abbreviation of an IBGE state code; empty text for any other number.
std::string UFCodeToSigla(int code);

}  // namespace nfe

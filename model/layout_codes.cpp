/*
 * Converts the layout, schema, model and version enums to and from their codes, names and numbers
 * by searching the constant tables declared in layout_codes.h. The code tables go through
 * EnumValueToCode and CodeToEnumValue. The number tables and the layout-to-schema table are
 * scanned here in order, and the first matching entry wins. When no entry matches, the result is a
 * default: 0 for numbers and schErro for schemas.
 */
#include "model/layout_codes.h"

namespace nfe {

namespace {

// Linear scan in table order; with no entry the result is 0, so veqr000, which has none, gives 0.
template <typename E, std::size_t N>
double NumberOf(E value, const NumberEntry<E> (&table)[N]) {
  for (const NumberEntry<E>& entry : table) {
    if (entry.Value == value) return entry.Number;
  }
  return 0;
}

}  // namespace

std::string LayOutToServiceName(TLayOut value) { return EnumValueToCode(value, ServiceNameTable); }

TLayOut ServiceNameToLayOut(const std::string& name, bool& ok) {
  return CodeToEnumValue(name, ok, ServiceNameTable);
}

TSchemaNFe LayOutToSchemaNFe(TLayOut value) {
  for (const LayOutSchemaEntry& entry : LayOutSchemaTable) {
    if (entry.LayOut == value) return entry.Schema;
  }
  return TSchemaNFe::schErro;
}

std::string SchemaNFeToName(TSchemaNFe value) {
  // The size check keeps substr from running on names of three characters or fewer, which give an
  // empty string.
  const std::string identifier = EnumValueToArrayItem(value, SchemaNFeNames);
  return identifier.size() > 3 ? identifier.substr(3) : std::string();
}

std::string SchemaNFeToEventSchemaName(TSchemaNFe value) {
  return EnumValueToCode(value, EventSchemaNameTable);
}

std::string ModeloDFToCode(TpcnModeloDF value) { return EnumValueToCode(value, ModeloDFTable); }

TpcnModeloDF CodeToModeloDF(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ModeloDFTable);
}

std::string ModeloDFToName(TpcnModeloDF value) {
  return value == TpcnModeloDF::moNFCe ? "NFCe" : "NFe";
}

std::string VersaoDFToCode(TpcnVersaoDF value) { return EnumValueToCode(value, VersaoDFTable); }

double VersaoDFToNumber(TpcnVersaoDF value) { return NumberOf(value, VersaoDFNumberTable); }

TpcnVersaoDF NumberToVersaoDF(double number, bool& ok) {
  // ok is set before any test because every input, out of range or not, maps to some version.
  ok = true;
  // Every comparison with a NaN is false, so it falls through to ve200.
  if (number >= 4) return TpcnVersaoDF::ve400;
  // Bounds are tested from the top down, so 3.05 fails 4 and 3.1 and passes 3, giving ve300.
  if (number >= 3.1) return TpcnVersaoDF::ve310;
  if (number >= 3) return TpcnVersaoDF::ve300;
  return TpcnVersaoDF::ve200;
}

std::string VersaoQrCodeToCode(TpcnVersaoQrCode value) {
  return EnumValueToCode(value, VersaoQrCodeTable);
}

double VersaoQrCodeToNumber(TpcnVersaoQrCode value) {
  return NumberOf(value, VersaoQrCodeNumberTable);
}

}  // namespace nfe

/*
 * Converts each coded item-tax field between its enum and its text code by passing the value and
 * one table from tax_codes.h to EnumValueToCode or CodeToEnumValue. Every pair uses the same table
 * in both directions except the ICMS CST, which writes with CSTIcmsTable and reads with
 * CSTIcmsReadTable. As a result, a CST member written out does not always read back as the same
 * member. The three group helpers only write; no function here reads a group code or suffix.
 */
#include "model/tax_codes.h"

namespace nfe {

std::string OrigemMercadoriaToCode(TpcnOrigemMercadoria value) {
  return EnumValueToCode(value, OrigemMercadoriaTable);
}

TpcnOrigemMercadoria CodeToOrigemMercadoria(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, OrigemMercadoriaTable);
}

std::string CSTIcmsToCode(TpcnCSTIcms value) { return EnumValueToCode(value, CSTIcmsTable); }

// "91" reads as cstICMSOutraUF, yet CSTIcmsToCode writes that member as "90", which reads back as
// cst90. In the same way, the "10" written for cstPart10 reads back as cst10.
TpcnCSTIcms CodeToCSTIcms(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CSTIcmsReadTable);
}

std::string CSOSNIcmsToCode(TpcnCSOSNIcms value) { return EnumValueToCode(value, CSOSNIcmsTable); }

// CSOSNIcmsTable lists each code once, including the empty one for csosnVazio, so writing and
// reading mirror each other.
TpcnCSOSNIcms CodeToCSOSNIcms(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CSOSNIcmsTable);
}

std::string DeterminacaoBaseIcmsToCode(TpcnDeterminacaoBaseIcms value) {
  return EnumValueToCode(value, DeterminacaoBaseIcmsTable);
}

TpcnDeterminacaoBaseIcms CodeToDeterminacaoBaseIcms(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, DeterminacaoBaseIcmsTable);
}

std::string DeterminacaoBaseIcmsSTToCode(TpcnDeterminacaoBaseIcmsST value) {
  return EnumValueToCode(value, DeterminacaoBaseIcmsSTTable);
}

TpcnDeterminacaoBaseIcmsST CodeToDeterminacaoBaseIcmsST(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, DeterminacaoBaseIcmsSTTable);
}

std::string MotivoDesoneracaoICMSToCode(TpcnMotivoDesoneracaoICMS value) {
  return EnumValueToCode(value, MotivoDesoneracaoICMSTable);
}

// The not-informed value is a table entry like any other, so it goes through the same lookup as
// the listed reasons.
TpcnMotivoDesoneracaoICMS CodeToMotivoDesoneracaoICMS(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, MotivoDesoneracaoICMSTable);
}

std::string CstIpiToCode(TpcnCstIpi value) { return EnumValueToCode(value, CstIpiTable); }

TpcnCstIpi CodeToCstIpi(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CstIpiTable);
}

std::string CstPisToCode(TpcnCstPis value) { return EnumValueToCode(value, CstPisTable); }

TpcnCstPis CodeToCstPis(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CstPisTable);
}

std::string CstCofinsToCode(TpcnCstCofins value) { return EnumValueToCode(value, CstCofinsTable); }

TpcnCstCofins CodeToCstCofins(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CstCofinsTable);
}

std::string IndSomaPISSTToCode(TIndSomaPISST value) {
  return EnumValueToCode(value, IndSomaPISSTTable);
}

TIndSomaPISST CodeToIndSomaPISST(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndSomaPISSTTable);
}

std::string IndSomaCOFINSSTToCode(TIndSomaCOFINSST value) {
  return EnumValueToCode(value, IndSomaCOFINSSTTable);
}

TIndSomaCOFINSST CodeToIndSomaCOFINSST(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndSomaCOFINSSTTable);
}

std::string ISSQNcSitTribToCode(TpcnISSQNcSitTrib value) {
  return EnumValueToCode(value, ISSQNcSitTribTable);
}

TpcnISSQNcSitTrib CodeToISSQNcSitTrib(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ISSQNcSitTribTable);
}

std::string IndISSToCode(TpcnindISS value) { return EnumValueToCode(value, IndISSTable); }

TpcnindISS CodeToIndISS(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndISSTable);
}

std::string IndIncentivoToCode(TpcnindIncentivo value) {
  return EnumValueToCode(value, IndIncentivoTable);
}

TpcnindIncentivo CodeToIndIncentivo(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndIncentivoTable);
}

std::string RegTribISSQNToCode(TpcnRegTribISSQN value) {
  return EnumValueToCode(value, RegTribISSQNTable);
}

// RegTribISSQNTable lists RTISSNenhum first with "0", although it is the last enumerator.
TpcnRegTribISSQN CodeToRegTribISSQN(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, RegTribISSQNTable);
}

// Members that share a group share its suffix: cst40, cst41 and cst50 all give "06".
std::string CSTIcmsToGroupId(TpcnCSTIcms value) {
  return EnumValueToCode(value, CSTIcmsGroupIdTable);
}

// Several CSOSNs map to one group code: 103, 300 and 400 give "102", and 203 gives "202".
// csosnVazio has no entry in this table.
std::string CSOSNIcmsToGroupCode(TpcnCSOSNIcms value) {
  return EnumValueToCode(value, CSOSNIcmsGroupCodeTable);
}

// Uses the same grouping as CSOSNIcmsToGroupCode, so the two results pair one to one: "102" with
// "10d", "202" with "10f".
std::string CSOSNIcmsToGroupId(TpcnCSOSNIcms value) {
  return EnumValueToCode(value, CSOSNIcmsGroupIdTable);
}

}  // namespace nfe

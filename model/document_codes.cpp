/*
 * Defines the wrapper functions declared in document_codes.h. Each one is a single call to the
 * generic EnumValueToCode or CodeToEnumValue with the matching table from that header. Writing
 * returns the text of the value's last table entry, or the empty text when the value has none.
 * Reading compares the whole text with each code, ignoring ASCII letter case, and keeps the last
 * match with ok true; on no match it returns the table's first member with ok false. Every
 * difference between the pairs therefore comes from the table contents, not from this file.
 */
#include "model/document_codes.h"

namespace nfe {

std::string IndicadorPagamentoToCode(TpcnIndicadorPagamento value) {
  return EnumValueToCode(value, IndicadorPagamentoTable);
}

// "2" reads as ipOutras. "" reads as ipNenhum with ok true, because that member is listed with the
// empty code.
TpcnIndicadorPagamento CodeToIndicadorPagamento(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndicadorPagamentoTable);
}

std::string TipoNFeToCode(TpcnTipoNFe value) { return EnumValueToCode(value, TipoNFeTable); }

TpcnTipoNFe CodeToTipoNFe(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoNFeTable);
}

std::string DestinoOperacaoToCode(TpcnDestinoOperacao value) {
  return EnumValueToCode(value, DestinoOperacaoTable);
}

// Codes start at "1", so an unlisted text such as "0" returns doInterna with ok false.
TpcnDestinoOperacao CodeToDestinoOperacao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, DestinoOperacaoTable);
}

std::string TipoImpressaoToCode(TpcnTipoImpressao value) {
  return EnumValueToCode(value, TipoImpressaoTable);
}

TpcnTipoImpressao CodeToTipoImpressao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoImpressaoTable);
}

std::string TipoEmissaoToCode(TpcnTipoEmissao value) {
  return EnumValueToCode(value, TipoEmissaoTable);
}

// Only the single digits "1" to "9" match. "10" fails and returns teNormal.
TpcnTipoEmissao CodeToTipoEmissao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoEmissaoTable);
}

std::string TipoAmbienteToCode(TpcnTipoAmbiente value) {
  return EnumValueToCode(value, TipoAmbienteTable);
}

TpcnTipoAmbiente CodeToTipoAmbiente(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoAmbienteTable);
}

std::string FinalidadeNFeToCode(TpcnFinalidadeNFe value) {
  return EnumValueToCode(value, FinalidadeNFeTable);
}

TpcnFinalidadeNFe CodeToFinalidadeNFe(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, FinalidadeNFeTable);
}

std::string ConsumidorFinalToCode(TpcnConsumidorFinal value) {
  return EnumValueToCode(value, ConsumidorFinalTable);
}

TpcnConsumidorFinal CodeToConsumidorFinal(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ConsumidorFinalTable);
}

std::string PresencaCompradorToCode(TpcnPresencaComprador value) {
  return EnumValueToCode(value, PresencaCompradorTable);
}

TpcnPresencaComprador CodeToPresencaComprador(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, PresencaCompradorTable);
}

// iiSemOperacao writes the empty text, and the empty code reads back as iiSemOperacao with ok
// true.
std::string IndIntermedToCode(TindIntermed value) {
  return EnumValueToCode(value, IndIntermedTable);
}

TindIntermed CodeToIndIntermed(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndIntermedTable);
}

std::string ProcessoEmissaoToCode(TpcnProcessoEmissao value) {
  return EnumValueToCode(value, ProcessoEmissaoTable);
}

TpcnProcessoEmissao CodeToProcessoEmissao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ProcessoEmissaoTable);
}

// Letters fold, so "2b" reads as ECFModRef2B. ECFModRefVazio writes the empty text.
std::string ECFModRefToCode(TpcnECFModRef value) { return EnumValueToCode(value, ECFModRefTable); }

TpcnECFModRef CodeToECFModRef(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ECFModRefTable);
}

// crtRegimeNormal has two entries. It writes "3", its last entry, and both "" and "3" read back as
// it. Any unlisted code also returns it, because it is the first entry, but with ok false.
std::string CRTToCode(TpcnCRT value) { return EnumValueToCode(value, CRTTable); }

TpcnCRT CodeToCRT(const std::string& code, bool& ok) { return CodeToEnumValue(code, ok, CRTTable); }

std::string IndIEDestToCode(TpcnindIEDest value) { return EnumValueToCode(value, IndIEDestTable); }

TpcnindIEDest CodeToIndIEDest(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndIEDestTable);
}

std::string IndicadorTotalToCode(TpcnIndicadorTotal value) {
  return EnumValueToCode(value, IndicadorTotalTable);
}

// An unlisted code returns itNaoSomaTotalNFe, the table's first entry, not the value-initialised
// itSomaTotalNFe.
TpcnIndicadorTotal CodeToIndicadorTotal(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndicadorTotalTable);
}

// Reads "S" or "N" in either case. ieNenhum writes the empty text.
std::string IndEscalaToCode(TpcnIndEscala value) { return EnumValueToCode(value, IndEscalaTable); }

TpcnIndEscala CodeToIndEscala(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndEscalaTable);
}

std::string TipoViaTranspToCode(TpcnTipoViaTransp value) {
  return EnumValueToCode(value, TipoViaTranspTable);
}

TpcnTipoViaTransp CodeToTipoViaTransp(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoViaTranspTable);
}

std::string TipoIntermedioToCode(TpcnTipoIntermedio value) {
  return EnumValueToCode(value, TipoIntermedioTable);
}

TpcnTipoIntermedio CodeToTipoIntermedio(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoIntermedioTable);
}

std::string TipoOperacaoToCode(TpcnTipoOperacao value) {
  return EnumValueToCode(value, TipoOperacaoTable);
}

// toOutros is listed last with "0", so an unlisted code returns toVendaConcessionaria, not
// toOutros.
TpcnTipoOperacao CodeToTipoOperacao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoOperacaoTable);
}

std::string CondicaoVeiculoToCode(TpcnCondicaoVeiculo value) {
  return EnumValueToCode(value, CondicaoVeiculoTable);
}

TpcnCondicaoVeiculo CodeToCondicaoVeiculo(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, CondicaoVeiculoTable);
}

std::string TipoArmaToCode(TpcnTipoArma value) { return EnumValueToCode(value, TipoArmaTable); }

TpcnTipoArma CodeToTipoArma(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TipoArmaTable);
}

std::string IndImportToCode(TindImport value) { return EnumValueToCode(value, IndImportTable); }

TindImport CodeToIndImport(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndImportTable);
}

std::string ModalidadeFreteToCode(TpcnModalidadeFrete value) {
  return EnumValueToCode(value, ModalidadeFreteTable);
}

TpcnModalidadeFrete CodeToModalidadeFrete(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, ModalidadeFreteTable);
}

std::string FormaPagamentoToCode(TpcnFormaPagamento value) {
  return EnumValueToCode(value, FormaPagamentoTable);
}

// Codes are two digits compared as whole text, so "1" fails and returns fpDinheiro with ok false.
TpcnFormaPagamento CodeToFormaPagamento(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, FormaPagamentoTable);
}

std::string TpIntegraToCode(TtpIntegra value) { return EnumValueToCode(value, TpIntegraTable); }

TtpIntegra CodeToTpIntegra(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TpIntegraTable);
}

std::string BandeiraCartaoToCode(TpcnBandeiraCartao value) {
  return EnumValueToCode(value, BandeiraCartaoTable);
}

// An unlisted code such as "28" returns bcVisa, the first entry.
TpcnBandeiraCartao CodeToBandeiraCartao(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, BandeiraCartaoTable);
}

std::string IndicadorProcessoToCode(TpcnIndicadorProcesso value) {
  return EnumValueToCode(value, IndicadorProcessoTable);
}

TpcnIndicadorProcesso CodeToIndicadorProcesso(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, IndicadorProcessoTable);
}

std::string TpAtoToCode(TtpAto value) { return EnumValueToCode(value, TpAtoTable); }

// Codes keep their leading zero: "8" does not match "08" and returns taNenhum with ok false.
TtpAto CodeToTpAto(const std::string& code, bool& ok) {
  return CodeToEnumValue(code, ok, TpAtoTable);
}

// Reuses the code writer with a table of display texts. There is no reverse reader, and a value
// outside the table gives the empty text.
std::string IndicadorProcessoToDescription(TpcnIndicadorProcesso value) {
  return EnumValueToCode(value, IndicadorProcessoDescriptionTable);
}

}  // namespace nfe

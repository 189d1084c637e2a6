/*
 * Declares three things for the document's coded fields: the enumerations, one constexpr CodeEntry
 * table per enumeration that pairs members with their text codes, and the To/From function pairs
 * defined in document_codes.cpp. The tables are where all codes live. Each writer returns the code
 * of the member's last entry. Each reader returns the member of the last entry whose code matches
 * the whole text, ignoring ASCII case, and falls back to the first entry's member with ok false.
 * Entry order therefore decides fallbacks and duplicates, and a member with no entry writes the
 * empty text. The tables are inline variables, so every file that includes this header shares one
 * definition.
 */
#pragma once
// Coded fields of the document's own groups: identification, parties, items,
// transport, payment and additional information.
#include <cstdint>
#include <string>

#include "model/conversions.h"

namespace nfe {

// --- identification (ide) ---------------------------------------------------

enum class TpcnIndicadorPagamento : uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
// tnEntrada is 0 and writes "0"; a value-initialised field is tnEntrada.
enum class TpcnTipoNFe : uint8_t { tnEntrada, tnSaida };
// A value-initialised field is doInterna, which writes "1": codes here start at 1, not at the
// underlying value.
enum class TpcnDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };
// Codes "0" to "5" follow declaration order, so each code equals the member's underlying value.
enum class TpcnTipoImpressao : uint8_t {
  tiSemGeracao,
  tiRetrato,
  tiPaisagem,
  tiSimplificado,
  tiNFCe,
  tiMsgEletronica
};
// Nine members with codes "1" to "9", each one above its underlying value. A value-initialised
// field writes "1".
enum class TpcnTipoEmissao : uint8_t {
  teNormal,
  teContingencia,
  teSCAN,
  teDPEC,
  teFSDA,
  teSVCAN,
  teSVCRS,
  teSVCSP,
  teOffLine
};
// A value-initialised field is taProducao with code "1", and any unreadable text also reads as
// taProducao.
enum class TpcnTipoAmbiente : uint8_t { taProducao, taHomologacao };
// Codes "1" to "4" in declaration order; a value-initialised field is fnNormal and writes "1".
enum class TpcnFinalidadeNFe : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum class TpcnConsumidorFinal : uint8_t { cfNao, cfConsumidorFinal };
// pcOutros is declared seventh (value 6) but is coded "9". Codes "6" to "8" are unlisted and read
// as pcNao with ok false.
enum class TpcnPresencaComprador : uint8_t {
  pcNao,
  pcPresencial,
  pcInternet,
  pcTeleatendimento,
  pcEntregaDomicilio,
  pcPresencialForaEstabelecimento,
  pcOutros
};
// iiSemOperacao has the empty code, so a value-initialised field writes the empty text and an
// absent text reads back as it with ok true.
enum class TindIntermed : uint8_t {
  iiSemOperacao,
  iiOperacaoSemIntermediador,
  iiOperacaoComIntermediador
};
// Codes "0" to "3" equal the underlying values.
enum class TpcnProcessoEmissao : uint8_t {
  peAplicativoContribuinte,
  peAvulsaFisco,
  peAvulsaContribuinte,
  peContribuinteAplicativoFisco
};
// ECFModRefVazio is 0 and writes the empty text; the other codes hold a letter, which reads in
// either case.
enum class TpcnECFModRef : uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

// --- issuer and recipient ---------------------------------------------------

// Declared in another order than its table: a field never set is crtSimplesNacional
// by declaration, but the model starts with crtRegimeNormal.
enum class TpcnCRT : uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
// Codes are "1", "2" and "9"; a value-initialised field is inContribuinte.
enum class TpcnindIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };

// --- items -------------------------------------------------------------------

// Declared in another order than its table: a field never set adds to the total.
enum class TpcnIndicadorTotal : uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
// ieNenhum, declared last, is the member that writes the empty text. A value-initialised field is
// ieRelevante, code "S".
enum class TpcnIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
// Thirteen members with codes "1" to "13". Reading compares whole text, so "1" and "10" to "13"
// never collide.
enum class TpcnTipoViaTransp : uint8_t {
  tvMaritima,
  tvFluvial,
  tvLacustre,
  tvAerea,
  tvPostal,
  tvFerroviaria,
  tvRodoviaria,
  tvConduto,
  tvMeiosProprios,
  tvEntradaSaidaFicta,
  tvCourier,
  tvEmMaos,
  tvPorReboque
};
// Codes "1" to "3", one above the underlying values.
enum class TpcnTipoIntermedio : uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
// toOutros is declared last but coded "0", below the other codes.
enum class TpcnTipoOperacao : uint8_t {
  toVendaConcessionaria,
  toFaturamentoDireto,
  toVendaDireta,
  toOutros
};
// Codes "1" to "3", one above the underlying values.
enum class TpcnCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
// Codes "0" and "1" equal the underlying values.
enum class TpcnTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
enum class TindImport : uint8_t { iiNacional, iiImportado };

// --- transport, payment, additional information -----------------------------

enum class TpcnModalidadeFrete : uint8_t {
  mfContaEmitente,
  mfContaDestinatario,
  mfContaTerceiros,
  mfProprioRemetente,
  mfProprioDestinatario,
  // mfSemFrete is coded "9"; "5" to "8" are unlisted and read as mfContaEmitente with ok false.
  mfSemFrete
};
// Two-digit codes with gaps: "06" to "09", "20" to "89" and "91" to "97" are unlisted and read as
// fpDinheiro with ok false.
enum class TpcnFormaPagamento : uint8_t {
  fpDinheiro,
  fpCheque,
  fpCartaoCredito,
  fpCartaoDebito,
  fpCreditoLoja,
  fpValeAlimentacao,
  fpValeRefeicao,
  fpValePresente,
  fpValeCombustivel,
  fpDuplicataMercantil,
  fpBoletoBancario,
  fpDepositoBancario,
  fpPagamentoInstantaneo,
  fpTransfBancario,
  fpProgramaFidelidade,
  fpSemPagamento,
  fpRegimeEspecial,
  fpOutro
};
// tiNaoInformado is the value-initialised member and writes the empty text.
enum class TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// A field may also hold NaoInformado<TpcnBandeiraCartao> (255): tBand not informed.
enum class TpcnBandeiraCartao : uint8_t {
  bcVisa,
  bcMasterCard,
  bcAmericanExpress,
  bcSorocred,
  bcDinersClub,
  bcElo,
  bcHipercard,
  bcAura,
  bcCabal,
  bcAlelo,
  bcBanesCard,
  bcCalCard,
  bcCredz,
  bcDiscover,
  bcGoodCard,
  bcGreenCard,
  bcHiper,
  bcJcB,
  bcMais,
  bcMaxVan,
  bcPolicard,
  bcRedeCompras,
  bcSodexo,
  bcValeCard,
  bcVerocheque,
  bcVR,
  bcTicket,
  // bcOutros, underlying value 27, is coded "99", not "28".
  bcOutros
};
// ipOutros, underlying value 4, is coded "9".
enum class TpcnIndicadorProcesso : uint8_t {
  ipSEFAZ,
  ipJusticaFederal,
  ipJusticaEstadual,
  ipSecexRFB,
  ipOutros
};
// taNenhum writes the empty text; the other members have two-digit codes that keep a leading zero.
enum class TtpAto : uint8_t { taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica };

// --- tables (entry order matters: see conversions.h) ----------------------------

inline constexpr CodeEntry<TpcnIndicadorPagamento> IndicadorPagamentoTable[] = {
    {TpcnIndicadorPagamento::ipVista, "0"},
    {TpcnIndicadorPagamento::ipPrazo, "1"},
    {TpcnIndicadorPagamento::ipOutras, "2"},
    {TpcnIndicadorPagamento::ipNenhum, ""},
};

inline constexpr CodeEntry<TpcnTipoNFe> TipoNFeTable[] = {
    {TpcnTipoNFe::tnEntrada, "0"},
    {TpcnTipoNFe::tnSaida, "1"},
};

inline constexpr CodeEntry<TpcnDestinoOperacao> DestinoOperacaoTable[] = {
    {TpcnDestinoOperacao::doInterna, "1"},
    {TpcnDestinoOperacao::doInterestadual, "2"},
    {TpcnDestinoOperacao::doExterior, "3"},
};

inline constexpr CodeEntry<TpcnTipoImpressao> TipoImpressaoTable[] = {
    {TpcnTipoImpressao::tiSemGeracao, "0"}, {TpcnTipoImpressao::tiRetrato, "1"},
    {TpcnTipoImpressao::tiPaisagem, "2"},   {TpcnTipoImpressao::tiSimplificado, "3"},
    {TpcnTipoImpressao::tiNFCe, "4"},       {TpcnTipoImpressao::tiMsgEletronica, "5"},
};

inline constexpr CodeEntry<TpcnTipoEmissao> TipoEmissaoTable[] = {
    {TpcnTipoEmissao::teNormal, "1"},  {TpcnTipoEmissao::teContingencia, "2"},
    {TpcnTipoEmissao::teSCAN, "3"},    {TpcnTipoEmissao::teDPEC, "4"},
    {TpcnTipoEmissao::teFSDA, "5"},    {TpcnTipoEmissao::teSVCAN, "6"},
    {TpcnTipoEmissao::teSVCRS, "7"},   {TpcnTipoEmissao::teSVCSP, "8"},
    {TpcnTipoEmissao::teOffLine, "9"},
};

inline constexpr CodeEntry<TpcnTipoAmbiente> TipoAmbienteTable[] = {
    {TpcnTipoAmbiente::taProducao, "1"},
    {TpcnTipoAmbiente::taHomologacao, "2"},
};

inline constexpr CodeEntry<TpcnFinalidadeNFe> FinalidadeNFeTable[] = {
    {TpcnFinalidadeNFe::fnNormal, "1"},
    {TpcnFinalidadeNFe::fnComplementar, "2"},
    {TpcnFinalidadeNFe::fnAjuste, "3"},
    {TpcnFinalidadeNFe::fnDevolucao, "4"},
};

inline constexpr CodeEntry<TpcnConsumidorFinal> ConsumidorFinalTable[] = {
    {TpcnConsumidorFinal::cfNao, "0"},
    {TpcnConsumidorFinal::cfConsumidorFinal, "1"},
};

inline constexpr CodeEntry<TpcnPresencaComprador> PresencaCompradorTable[] = {
    {TpcnPresencaComprador::pcNao, "0"},
    {TpcnPresencaComprador::pcPresencial, "1"},
    {TpcnPresencaComprador::pcInternet, "2"},
    {TpcnPresencaComprador::pcTeleatendimento, "3"},
    {TpcnPresencaComprador::pcEntregaDomicilio, "4"},
    {TpcnPresencaComprador::pcPresencialForaEstabelecimento, "5"},
    {TpcnPresencaComprador::pcOutros, "9"},
};

// The empty-code entry is first, so it is also the fallback for any unlisted text, but with ok
// false.
inline constexpr CodeEntry<TindIntermed> IndIntermedTable[] = {
    {TindIntermed::iiSemOperacao, ""},
    {TindIntermed::iiOperacaoSemIntermediador, "0"},
    {TindIntermed::iiOperacaoComIntermediador, "1"},
};

inline constexpr CodeEntry<TpcnProcessoEmissao> ProcessoEmissaoTable[] = {
    {TpcnProcessoEmissao::peAplicativoContribuinte, "0"},
    {TpcnProcessoEmissao::peAvulsaFisco, "1"},
    {TpcnProcessoEmissao::peAvulsaContribuinte, "2"},
    {TpcnProcessoEmissao::peContribuinteAplicativoFisco, "3"},
};

// ECFModRefVazio comes first with the empty code, so unlisted text reads as it with ok false.
inline constexpr CodeEntry<TpcnECFModRef> ECFModRefTable[] = {
    {TpcnECFModRef::ECFModRefVazio, ""},
    {TpcnECFModRef::ECFModRef2B, "2B"},
    {TpcnECFModRef::ECFModRef2C, "2C"},
    {TpcnECFModRef::ECFModRef2D, "2D"},
};

// The empty code reads as crtRegimeNormal, which writes "3" (its last entry).
inline constexpr CodeEntry<TpcnCRT> CRTTable[] = {
    {TpcnCRT::crtRegimeNormal, ""},
    {TpcnCRT::crtSimplesNacional, "1"},
    {TpcnCRT::crtSimplesExcessoReceita, "2"},
    {TpcnCRT::crtRegimeNormal, "3"},
};

inline constexpr CodeEntry<TpcnindIEDest> IndIEDestTable[] = {
    {TpcnindIEDest::inContribuinte, "1"},
    {TpcnindIEDest::inIsento, "2"},
    {TpcnindIEDest::inNaoContribuinte, "9"},
};

// An unlisted code reads as itNaoSomaTotalNFe, the first entry.
inline constexpr CodeEntry<TpcnIndicadorTotal> IndicadorTotalTable[] = {
    {TpcnIndicadorTotal::itNaoSomaTotalNFe, "0"},
    {TpcnIndicadorTotal::itSomaTotalNFe, "1"},
};

// ieNenhum is the last entry here, so unlisted text reads as ieRelevante rather than as the
// empty-code member.
inline constexpr CodeEntry<TpcnIndEscala> IndEscalaTable[] = {
    {TpcnIndEscala::ieRelevante, "S"},
    {TpcnIndEscala::ieNaoRelevante, "N"},
    {TpcnIndEscala::ieNenhum, ""},
};

// Entries are in code order, but order only matters for duplicates and the fallback, and this
// table has no duplicates.
inline constexpr CodeEntry<TpcnTipoViaTransp> TipoViaTranspTable[] = {
    {TpcnTipoViaTransp::tvMaritima, "1"},      {TpcnTipoViaTransp::tvFluvial, "2"},
    {TpcnTipoViaTransp::tvLacustre, "3"},      {TpcnTipoViaTransp::tvAerea, "4"},
    {TpcnTipoViaTransp::tvPostal, "5"},        {TpcnTipoViaTransp::tvFerroviaria, "6"},
    {TpcnTipoViaTransp::tvRodoviaria, "7"},    {TpcnTipoViaTransp::tvConduto, "8"},
    {TpcnTipoViaTransp::tvMeiosProprios, "9"}, {TpcnTipoViaTransp::tvEntradaSaidaFicta, "10"},
    {TpcnTipoViaTransp::tvCourier, "11"},      {TpcnTipoViaTransp::tvEmMaos, "12"},
    {TpcnTipoViaTransp::tvPorReboque, "13"},
};

inline constexpr CodeEntry<TpcnTipoIntermedio> TipoIntermedioTable[] = {
    {TpcnTipoIntermedio::tiContaPropria, "1"},
    {TpcnTipoIntermedio::tiContaOrdem, "2"},
    {TpcnTipoIntermedio::tiEncomenda, "3"},
};

// toOutros is last, so the fallback for unlisted text is toVendaConcessionaria.
inline constexpr CodeEntry<TpcnTipoOperacao> TipoOperacaoTable[] = {
    {TpcnTipoOperacao::toVendaConcessionaria, "1"},
    {TpcnTipoOperacao::toFaturamentoDireto, "2"},
    {TpcnTipoOperacao::toVendaDireta, "3"},
    {TpcnTipoOperacao::toOutros, "0"},
};

inline constexpr CodeEntry<TpcnCondicaoVeiculo> CondicaoVeiculoTable[] = {
    {TpcnCondicaoVeiculo::cvAcabado, "1"},
    {TpcnCondicaoVeiculo::cvInacabado, "2"},
    {TpcnCondicaoVeiculo::cvSemiAcabado, "3"},
};

inline constexpr CodeEntry<TpcnTipoArma> TipoArmaTable[] = {
    {TpcnTipoArma::taUsoPermitido, "0"},
    {TpcnTipoArma::taUsoRestrito, "1"},
};

inline constexpr CodeEntry<TindImport> IndImportTable[] = {
    {TindImport::iiNacional, "0"},
    {TindImport::iiImportado, "1"},
};

inline constexpr CodeEntry<TpcnModalidadeFrete> ModalidadeFreteTable[] = {
    {TpcnModalidadeFrete::mfContaEmitente, "0"},
    {TpcnModalidadeFrete::mfContaDestinatario, "1"},
    {TpcnModalidadeFrete::mfContaTerceiros, "2"},
    {TpcnModalidadeFrete::mfProprioRemetente, "3"},
    {TpcnModalidadeFrete::mfProprioDestinatario, "4"},
    {TpcnModalidadeFrete::mfSemFrete, "9"},
};

// Keep the two-digit form: readers compare whole text, so the stored text is exactly what must
// appear in the document.
inline constexpr CodeEntry<TpcnFormaPagamento> FormaPagamentoTable[] = {
    {TpcnFormaPagamento::fpDinheiro, "01"},
    {TpcnFormaPagamento::fpCheque, "02"},
    {TpcnFormaPagamento::fpCartaoCredito, "03"},
    {TpcnFormaPagamento::fpCartaoDebito, "04"},
    {TpcnFormaPagamento::fpCreditoLoja, "05"},
    {TpcnFormaPagamento::fpValeAlimentacao, "10"},
    {TpcnFormaPagamento::fpValeRefeicao, "11"},
    {TpcnFormaPagamento::fpValePresente, "12"},
    {TpcnFormaPagamento::fpValeCombustivel, "13"},
    {TpcnFormaPagamento::fpDuplicataMercantil, "14"},
    {TpcnFormaPagamento::fpBoletoBancario, "15"},
    {TpcnFormaPagamento::fpDepositoBancario, "16"},
    {TpcnFormaPagamento::fpPagamentoInstantaneo, "17"},
    {TpcnFormaPagamento::fpTransfBancario, "18"},
    {TpcnFormaPagamento::fpProgramaFidelidade, "19"},
    {TpcnFormaPagamento::fpSemPagamento, "90"},
    {TpcnFormaPagamento::fpRegimeEspecial, "98"},
    {TpcnFormaPagamento::fpOutro, "99"},
};

inline constexpr CodeEntry<TtpIntegra> TpIntegraTable[] = {
    {TtpIntegra::tiNaoInformado, ""},
    {TtpIntegra::tiPagIntegrado, "1"},
    {TtpIntegra::tiPagNaoIntegrado, "2"},
};

// Ends with the not-informed value 255 and the empty code.
inline constexpr CodeEntry<TpcnBandeiraCartao> BandeiraCartaoTable[] = {
    {TpcnBandeiraCartao::bcVisa, "01"},
    {TpcnBandeiraCartao::bcMasterCard, "02"},
    {TpcnBandeiraCartao::bcAmericanExpress, "03"},
    {TpcnBandeiraCartao::bcSorocred, "04"},
    {TpcnBandeiraCartao::bcDinersClub, "05"},
    {TpcnBandeiraCartao::bcElo, "06"},
    {TpcnBandeiraCartao::bcHipercard, "07"},
    {TpcnBandeiraCartao::bcAura, "08"},
    {TpcnBandeiraCartao::bcCabal, "09"},
    {TpcnBandeiraCartao::bcAlelo, "10"},
    {TpcnBandeiraCartao::bcBanesCard, "11"},
    {TpcnBandeiraCartao::bcCalCard, "12"},
    {TpcnBandeiraCartao::bcCredz, "13"},
    {TpcnBandeiraCartao::bcDiscover, "14"},
    {TpcnBandeiraCartao::bcGoodCard, "15"},
    {TpcnBandeiraCartao::bcGreenCard, "16"},
    {TpcnBandeiraCartao::bcHiper, "17"},
    {TpcnBandeiraCartao::bcJcB, "18"},
    {TpcnBandeiraCartao::bcMais, "19"},
    {TpcnBandeiraCartao::bcMaxVan, "20"},
    {TpcnBandeiraCartao::bcPolicard, "21"},
    {TpcnBandeiraCartao::bcRedeCompras, "22"},
    {TpcnBandeiraCartao::bcSodexo, "23"},
    {TpcnBandeiraCartao::bcValeCard, "24"},
    {TpcnBandeiraCartao::bcVerocheque, "25"},
    {TpcnBandeiraCartao::bcVR, "26"},
    {TpcnBandeiraCartao::bcTicket, "27"},
    {TpcnBandeiraCartao::bcOutros, "99"},
    {NaoInformado<TpcnBandeiraCartao>, ""},
};

// "4" to "8" are unlisted and read as ipSEFAZ with ok false.
inline constexpr CodeEntry<TpcnIndicadorProcesso> IndicadorProcessoTable[] = {
    {TpcnIndicadorProcesso::ipSEFAZ, "0"},           {TpcnIndicadorProcesso::ipJusticaFederal, "1"},
    {TpcnIndicadorProcesso::ipJusticaEstadual, "2"}, {TpcnIndicadorProcesso::ipSecexRFB, "3"},
    {TpcnIndicadorProcesso::ipOutros, "9"},
};

// Display texts written by IndicadorProcessoToDescription, which has no reverse reader. Their
// non-ASCII letters would not be folded by a case-insensitive read.
inline constexpr CodeEntry<TpcnIndicadorProcesso> IndicadorProcessoDescriptionTable[] = {
    {TpcnIndicadorProcesso::ipSEFAZ, "SEFAZ"},
    {TpcnIndicadorProcesso::ipJusticaFederal, "JUSTIÇA FEDERAL"},
    {TpcnIndicadorProcesso::ipJusticaEstadual, "JUSTIÇA ESTADUAL"},
    {TpcnIndicadorProcesso::ipSecexRFB, "SECEX / RFB"},
    {TpcnIndicadorProcesso::ipOutros, "OUTROS"},
};

// Codes keep their leading zero, so "8" does not read as taTermoAcordo.
inline constexpr CodeEntry<TtpAto> TpAtoTable[] = {
    {TtpAto::taNenhum, ""},
    {TtpAto::taTermoAcordo, "08"},
    {TtpAto::taRegimeEspecial, "10"},
    {TtpAto::taAutorizacaoEspecifica, "12"},
};

// --- conversions ---------------------------------------------------------------

std::string IndicadorPagamentoToCode(TpcnIndicadorPagamento value);
// ok is an output: each reader sets it to true or false whatever its incoming value.
TpcnIndicadorPagamento CodeToIndicadorPagamento(const std::string& code, bool& ok);
std::string TipoNFeToCode(TpcnTipoNFe value);
TpcnTipoNFe CodeToTipoNFe(const std::string& code, bool& ok);
std::string DestinoOperacaoToCode(TpcnDestinoOperacao value);
TpcnDestinoOperacao CodeToDestinoOperacao(const std::string& code, bool& ok);
std::string TipoImpressaoToCode(TpcnTipoImpressao value);
TpcnTipoImpressao CodeToTipoImpressao(const std::string& code, bool& ok);
std::string TipoEmissaoToCode(TpcnTipoEmissao value);
TpcnTipoEmissao CodeToTipoEmissao(const std::string& code, bool& ok);
std::string TipoAmbienteToCode(TpcnTipoAmbiente value);
TpcnTipoAmbiente CodeToTipoAmbiente(const std::string& code, bool& ok);
std::string FinalidadeNFeToCode(TpcnFinalidadeNFe value);
TpcnFinalidadeNFe CodeToFinalidadeNFe(const std::string& code, bool& ok);
std::string ConsumidorFinalToCode(TpcnConsumidorFinal value);
TpcnConsumidorFinal CodeToConsumidorFinal(const std::string& code, bool& ok);
std::string PresencaCompradorToCode(TpcnPresencaComprador value);
TpcnPresencaComprador CodeToPresencaComprador(const std::string& code, bool& ok);
std::string IndIntermedToCode(TindIntermed value);
TindIntermed CodeToIndIntermed(const std::string& code, bool& ok);
std::string ProcessoEmissaoToCode(TpcnProcessoEmissao value);
TpcnProcessoEmissao CodeToProcessoEmissao(const std::string& code, bool& ok);
std::string ECFModRefToCode(TpcnECFModRef value);
TpcnECFModRef CodeToECFModRef(const std::string& code, bool& ok);

std::string CRTToCode(TpcnCRT value);
// The empty code reads as crtRegimeNormal with ok true, so an absent text does not count as a
// failure here.
TpcnCRT CodeToCRT(const std::string& code, bool& ok);
std::string IndIEDestToCode(TpcnindIEDest value);
TpcnindIEDest CodeToIndIEDest(const std::string& code, bool& ok);

std::string IndicadorTotalToCode(TpcnIndicadorTotal value);
// A failed read returns itNaoSomaTotalNFe, so a caller that ignores ok leaves the item out of the
// total.
TpcnIndicadorTotal CodeToIndicadorTotal(const std::string& code, bool& ok);
std::string IndEscalaToCode(TpcnIndEscala value);
TpcnIndEscala CodeToIndEscala(const std::string& code, bool& ok);
std::string TipoViaTranspToCode(TpcnTipoViaTransp value);
TpcnTipoViaTransp CodeToTipoViaTransp(const std::string& code, bool& ok);
std::string TipoIntermedioToCode(TpcnTipoIntermedio value);
TpcnTipoIntermedio CodeToTipoIntermedio(const std::string& code, bool& ok);
std::string TipoOperacaoToCode(TpcnTipoOperacao value);
TpcnTipoOperacao CodeToTipoOperacao(const std::string& code, bool& ok);
std::string CondicaoVeiculoToCode(TpcnCondicaoVeiculo value);
TpcnCondicaoVeiculo CodeToCondicaoVeiculo(const std::string& code, bool& ok);
std::string TipoArmaToCode(TpcnTipoArma value);
TpcnTipoArma CodeToTipoArma(const std::string& code, bool& ok);
std::string IndImportToCode(TindImport value);
TindImport CodeToIndImport(const std::string& code, bool& ok);

std::string ModalidadeFreteToCode(TpcnModalidadeFrete value);
TpcnModalidadeFrete CodeToModalidadeFrete(const std::string& code, bool& ok);
std::string FormaPagamentoToCode(TpcnFormaPagamento value);
TpcnFormaPagamento CodeToFormaPagamento(const std::string& code, bool& ok);
std::string TpIntegraToCode(TtpIntegra value);
TtpIntegra CodeToTpIntegra(const std::string& code, bool& ok);
// value may be NaoInformado<TpcnBandeiraCartao>, which writes the empty text;
// the empty code reads back as it.
std::string BandeiraCartaoToCode(TpcnBandeiraCartao value);
TpcnBandeiraCartao CodeToBandeiraCartao(const std::string& code, bool& ok);
std::string IndicadorProcessoToCode(TpcnIndicadorProcesso value);
TpcnIndicadorProcesso CodeToIndicadorProcesso(const std::string& code, bool& ok);
// Text printed for the process origin on the auxiliary document.
std::string IndicadorProcessoToDescription(TpcnIndicadorProcesso value);
std::string TpAtoToCode(TtpAto value);
TtpAto CodeToTpAto(const std::string& code, bool& ok);

}  // namespace nfe

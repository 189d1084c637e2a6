#pragma once
// Coded fields of the document's own groups: identification, parties, items,
// transport, payment and additional information.
#include <cstdint>
#include <string>

#include "model/conversions.h"

namespace nfe {

// --- identification (ide) ---------------------------------------------------

enum class TpcnIndicadorPagamento : uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
enum class TpcnTipoNFe : uint8_t { tnEntrada, tnSaida };
enum class TpcnDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };
enum class TpcnTipoImpressao : uint8_t { tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };
enum class TpcnTipoEmissao : uint8_t {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum class TpcnTipoAmbiente : uint8_t { taProducao, taHomologacao };
enum class TpcnFinalidadeNFe : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum class TpcnConsumidorFinal : uint8_t { cfNao, cfConsumidorFinal };
enum class TpcnPresencaComprador : uint8_t {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio, pcPresencialForaEstabelecimento, pcOutros
};
enum class TindIntermed : uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
enum class TpcnProcessoEmissao : uint8_t {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum class TpcnECFModRef : uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };

// --- issuer and recipient ---------------------------------------------------

// Declared in another order than its table: a field never set is crtSimplesNacional
// by declaration, but the model starts with crtRegimeNormal.
enum class TpcnCRT : uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum class TpcnindIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };

// --- items -------------------------------------------------------------------

// Declared in another order than its table: a field never set adds to the total.
enum class TpcnIndicadorTotal : uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
enum class TpcnIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
enum class TpcnTipoViaTransp : uint8_t {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria,
  tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum class TpcnTipoIntermedio : uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
enum class TpcnTipoOperacao : uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum class TpcnCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum class TpcnTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
enum class TindImport : uint8_t { iiNacional, iiImportado };

// --- transport, payment, additional information -----------------------------

enum class TpcnModalidadeFrete : uint8_t {
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario, mfSemFrete
};
enum class TpcnFormaPagamento : uint8_t {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro
};
enum class TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// A field may also hold NaoInformado<TpcnBandeiraCartao> (255): tBand not informed.
enum class TpcnBandeiraCartao : uint8_t {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard,
  bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard,
  bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo,
  bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros
};
enum class TpcnIndicadorProcesso : uint8_t { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros };
enum class TtpAto : uint8_t { taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica };

// --- conversions ---------------------------------------------------------------

std::string IndicadorPagamentoToCode(TpcnIndicadorPagamento value);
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
TpcnCRT CodeToCRT(const std::string& code, bool& ok);
std::string IndIEDestToCode(TpcnindIEDest value);
TpcnindIEDest CodeToIndIEDest(const std::string& code, bool& ok);

std::string IndicadorTotalToCode(TpcnIndicadorTotal value);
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

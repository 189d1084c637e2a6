#pragma once
// Coded fields of the item taxes: origin, ICMS CST and CSOSN with their
// groups, bases of calculation, exemption reasons, IPI/PIS/COFINS CSTs, ISSQN.
#include <cstdint>
#include <string>

#include "model/conversions.h"

namespace nfe {

// --- ICMS --------------------------------------------------------------------

enum class TpcnOrigemMercadoria : uint8_t {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo, oeVazio
};

// cstPart10/cstPart90 (ICMSPart), cstRep41/cstRep60 (ICMSST) and
// cstICMSOutraUF write a plain CST but stand for another group; cstICMSSN
// stands for the simplified-regime groups, cstVazio for an absent CST.
enum class TpcnCSTIcms : uint8_t {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
  cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02, cst15, cst53, cst61
};

enum class TpcnCSOSNIcms : uint8_t {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400, csosn500, csosn900
};

enum class TpcnDeterminacaoBaseIcms : uint8_t {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};

// A field may also hold NaoInformado<TpcnDeterminacaoBaseIcmsST> (255).
enum class TpcnDeterminacaoBaseIcmsST : uint8_t {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};

// A field may also hold NaoInformado<TpcnMotivoDesoneracaoICMS> (255).
enum class TpcnMotivoDesoneracaoICMS : uint8_t {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
  mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
  mdiOlimpiadaRio2016, mdiSolicitadoFisco
};

// --- IPI, PIS, COFINS ----------------------------------------------------------

enum class TpcnCstIpi : uint8_t {
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};

enum class TpcnCstPis : uint8_t {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};

enum class TpcnCstCofins : uint8_t {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};

enum class TIndSomaPISST : uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };

// --- ISSQN ---------------------------------------------------------------------

enum class TpcnISSQNcSitTrib : uint8_t {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA, ISSQNcSitTribISENTA
};
enum class TpcnindISS : uint8_t {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm
};
enum class TpcnindIncentivo : uint8_t { iiSim, iiNao };
// Declared in another order than its table: a field never set is
// RTISSMicroempresaMunicipal and writes "1".
enum class TpcnRegTribISSQN : uint8_t {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// ISSQN withholding indicator of the model; never written or read as a code.
enum class TpcnindISSRet : uint8_t { iirSim, iirNao };

// --- conversions ---------------------------------------------------------------

std::string OrigemMercadoriaToCode(TpcnOrigemMercadoria value);
TpcnOrigemMercadoria CodeToOrigemMercadoria(const std::string& code, bool& ok);
// Writing gives the CST that the member's group carries ("90" for cstPart90);
// reading knows the special members only by their own tokens ("90part").
std::string CSTIcmsToCode(TpcnCSTIcms value);
TpcnCSTIcms CodeToCSTIcms(const std::string& code, bool& ok);
// Text after "N" in the layout ID of the member's ICMS group.
std::string CSTIcmsToGroupId(TpcnCSTIcms value);
std::string CSOSNIcmsToCode(TpcnCSOSNIcms value);
TpcnCSOSNIcms CodeToCSOSNIcms(const std::string& code, bool& ok);
// Text after "ICMSSN" in the group's tag.
std::string CSOSNIcmsToGroupCode(TpcnCSOSNIcms value);
// Text after "N" in the group's layout ID.
std::string CSOSNIcmsToGroupId(TpcnCSOSNIcms value);
std::string DeterminacaoBaseIcmsToCode(TpcnDeterminacaoBaseIcms value);
TpcnDeterminacaoBaseIcms CodeToDeterminacaoBaseIcms(const std::string& code, bool& ok);
std::string DeterminacaoBaseIcmsSTToCode(TpcnDeterminacaoBaseIcmsST value);
TpcnDeterminacaoBaseIcmsST CodeToDeterminacaoBaseIcmsST(const std::string& code, bool& ok);
std::string MotivoDesoneracaoICMSToCode(TpcnMotivoDesoneracaoICMS value);
TpcnMotivoDesoneracaoICMS CodeToMotivoDesoneracaoICMS(const std::string& code, bool& ok);

std::string CstIpiToCode(TpcnCstIpi value);
TpcnCstIpi CodeToCstIpi(const std::string& code, bool& ok);
std::string CstPisToCode(TpcnCstPis value);
TpcnCstPis CodeToCstPis(const std::string& code, bool& ok);
std::string CstCofinsToCode(TpcnCstCofins value);
TpcnCstCofins CodeToCstCofins(const std::string& code, bool& ok);
std::string IndSomaPISSTToCode(TIndSomaPISST value);
TIndSomaPISST CodeToIndSomaPISST(const std::string& code, bool& ok);
std::string IndSomaCOFINSSTToCode(TIndSomaCOFINSST value);
TIndSomaCOFINSST CodeToIndSomaCOFINSST(const std::string& code, bool& ok);

std::string ISSQNcSitTribToCode(TpcnISSQNcSitTrib value);
TpcnISSQNcSitTrib CodeToISSQNcSitTrib(const std::string& code, bool& ok);
std::string IndISSToCode(TpcnindISS value);
TpcnindISS CodeToIndISS(const std::string& code, bool& ok);
std::string IndIncentivoToCode(TpcnindIncentivo value);
TpcnindIncentivo CodeToIndIncentivo(const std::string& code, bool& ok);
std::string RegTribISSQNToCode(TpcnRegTribISSQN value);
TpcnRegTribISSQN CodeToRegTribISSQN(const std::string& code, bool& ok);

}  // namespace nfe

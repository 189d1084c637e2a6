/*
 * Declares an enum for each coded tax field and a constexpr table pairing its members with the
 * text codes. Enumerator order fixes only the stored uint8_t value, and the written code comes
 * from the table, so the two orders can differ: ipi49 is the second enumerator, and the
 * exemption-reason codes jump from 12 to 16. The ICMS CST has one table for writing and another
 * for reading, plus a table of group suffixes; the CSOSN has tables of group codes and group
 * suffixes. Each function declared at the end wraps a single lookup in one of these tables.
 */
#pragma once
// Coded fields of the item taxes: origin, ICMS CST and CSOSN with their
// groups, bases of calculation, exemption reasons, IPI/PIS/COFINS CSTs, ISSQN.
#include <cstdint>
#include <string>

#include "model/conversions.h"

namespace nfe {

// --- ICMS --------------------------------------------------------------------

enum class TpcnOrigemMercadoria : uint8_t {
  // The first ten members write their position as a digit (oeNacional 0, oeReservadoParaUsoFuturo
  // 9). oeVazio, the last, writes the empty code, so a value-initialised field is oeNacional, not
  // oeVazio.
  oeNacional,
  oeEstrangeiraImportacaoDireta,
  oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40,
  oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40,
  oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar,
  oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo,
  oeVazio
};

// cstPart10/cstPart90 (ICMSPart), cstRep41/cstRep60 (ICMSST) and
// cstICMSOutraUF write a plain CST but stand for another group; cstICMSSN
// stands for the simplified-regime groups, cstVazio for an absent CST.
enum class TpcnCSTIcms : uint8_t {
  // A value-initialised field is cst00, not cstVazio. cstVazio sits at position 17, and listing it
  // first in the tables does not change its stored value.
  cst00,
  cst10,
  cst20,
  cst30,
  cst40,
  cst41,
  cst45,
  cst50,
  cst51,
  cst60,
  cst70,
  cst80,
  cst81,
  cst90,
  cstPart10,
  cstPart90,
  cstRep41,
  cstVazio,
  cstICMSOutraUF,
  cstICMSSN,
  cstRep60,
  // These four come after the special members, so inserting a member earlier in the list would
  // shift their stored values.
  cst02,
  cst15,
  cst53,
  cst61
};

enum class TpcnCSOSNIcms : uint8_t {
  // csosnVazio is value 0, so a value-initialised CSOSN writes the empty code.
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900
};

enum class TpcnDeterminacaoBaseIcms : uint8_t {
  // The first four members write their position as a digit; dbiNenhum, the last, writes the empty
  // code.
  dbiMargemValorAgregado,
  dbiPauta,
  dbiPrecoTabelado,
  dbiValorOperacao,
  dbiNenhum
};

// A field may also hold NaoInformado<TpcnDeterminacaoBaseIcmsST> (255).
enum class TpcnDeterminacaoBaseIcmsST : uint8_t {
  // Positions 0 to 6 write the same digit. The only entry with the empty code is the not-informed
  // value.
  dbisPrecoTabelado,
  dbisListaNegativa,
  dbisListaPositiva,
  dbisListaNeutra,
  dbisMargemValorAgregado,
  dbisPauta,
  dbisValordaOperacao
};

// A field may also hold NaoInformado<TpcnMotivoDesoneracaoICMS> (255).
enum class TpcnMotivoDesoneracaoICMS : uint8_t {
  // Codes are position plus one up to mdiOrgaoFomento (position 11, "12"). mdiOlimpiadaRio2016 at
  // position 12 writes "16" and mdiSolicitadoFisco at 13 writes "90", so no arithmetic on the
  // enumerator gives the code.
  mdiTaxi,
  mdiDeficienteFisico,
  mdiProdutorAgropecuario,
  mdiFrotistaLocadora,
  mdiDiplomaticoConsular,
  mdiAmazoniaLivreComercio,
  mdiSuframa,
  mdiVendaOrgaosPublicos,
  mdiOutros,
  mdiDeficienteCondutor,
  mdiDeficienteNaoCondutor,
  mdiOrgaoFomento,
  mdiOlimpiadaRio2016,
  mdiSolicitadoFisco
};

// --- IPI, PIS, COFINS ----------------------------------------------------------

enum class TpcnCstIpi : uint8_t {
  // The members are not in code order: ipi49, ipi50 and ipi99 come right after ipi00, so ipi01 has
  // the stored value 4.
  ipi00,
  ipi49,
  ipi50,
  ipi99,
  ipi01,
  ipi02,
  ipi03,
  ipi04,
  ipi05,
  ipi51,
  ipi52,
  ipi53,
  ipi54,
  ipi55
};

enum class TpcnCstPis : uint8_t {
  // Each member writes its own two-digit code, there is no empty member, and a value-initialised
  // field is pis01.
  pis01,
  pis02,
  pis03,
  pis04,
  pis05,
  pis06,
  pis07,
  pis08,
  pis09,
  pis49,
  pis50,
  pis51,
  pis52,
  pis53,
  pis54,
  pis55,
  pis56,
  pis60,
  pis61,
  pis62,
  pis63,
  pis64,
  pis65,
  pis66,
  pis67,
  pis70,
  pis71,
  pis72,
  pis73,
  pis74,
  pis75,
  pis98,
  pis99
};

enum class TpcnCstCofins : uint8_t {
  // Matches TpcnCstPis code for code and in the same order, but as a separate type it has its own
  // table and functions.
  cof01,
  cof02,
  cof03,
  cof04,
  cof05,
  cof06,
  cof07,
  cof08,
  cof09,
  cof49,
  cof50,
  cof51,
  cof52,
  cof53,
  cof54,
  cof55,
  cof56,
  cof60,
  cof61,
  cof62,
  cof63,
  cof64,
  cof65,
  cof66,
  cof67,
  cof70,
  cof71,
  cof72,
  cof73,
  cof74,
  cof75,
  cof98,
  cof99
};

// Member 0 of each writes the empty code; "0" belongs to the not-compose member, not to the empty
// one.
enum class TIndSomaPISST : uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };

// --- ISSQN ---------------------------------------------------------------------

enum class TpcnISSQNcSitTrib : uint8_t {
  // Value 0 writes the empty code; every other member writes a single letter.
  ISSQNcSitTribVazio,
  ISSQNcSitTribNORMAL,
  ISSQNcSitTribRETIDA,
  ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum class TpcnindISS : uint8_t {
  // Codes are position plus one, "1" to "7", so a value-initialised field writes "1".
  iiExigivel,
  iiNaoIncidencia,
  iiIsencao,
  iiExportacao,
  iiImunidade,
  iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
// iiSim writes "1" and iiNao "2", so no member writes the empty code.
enum class TpcnindIncentivo : uint8_t { iiSim, iiNao };
// Declared in another order than its table: a field never set is
// RTISSMicroempresaMunicipal and writes "1".
enum class TpcnRegTribISSQN : uint8_t {
  RTISSMicroempresaMunicipal,
  RTISSEstimativa,
  RTISSSociedadeProfissionais,
  RTISSCooperativa,
  RTISSMEI,
  RTISSMEEPP,
  RTISSNenhum
};
// ISSQN withholding indicator of the model; never written or read as a code.
enum class TpcnindISSRet : uint8_t { iirSim, iirNao };

// --- tables (entry order matters: see conversions.h) ----------------------------

inline constexpr CodeEntry<TpcnOrigemMercadoria> OrigemMercadoriaTable[] = {
    {TpcnOrigemMercadoria::oeNacional, "0"},
    {TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta, "1"},
    {TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil, "2"},
    {TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior40, "3"},
    {TpcnOrigemMercadoria::oeNacionalProcessosBasicos, "4"},
    {TpcnOrigemMercadoria::oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {TpcnOrigemMercadoria::oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70, "8"},
    {TpcnOrigemMercadoria::oeReservadoParaUsoFuturo, "9"},
    {TpcnOrigemMercadoria::oeVazio, ""},
};

// Writing table: each special member writes the CST its group carries.
inline constexpr CodeEntry<TpcnCSTIcms> CSTIcmsTable[] = {
    {TpcnCSTIcms::cstVazio, ""},    {TpcnCSTIcms::cst00, "00"},
    {TpcnCSTIcms::cst10, "10"},     {TpcnCSTIcms::cst20, "20"},
    {TpcnCSTIcms::cst30, "30"},     {TpcnCSTIcms::cst40, "40"},
    {TpcnCSTIcms::cst41, "41"},     {TpcnCSTIcms::cst45, "45"},
    {TpcnCSTIcms::cst50, "50"},     {TpcnCSTIcms::cst51, "51"},
    {TpcnCSTIcms::cst60, "60"},     {TpcnCSTIcms::cst70, "70"},
    {TpcnCSTIcms::cst80, "80"},     {TpcnCSTIcms::cst81, "81"},
    {TpcnCSTIcms::cst90, "90"},     {TpcnCSTIcms::cstICMSOutraUF, "90"},
    {TpcnCSTIcms::cstICMSSN, "SN"}, {TpcnCSTIcms::cstPart10, "10"},
    {TpcnCSTIcms::cstPart90, "90"}, {TpcnCSTIcms::cstRep41, "41"},
    {TpcnCSTIcms::cstRep60, "60"},  {TpcnCSTIcms::cst02, "02"},
    {TpcnCSTIcms::cst15, "15"},     {TpcnCSTIcms::cst53, "53"},
    {TpcnCSTIcms::cst61, "61"},
};

// Reading table: the special members are read only from their own tokens,
// so "10", "41", "60" and "90" always read as the plain members.
inline constexpr CodeEntry<TpcnCSTIcms> CSTIcmsReadTable[] = {
    {TpcnCSTIcms::cstVazio, ""},        {TpcnCSTIcms::cst00, "00"},
    {TpcnCSTIcms::cst10, "10"},         {TpcnCSTIcms::cst20, "20"},
    {TpcnCSTIcms::cst30, "30"},         {TpcnCSTIcms::cst40, "40"},
    {TpcnCSTIcms::cst41, "41"},         {TpcnCSTIcms::cst45, "45"},
    {TpcnCSTIcms::cst50, "50"},         {TpcnCSTIcms::cst51, "51"},
    {TpcnCSTIcms::cst60, "60"},         {TpcnCSTIcms::cst70, "70"},
    {TpcnCSTIcms::cst80, "80"},         {TpcnCSTIcms::cst81, "81"},
    {TpcnCSTIcms::cst90, "90"},         {TpcnCSTIcms::cstICMSOutraUF, "91"},
    {TpcnCSTIcms::cstICMSSN, "SN"},     {TpcnCSTIcms::cstPart10, "10part"},
    {TpcnCSTIcms::cstPart90, "90part"}, {TpcnCSTIcms::cstRep41, "41rep"},
    {TpcnCSTIcms::cstRep60, "60rep"},   {TpcnCSTIcms::cst02, "02"},
    {TpcnCSTIcms::cst15, "15"},         {TpcnCSTIcms::cst53, "53"},
    {TpcnCSTIcms::cst61, "61"},
};

// Layout ID suffix of the group; cstVazio, cst45, cstICMSOutraUF and cstICMSSN have none.
inline constexpr CodeEntry<TpcnCSTIcms> CSTIcmsGroupIdTable[] = {
    {TpcnCSTIcms::cst00, "02"},      {TpcnCSTIcms::cst10, "03"},
    {TpcnCSTIcms::cst20, "04"},      {TpcnCSTIcms::cst30, "05"},
    {TpcnCSTIcms::cst40, "06"},      {TpcnCSTIcms::cst41, "06"},
    {TpcnCSTIcms::cst50, "06"},      {TpcnCSTIcms::cst51, "07"},
    {TpcnCSTIcms::cst60, "08"},      {TpcnCSTIcms::cst70, "09"},
    {TpcnCSTIcms::cst80, "10"},      {TpcnCSTIcms::cst81, "11"},
    {TpcnCSTIcms::cst90, "12"},      {TpcnCSTIcms::cstPart10, "10a"},
    {TpcnCSTIcms::cstPart90, "10a"}, {TpcnCSTIcms::cstRep41, "10b"},
    {TpcnCSTIcms::cstRep60, "10b"},  {TpcnCSTIcms::cst02, "13"},
    {TpcnCSTIcms::cst15, "14"},      {TpcnCSTIcms::cst53, "15"},
    {TpcnCSTIcms::cst61, "16"},
};

// The same table serves both writing and reading. Each code appears once, so a read code maps to
// exactly one member.
inline constexpr CodeEntry<TpcnCSOSNIcms> CSOSNIcmsTable[] = {
    {TpcnCSOSNIcms::csosnVazio, ""},  {TpcnCSOSNIcms::csosn101, "101"},
    {TpcnCSOSNIcms::csosn102, "102"}, {TpcnCSOSNIcms::csosn103, "103"},
    {TpcnCSOSNIcms::csosn201, "201"}, {TpcnCSOSNIcms::csosn202, "202"},
    {TpcnCSOSNIcms::csosn203, "203"}, {TpcnCSOSNIcms::csosn300, "300"},
    {TpcnCSOSNIcms::csosn400, "400"}, {TpcnCSOSNIcms::csosn500, "500"},
    {TpcnCSOSNIcms::csosn900, "900"},
};

// No function here reads with this table. Entry order differs from the enum's, grouping members by
// the code they share.
inline constexpr CodeEntry<TpcnCSOSNIcms> CSOSNIcmsGroupCodeTable[] = {
    {TpcnCSOSNIcms::csosn101, "101"}, {TpcnCSOSNIcms::csosn102, "102"},
    {TpcnCSOSNIcms::csosn103, "102"}, {TpcnCSOSNIcms::csosn300, "102"},
    {TpcnCSOSNIcms::csosn400, "102"}, {TpcnCSOSNIcms::csosn201, "201"},
    {TpcnCSOSNIcms::csosn202, "202"}, {TpcnCSOSNIcms::csosn203, "202"},
    {TpcnCSOSNIcms::csosn500, "500"}, {TpcnCSOSNIcms::csosn900, "900"},
};

// Groups the members exactly as the table above, entry for entry, with the layout suffix in place
// of the tag code.
inline constexpr CodeEntry<TpcnCSOSNIcms> CSOSNIcmsGroupIdTable[] = {
    {TpcnCSOSNIcms::csosn101, "10c"}, {TpcnCSOSNIcms::csosn102, "10d"},
    {TpcnCSOSNIcms::csosn103, "10d"}, {TpcnCSOSNIcms::csosn300, "10d"},
    {TpcnCSOSNIcms::csosn400, "10d"}, {TpcnCSOSNIcms::csosn201, "10e"},
    {TpcnCSOSNIcms::csosn202, "10f"}, {TpcnCSOSNIcms::csosn203, "10f"},
    {TpcnCSOSNIcms::csosn500, "10g"}, {TpcnCSOSNIcms::csosn900, "10h"},
};

// Used in both directions; dbiNenhum pairs with the empty code.
inline constexpr CodeEntry<TpcnDeterminacaoBaseIcms> DeterminacaoBaseIcmsTable[] = {
    {TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado, "0"},
    {TpcnDeterminacaoBaseIcms::dbiPauta, "1"},
    {TpcnDeterminacaoBaseIcms::dbiPrecoTabelado, "2"},
    {TpcnDeterminacaoBaseIcms::dbiValorOperacao, "3"},
    {TpcnDeterminacaoBaseIcms::dbiNenhum, ""},
};

// Ends with the not-informed value 255 and the empty code.
inline constexpr CodeEntry<TpcnDeterminacaoBaseIcmsST> DeterminacaoBaseIcmsSTTable[] = {
    {TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado, "0"},
    {TpcnDeterminacaoBaseIcmsST::dbisListaNegativa, "1"},
    {TpcnDeterminacaoBaseIcmsST::dbisListaPositiva, "2"},
    {TpcnDeterminacaoBaseIcmsST::dbisListaNeutra, "3"},
    {TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado, "4"},
    {TpcnDeterminacaoBaseIcmsST::dbisPauta, "5"},
    {TpcnDeterminacaoBaseIcmsST::dbisValordaOperacao, "6"},
    {NaoInformado<TpcnDeterminacaoBaseIcmsST>, ""},
};

// Ends with the not-informed value 255 and the empty code.
inline constexpr CodeEntry<TpcnMotivoDesoneracaoICMS> MotivoDesoneracaoICMSTable[] = {
    {TpcnMotivoDesoneracaoICMS::mdiTaxi, "1"},
    {TpcnMotivoDesoneracaoICMS::mdiDeficienteFisico, "2"},
    {TpcnMotivoDesoneracaoICMS::mdiProdutorAgropecuario, "3"},
    {TpcnMotivoDesoneracaoICMS::mdiFrotistaLocadora, "4"},
    {TpcnMotivoDesoneracaoICMS::mdiDiplomaticoConsular, "5"},
    {TpcnMotivoDesoneracaoICMS::mdiAmazoniaLivreComercio, "6"},
    {TpcnMotivoDesoneracaoICMS::mdiSuframa, "7"},
    {TpcnMotivoDesoneracaoICMS::mdiVendaOrgaosPublicos, "8"},
    {TpcnMotivoDesoneracaoICMS::mdiOutros, "9"},
    {TpcnMotivoDesoneracaoICMS::mdiDeficienteCondutor, "10"},
    {TpcnMotivoDesoneracaoICMS::mdiDeficienteNaoCondutor, "11"},
    {TpcnMotivoDesoneracaoICMS::mdiOrgaoFomento, "12"},
    {TpcnMotivoDesoneracaoICMS::mdiOlimpiadaRio2016, "16"},
    {TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco, "90"},
    {NaoInformado<TpcnMotivoDesoneracaoICMS>, ""},
};

// Entries follow the enum's declaration order, not numeric code order.
inline constexpr CodeEntry<TpcnCstIpi> CstIpiTable[] = {
    {TpcnCstIpi::ipi00, "00"}, {TpcnCstIpi::ipi49, "49"}, {TpcnCstIpi::ipi50, "50"},
    {TpcnCstIpi::ipi99, "99"}, {TpcnCstIpi::ipi01, "01"}, {TpcnCstIpi::ipi02, "02"},
    {TpcnCstIpi::ipi03, "03"}, {TpcnCstIpi::ipi04, "04"}, {TpcnCstIpi::ipi05, "05"},
    {TpcnCstIpi::ipi51, "51"}, {TpcnCstIpi::ipi52, "52"}, {TpcnCstIpi::ipi53, "53"},
    {TpcnCstIpi::ipi54, "54"}, {TpcnCstIpi::ipi55, "55"},
};

// Each of the 33 members has one entry with a distinct code.
inline constexpr CodeEntry<TpcnCstPis> CstPisTable[] = {
    {TpcnCstPis::pis01, "01"}, {TpcnCstPis::pis02, "02"}, {TpcnCstPis::pis03, "03"},
    {TpcnCstPis::pis04, "04"}, {TpcnCstPis::pis05, "05"}, {TpcnCstPis::pis06, "06"},
    {TpcnCstPis::pis07, "07"}, {TpcnCstPis::pis08, "08"}, {TpcnCstPis::pis09, "09"},
    {TpcnCstPis::pis49, "49"}, {TpcnCstPis::pis50, "50"}, {TpcnCstPis::pis51, "51"},
    {TpcnCstPis::pis52, "52"}, {TpcnCstPis::pis53, "53"}, {TpcnCstPis::pis54, "54"},
    {TpcnCstPis::pis55, "55"}, {TpcnCstPis::pis56, "56"}, {TpcnCstPis::pis60, "60"},
    {TpcnCstPis::pis61, "61"}, {TpcnCstPis::pis62, "62"}, {TpcnCstPis::pis63, "63"},
    {TpcnCstPis::pis64, "64"}, {TpcnCstPis::pis65, "65"}, {TpcnCstPis::pis66, "66"},
    {TpcnCstPis::pis67, "67"}, {TpcnCstPis::pis70, "70"}, {TpcnCstPis::pis71, "71"},
    {TpcnCstPis::pis72, "72"}, {TpcnCstPis::pis73, "73"}, {TpcnCstPis::pis74, "74"},
    {TpcnCstPis::pis75, "75"}, {TpcnCstPis::pis98, "98"}, {TpcnCstPis::pis99, "99"},
};

inline constexpr CodeEntry<TpcnCstCofins> CstCofinsTable[] = {
    {TpcnCstCofins::cof01, "01"}, {TpcnCstCofins::cof02, "02"}, {TpcnCstCofins::cof03, "03"},
    {TpcnCstCofins::cof04, "04"}, {TpcnCstCofins::cof05, "05"}, {TpcnCstCofins::cof06, "06"},
    {TpcnCstCofins::cof07, "07"}, {TpcnCstCofins::cof08, "08"}, {TpcnCstCofins::cof09, "09"},
    {TpcnCstCofins::cof49, "49"}, {TpcnCstCofins::cof50, "50"}, {TpcnCstCofins::cof51, "51"},
    {TpcnCstCofins::cof52, "52"}, {TpcnCstCofins::cof53, "53"}, {TpcnCstCofins::cof54, "54"},
    {TpcnCstCofins::cof55, "55"}, {TpcnCstCofins::cof56, "56"}, {TpcnCstCofins::cof60, "60"},
    {TpcnCstCofins::cof61, "61"}, {TpcnCstCofins::cof62, "62"}, {TpcnCstCofins::cof63, "63"},
    {TpcnCstCofins::cof64, "64"}, {TpcnCstCofins::cof65, "65"}, {TpcnCstCofins::cof66, "66"},
    {TpcnCstCofins::cof67, "67"}, {TpcnCstCofins::cof70, "70"}, {TpcnCstCofins::cof71, "71"},
    {TpcnCstCofins::cof72, "72"}, {TpcnCstCofins::cof73, "73"}, {TpcnCstCofins::cof74, "74"},
    {TpcnCstCofins::cof75, "75"}, {TpcnCstCofins::cof98, "98"}, {TpcnCstCofins::cof99, "99"},
};

// The empty code pairs with ispNenhum, and "0" and "1" with the two indicator members.
inline constexpr CodeEntry<TIndSomaPISST> IndSomaPISSTTable[] = {
    {TIndSomaPISST::ispNenhum, ""},
    {TIndSomaPISST::ispPISSTNaoCompoe, "0"},
    {TIndSomaPISST::ispPISSTCompoe, "1"},
};

inline constexpr CodeEntry<TIndSomaCOFINSST> IndSomaCOFINSSTTable[] = {
    {TIndSomaCOFINSST::iscNenhum, ""},
    {TIndSomaCOFINSST::iscCOFINSSTNaoCompoe, "0"},
    {TIndSomaCOFINSST::iscCOFINSSTCompoe, "1"},
};

// The empty code pairs with value 0, and the four situations each have one letter.
inline constexpr CodeEntry<TpcnISSQNcSitTrib> ISSQNcSitTribTable[] = {
    {TpcnISSQNcSitTrib::ISSQNcSitTribVazio, ""},
    {TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL, "N"},
    {TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA, "R"},
    {TpcnISSQNcSitTrib::ISSQNcSitTribSUBSTITUTA, "S"},
    {TpcnISSQNcSitTrib::ISSQNcSitTribISENTA, "I"},
};

// Used both for writing and for reading; each code appears once.
inline constexpr CodeEntry<TpcnindISS> IndISSTable[] = {
    {TpcnindISS::iiExigivel, "1"},
    {TpcnindISS::iiNaoIncidencia, "2"},
    {TpcnindISS::iiIsencao, "3"},
    {TpcnindISS::iiExportacao, "4"},
    {TpcnindISS::iiImunidade, "5"},
    {TpcnindISS::iiExigSuspDecisaoJudicial, "6"},
    {TpcnindISS::iiExigSuspProcessoAdm, "7"},
};

inline constexpr CodeEntry<TpcnindIncentivo> IndIncentivoTable[] = {
    {TpcnindIncentivo::iiSim, "1"},
    {TpcnindIncentivo::iiNao, "2"},
};

// An unlisted code reads as RTISSNenhum, the first entry.
inline constexpr CodeEntry<TpcnRegTribISSQN> RegTribISSQNTable[] = {
    {TpcnRegTribISSQN::RTISSNenhum, "0"},      {TpcnRegTribISSQN::RTISSMicroempresaMunicipal, "1"},
    {TpcnRegTribISSQN::RTISSEstimativa, "2"},  {TpcnRegTribISSQN::RTISSSociedadeProfissionais, "3"},
    {TpcnRegTribISSQN::RTISSCooperativa, "4"}, {TpcnRegTribISSQN::RTISSMEI, "5"},
    {TpcnRegTribISSQN::RTISSMEEPP, "6"},
};

// --- conversions ---------------------------------------------------------------

std::string OrigemMercadoriaToCode(TpcnOrigemMercadoria value);
// Reading and writing share OrigemMercadoriaTable, so "" reads as oeVazio.
TpcnOrigemMercadoria CodeToOrigemMercadoria(const std::string& code, bool& ok);
// Writing gives the CST that the member's group carries ("90" for cstPart90);
// reading knows the special members only by their own tokens ("90part").
std::string CSTIcmsToCode(TpcnCSTIcms value);
// Every token in CSTIcmsReadTable is distinct, so each read code maps to one member.
TpcnCSTIcms CodeToCSTIcms(const std::string& code, bool& ok);
// Text after "N" in the layout ID of the member's ICMS group.
std::string CSTIcmsToGroupId(TpcnCSTIcms value);
// Both directions use CSOSNIcmsTable.
std::string CSOSNIcmsToCode(TpcnCSOSNIcms value);
TpcnCSOSNIcms CodeToCSOSNIcms(const std::string& code, bool& ok);
// Text after "ICMSSN" in the group's tag.
std::string CSOSNIcmsToGroupCode(TpcnCSOSNIcms value);
// Text after "N" in the group's layout ID.
std::string CSOSNIcmsToGroupId(TpcnCSOSNIcms value);
std::string DeterminacaoBaseIcmsToCode(TpcnDeterminacaoBaseIcms value);
TpcnDeterminacaoBaseIcms CodeToDeterminacaoBaseIcms(const std::string& code, bool& ok);
std::string DeterminacaoBaseIcmsSTToCode(TpcnDeterminacaoBaseIcmsST value);
// Only the not-informed value pairs with the empty code here, so no enumerator writes "".
TpcnDeterminacaoBaseIcmsST CodeToDeterminacaoBaseIcmsST(const std::string& code, bool& ok);
std::string MotivoDesoneracaoICMSToCode(TpcnMotivoDesoneracaoICMS value);
TpcnMotivoDesoneracaoICMS CodeToMotivoDesoneracaoICMS(const std::string& code, bool& ok);

// The IPI, PIS and COFINS conversions below each use one table in both directions.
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
// "N", "R", "S" and "I" map to the four situations, and "" maps to ISSQNcSitTribVazio.
TpcnISSQNcSitTrib CodeToISSQNcSitTrib(const std::string& code, bool& ok);
std::string IndISSToCode(TpcnindISS value);
TpcnindISS CodeToIndISS(const std::string& code, bool& ok);
std::string IndIncentivoToCode(TpcnindIncentivo value);
TpcnindIncentivo CodeToIndIncentivo(const std::string& code, bool& ok);
// Writing and reading share RegTribISSQNTable, so "0" reads as RTISSNenhum, the last enumerator,
// not the first.
std::string RegTribISSQNToCode(TpcnRegTribISSQN value);
TpcnRegTribISSQN CodeToRegTribISSQN(const std::string& code, bool& ok);

}  // namespace nfe

// The item's fuel group (comb) with CIDE, pump meter readings, biodiesel
// share and origins; the fuel ICMS groups of the oldest layouts.
#include <string>

#include "formats/nfe_writer.h"
#include "model/document_codes.h"
#include "model/fiscal_text.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

constexpr int kProdutoGLP = 210203001;  // liquefied petroleum gas
// Limit on origComb entries. Going over it does not stop any entry from being written; it adds one
// alert afterwards.
constexpr int kMaximoOrigComb = 30;

// A gas blend share: exactly 100 goes with two decimals, any other value
// (zero included) with four.
void PercentualGLP(TGerador& g, std::string_view id, std::string_view tag, Currency valor,
                   std::string_view descricao) {
  // Only the value 100 is written as a required element (occurrence 1). Every other share goes
  // with occurrence 0.
  if (valor == 100)
    g.wCampo(T::tcDe2, id, tag, 1, 7, 0, valor, descricao);
  else
    g.wCampo(T::tcDe4, id, tag, 1, 7, 1, valor, descricao);
}

}  // namespace

void TNFeW::EscreverComb(int i) {
  const TComb& comb = NFe.Det[i].Prod.comb;
  const double versao = NFe.infNFe.Versao();
  // Without a positive ANP product code, the item gets no comb group at all.
  if (comb.cProdANP <= 0) return;

  Gerador.wGrupo("comb", "L01");
  Gerador.wCampo(T::tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
  // Before 4.00, only pMixGN follows the code. From 4.00 the ANP description follows instead, and
  // the three gas shares and vPart are written only for product kProdutoGLP.
  if (versao < 4.0) {
    Gerador.wCampo(T::tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
  } else {
    Gerador.wCampo(T::tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP,
                   "Descrição do produto conforme ANP");
    if (comb.cProdANP == kProdutoGLP) {
      PercentualGLP(Gerador, "LA03a", "pGLP", comb.pGLP,
                    "Percentual do GLP derivado do petróleo no produto GLP");
      PercentualGLP(Gerador, "LA03b", "pGNn", comb.pGNn,
                    "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      PercentualGLP(Gerador, "LA03c", "pGNi", comb.pGNi,
                    "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      Gerador.wCampo(T::tcDe2, "LA03d", "vPart", 1, 15, 1, comb.vPart, "Valor de partida");
    }
  }
  // CODIF is skipped when it is blank or only spaces. qTemp is skipped when it is zero.
  if (!Trim(comb.CODIF).empty())
    Gerador.wCampo(T::tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF,
                   "Código de autorização / registro do CODIF");
  if (comb.qTemp != 0)
    Gerador.wCampo(T::tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                   "Quantidade de combustível faturada à temperatura ambiente.");

  // Layouts before 2.0 write CIDE and the three ICMS groups only if one of the eight ICMS values
  // is positive. The group then closes here, without UFCons, meter readings, pBio or origins.
  if (versao < 2.0) {
    if (comb.ICMS.vBCICMS > 0 || comb.ICMS.vICMS > 0 || comb.ICMS.vBCICMSST > 0 ||
        comb.ICMS.vICMSST > 0 || comb.ICMSInter.vBCICMSSTDest > 0 ||
        comb.ICMSInter.vICMSSTDest > 0 || comb.ICMSCons.vBCICMSSTCons > 0 ||
        comb.ICMSCons.vICMSSTCons > 0) {
      EscreverCIDE(i);
      EscreverICMSComb(i);
      EscreverICMSInter(i);
      EscreverICMSCons(i);
    }
    Gerador.wGrupo("/comb");
    return;
  }

  // From 2.0, UFCons is always written. An invalid state code is still written and only raises an
  // alert.
  Gerador.wCampo(T::tcStr, "L120", "UFCons", 2, 2, 1, comb.UFcons, "Sigla da UF de consumo");
  if (!SiglaUFValida(comb.UFcons))
    Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido");
  EscreverCIDE(i);
  // Meter readings are written only when a nozzle number is set.
  if (comb.encerrante.nBico > 0) EscreverEncerrante(i);
  // Sized like the other percentages of the group: 3 integer digits, so
  // that shares such as 14% or 100% are not reported as too long.
  Gerador.wCampo(T::tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio,
                 "Percentual do índice de mistura do Biodiesel");
  if (!comb.origComb.Empty()) EscreverOrigComb(i);
  Gerador.wGrupo("/comb");
}

// Writes the CIDE group only when one of its three values is positive; otherwise it writes
// nothing, in either layout branch.
void TNFeW::EscreverCIDE(int i) {
  const TCIDE& cide = NFe.Det[i].Prod.comb.CIDE;
  if (!(cide.qBCProd > 0 || cide.vAliqProd > 0 || cide.vCIDE > 0)) return;
  Gerador.wGrupo("CIDE", "L105");
  Gerador.wCampo(T::tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  Gerador.wCampo(T::tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd,
                 "Valor da alíquota (em reais)");
  Gerador.wCampo(T::tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
  Gerador.wGrupo("/CIDE");
}

void TNFeW::EscreverEncerrante(int i) {
  const Tencerrante& enc = NFe.Det[i].Prod.comb.encerrante;
  // The pump number is optional (occurrence 0). Nozzle, tank and both meter readings are required,
  // and the readings use three decimals.
  Gerador.wGrupo("encerrante", "LA11");
  Gerador.wCampo(T::tcInt, "LA12", "nBico", 1, 3, 1, enc.nBico, "Número de identificação do bico");
  Gerador.wCampo(T::tcInt, "LA13", "nBomba", 1, 3, 0, enc.nBomba,
                 "Número de identificação da bomba");
  Gerador.wCampo(T::tcInt, "LA14", "nTanque", 1, 3, 1, enc.nTanque,
                 "Número de identificação do tanque");
  Gerador.wCampo(T::tcDe3, "LA15", "vEncIni", 1, 15, 1, enc.vEncIni,
                 "Valor do Encerrante no início do abastecimento");
  Gerador.wCampo(T::tcDe3, "LA16", "vEncFin", 1, 15, 1, enc.vEncFin,
                 "Valor do Encerrante no final do abastecimento");
  Gerador.wGrupo("/encerrante");
}

void TNFeW::EscreverOrigComb(int i) {
  const TorigCombCollection& origens = NFe.Det[i].Prod.comb.origComb;
  // Each origin becomes its own origComb group, in list order, with indImport converted through
  // IndImportToCode.
  for (int j = 0; j < origens.Count(); ++j) {
    const TorigCombCollectionItem& o = origens[j];
    Gerador.wGrupo("origComb", "LA18");
    Gerador.wCampo(T::tcStr, "LA19", "indImport", 1, 1, 1, IndImportToCode(o.indImport),
                   "indicador de importação");
    Gerador.wCampo(T::tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig,
                   "Código do UF (Unidade da Federação)");
    Gerador.wCampo(T::tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig, "Percentual originário para a UF");
    Gerador.wGrupo("/origComb");
  }
  // The limit is checked after the loop, so an over-long list is written in full with a single
  // alert. For example, 31 origins give 31 groups and one alert.
  if (origens.Count() > kMaximoOrigComb)
    Gerador.wAlerta("LA18", "origComb", "Numero do item",
                    "Número de ocorrências maior que o máximo permitido - Máximo " +
                        std::to_string(kMaximoOrigComb));
}

// Has no guard of its own. It is called only from the pre-2.0 branch after the combined check has
// passed, so all four values are written even when some are zero.
void TNFeW::EscreverICMSComb(int i) {
  const TICMSComb& icms = NFe.Det[i].Prod.comb.ICMS;
  Gerador.wGrupo("ICMSComb", "L109");
  Gerador.wCampo(T::tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
  Gerador.wCampo(T::tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
  Gerador.wCampo(T::tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
  Gerador.wCampo(T::tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST,
                 "Valor do ICMS Substituição Tributaria");
  Gerador.wGrupo("/ICMSComb");
}

void TNFeW::EscreverICMSInter(int i) {
  const TICMSInter& inter = NFe.Det[i].Prod.comb.ICMSInter;
  // Left out when both destination values are zero or negative.
  if (!(inter.vBCICMSSTDest > 0 || inter.vICMSSTDest > 0)) return;
  Gerador.wGrupo("ICMSInter", "L114");
  Gerador.wCampo(T::tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest,
                 "BC do ICMS ST da UF de destino");
  Gerador.wCampo(T::tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
                 "Valor do ICMS Substituição Tributaria da UF de Destino");
  Gerador.wGrupo("/ICMSInter");
}

void TNFeW::EscreverICMSCons(int i) {
  const TICMSCons& cons = NFe.Det[i].Prod.comb.ICMSCons;
  // Written when either value is positive or UFcons is non-blank after trimming, so a state code
  // alone produces the group with zero values.
  if (!(cons.vBCICMSSTCons > 0 || cons.vICMSSTCons > 0 || !Trim(cons.UFcons).empty())) return;
  Gerador.wGrupo("ICMSCons", "L117");
  Gerador.wCampo(T::tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
                 "Valor do ICMS ST da UF de consumo");
  Gerador.wCampo(T::tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
                 "Valor do ICMS Substituição Tributaria da UF de Consumo");
  // Same state check as the 2.0 path of EscreverComb: the code is written, and an invalid one only
  // adds an alert.
  Gerador.wCampo(T::tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, "Sigla da UF de consumo");
  if (!SiglaUFValida(cons.UFcons))
    Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido");
  Gerador.wGrupo("/ICMSCons");
}

}  // namespace nfe

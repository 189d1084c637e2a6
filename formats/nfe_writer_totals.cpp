// Totals of the document: ICMS totals, service-tax totals and withheld taxes.
// The values are the model's; nothing is summed here.
#include "formats/nfe_writer.h"
#include "model/tax_codes.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

}  // namespace

// Writes total with ICMSTot always present. ISSQNtot and retTrib return early unless one of their
// trigger amounts is positive, so a plain sale gives total with ICMSTot alone. The call order
// fixes the element order inside total.
void TNFeW::EscreverTotal() {
  Gerador.wGrupo("total", "W01");
  EscreverICMSTot();
  EscreverISSQNtot();
  EscreverRetTrib();
  Gerador.wGrupo("/total");
}

// Writes every ICMS total in one fixed sequence, because the order of the wCampo calls is the
// element order. As the zero-totals test shows, fields passed with occurrence 1 are written even
// at zero, and those passed with 0 are dropped at zero. At 3.10 the vFCP, vFCPST, vFCPSTRet, mono
// and vIPIDevol amounts are left out. At 2.00 vICMSDeson, vFCPUFDest, vICMSUFDest and vICMSUFRemet
// are left out as well.
void TNFeW::EscreverICMSTot() {
  const TICMSTot& t = NFe.Total.ICMSTot;
  const bool v310 = VersaoAoMenos(3.10);
  const bool v400 = VersaoAoMenos(4.00);
  TGerador& g = Gerador;

  g.wGrupo("ICMSTot", "W02");
  g.wCampo(T::tcDe2, "W03", "vBC", 1, 15, 1, t.vBC, "Valor da BC do ICMS");
  g.wCampo(T::tcDe2, "W04", "vICMS", 1, 15, 1, t.vICMS, "Valor do ICMS");
  // vICMSDeson is required from 3.10, while vFCPUFDest, vICMSUFDest and vICMSUFRemet take
  // occurrence 0 and vanish at zero.
  if (v310) {
    g.wCampo(T::tcDe2, "W04a", "vICMSDeson", 1, 15, 1, t.vICMSDeson, "Valor do ICMS Desoneração");
    g.wCampo(T::tcDe2, "W04c", "vFCPUFDest", 1, 15, 0, t.vFCPUFDest, "Valor do ICMS");
    g.wCampo(T::tcDe2, "W04e", "vICMSUFDest", 1, 15, 0, t.vICMSUFDest, "Valor do ICMS");
    g.wCampo(T::tcDe2, "W04g", "vICMSUFRemet", 1, 15, 0, t.vICMSUFRemet, "Valor do ICMS");
  }
  // vFCP must sit after the 3.10 fields and before vBCST, so it gets its own gate here in
  // mid-sequence instead of joining the 4.00 block below.
  if (v400)
    g.wCampo(T::tcDe2, "W04h", "vFCP", 1, 15, 1, t.vFCP,
             "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  g.wCampo(T::tcDe2, "W05", "vBCST", 1, 15, 1, t.vBCST, "Valor da BC do ICMS ST");
  g.wCampo(T::tcDe2, "W06", "vST", 1, 15, 1, t.vST, "Valor TOTAL Icms substituição Tributária");
  // From 4.00 vFCPST and vFCPSTRet are required and the three mono amounts are optional, so with
  // everything at zero only the first two appear.
  if (v400) {
    g.wCampo(T::tcDe2, "W06a", "vFCPST", 1, 15, 1, t.vFCPST,
             "Valor do FCP retido por Substituição Tributária");
    g.wCampo(T::tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, t.vFCPSTRet,
             "Valor do FCP retido por Substituição Tributária");
    g.wCampo(T::tcDe2, "W06c", "vICMSMono", 1, 15, 0, t.vICMSMono, "Valor do ICMS próprio");
    g.wCampo(T::tcDe2, "W06d", "vICMSMonoReten", 1, 15, 0, t.vICMSMonoReten,
             "Valor do ICMS com retenção");
    g.wCampo(T::tcDe2, "W06e", "vICMSMonoRet", 1, 15, 0, t.vICMSMonoRet,
             "Valor do ICMS retido anteriormente");
  }
  g.wCampo(T::tcDe2, "W07", "vProd", 1, 15, 1, t.vProd,
           "Valor Total Bruto dos Produtos ou Serviços");
  g.wCampo(T::tcDe2, "W08", "vFrete", 1, 15, 1, t.vFrete, "Valor Total do Frete");
  g.wCampo(T::tcDe2, "W09", "vSeg", 1, 15, 1, t.vSeg, "Valor Total do Seguro");
  g.wCampo(T::tcDe2, "W10", "vDesc", 1, 15, 1, t.vDesc, "Valor do desconto");
  g.wCampo(T::tcDe2, "W11", "vII", 1, 15, 1, t.vII, "Valor do Imposto de Importação");
  g.wCampo(T::tcDe2, "W12", "vIPI", 1, 15, 1, t.vIPI,
           "Valor do Imposto sobre Produtos Industrializados");
  // vIPIDevol is required from 4.00 and has to follow vIPI directly.
  if (v400)
    g.wCampo(T::tcDe2, "W12a", "vIPIDevol", 1, 15, 1, t.vIPIDevol, "Valor do IPI Devolvido");
  g.wCampo(T::tcDe2, "W13", "vPIS", 1, 15, 1, t.vPIS, "Valor do PIS");
  g.wCampo(T::tcDe2, "W14", "vCOFINS", 1, 15, 1, t.vCOFINS, "Valor do COFINS");
  g.wCampo(T::tcDe2, "W15", "vOutro", 1, 15, 1, t.vOutro, "Outras Despesas Acessórias");
  g.wCampo(T::tcDe2, "W16", "vNF", 1, 15, 1, t.vNF, "Valor Total do DF-e");
  // Optional, so it is dropped when zero.
  g.wCampo(T::tcDe2, "W16a", "vTotTrib", 1, 15, 0, t.vTotTrib,
           "Valor Aproximado Total de Tributos");
  g.wGrupo("/ICMSTot");
}

// Writes service-tax totals only when vServ, vBC, vISS, vPIS or vCOFINS is strictly above zero. A
// vDeducao, a dCompet or any other 3.10 field on its own never opens the group, and neither does a
// negative vServ. Every amount inside is optional, so only nonzero ones appear.
void TNFeW::EscreverISSQNtot() {
  const TISSQNtot& t = NFe.Total.ISSQNtot;
  // A default-constructed Currency, compared with >, so zero and negative amounts both count as
  // absent.
  const Currency zero;
  if (!(t.vServ > zero || t.vBC > zero || t.vISS > zero || t.vPIS > zero || t.vCOFINS > zero))
    return;
  TGerador& g = Gerador;

  g.wGrupo("ISSQNtot", "W17");
  g.wCampo(T::tcDe2, "W18", "vServ", 1, 15, 0, t.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
           "Serviço");
  g.wCampo(T::tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
  g.wCampo(T::tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
  g.wCampo(T::tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
  g.wCampo(T::tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
  // The fields from dCompet on exist only from 3.10. At 2.00 the group holds just the five trigger
  // amounts.
  if (VersaoAoMenos(3.10)) {
    // dCompet has occurrence 1. When it is unset, the tests show an empty element written and an
    // alert raised.
    g.wCampo(T::tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
    g.wCampo(T::tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
    g.wCampo(T::tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
    g.wCampo(T::tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond,
             "Valor Desconto Incondicionado");
    g.wCampo(T::tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
    g.wCampo(T::tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
    // Tested before converting, so that "no regime" leaves no empty element.
    if (t.cRegTrib != TpcnRegTribISSQN::RTISSNenhum)
      g.wCampo(T::tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToCode(t.cRegTrib),
               "Código do Regime Especial de Tributação");
  }
  g.wGrupo("/ISSQNtot");
}

// Writes withheld taxes only when at least one of the seven amounts is positive. All of them take
// occurrence 0, so a document with only vRetPrev of 11 gives a retTrib holding just vRetPrev
// 11.00.
void TNFeW::EscreverRetTrib() {
  const TretTrib& t = NFe.Total.retTrib;
  const Currency zero;
  if (!(t.vRetPIS > zero || t.vRetCOFINS > zero || t.vRetCSLL > zero || t.vBCIRRF > zero ||
        t.vIRRF > zero || t.vBCRetPrev > zero || t.vRetPrev > zero))
    return;
  TGerador& g = Gerador;

  g.wGrupo("retTrib", "W23");
  g.wCampo(T::tcDe2, "W24", "vRetPIS", 1, 15, 0, t.vRetPIS, "Valor Retido do PIS");
  g.wCampo(T::tcDe2, "W25", "vRetCOFINS", 1, 15, 0, t.vRetCOFINS, "Valor Retido do COFINS");
  g.wCampo(T::tcDe2, "W26", "vRetCSLL", 1, 15, 0, t.vRetCSLL,
           "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  g.wCampo(T::tcDe2, "W27", "vBCIRRF", 1, 15, 0, t.vBCIRRF, "Base de Cálculo do IRRF");
  g.wCampo(T::tcDe2, "W28", "vIRRF", 1, 15, 0, t.vIRRF,
           "Valor do Imposto de Renda Retido na Fonte");
  g.wCampo(T::tcDe2, "W29", "vBCRetPrev", 1, 15, 0, t.vBCRetPrev,
           "Base de Cálculo da Retenção da Previdência Social");
  g.wCampo(T::tcDe2, "W30", "vRetPrev", 1, 15, 0, t.vRetPrev,
           "Valor da Retenção da Previdência Social");
  g.wGrupo("/retTrib");
}

}  // namespace nfe

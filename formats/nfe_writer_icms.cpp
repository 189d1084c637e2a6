// The tax head of an item (imposto) and its ICMS group, for the normal regime
// (chosen by CST) and the Simples Nacional regime (chosen by CSOSN).
#include <string>
#include <string_view>

#include "formats/nfe_writer.h"
#include "model/fiscal_text.h"
#include "model/tax_codes.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Shared FCP descriptions, reused by the own-operation FCP rows, the CST 00 rows and the retained
// FCP rows.
constexpr std::string_view kDescPFCP = "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view kDescVFCP = "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";

// Returns true as soon as one value is above zero. An empty list, or values that are all zero or
// negative, gives false. Used throughout to decide whether an optional block is written.
bool AlgumPositivo(std::initializer_list<Currency> valores) {
  for (Currency v : valores)
    if (v > 0) return true;
  return false;
}

// Writes the rows of one group; rates take four decimals from layout 3.10.
class TLinhas {
 public:
  // Keeps a reference to the writer's generator, so a TLinhas must not outlive it. de4 is fixed
  // for the whole group.
  TLinhas(TGerador& gerador, bool usarDe4) : g(gerador), de4(usarDe4) {}

  // With de4, a rate is written as tcDe4 with maximum 7; otherwise as tcDe2 with maximum 5. The
  // minimum is always 1, and occ is passed through unchanged.
  void Taxa(std::string_view id, std::string_view tag, int occ, Currency valor,
            std::string_view descricao) {
    g.wCampo(EscolherVariant(de4, T::tcDe4, T::tcDe2), id, tag, 1,
             EscolherVariant<int16_t>(de4, 7, 5), static_cast<int16_t>(occ), valor, descricao);
  }
  // Monetary values always use two decimals and maximum 15, whatever the layout.
  void Valor(std::string_view id, std::string_view tag, int occ, Currency valor,
             std::string_view descricao) {
    g.wCampo(T::tcDe2, id, tag, 1, 15, static_cast<int16_t>(occ), valor, descricao);
  }
  // Ad rem rates always use four decimals, maximum 5 and a required occurrence, independent of
  // de4.
  void AdRem(std::string_view id, std::string_view tag, Currency valor,
             std::string_view descricao) {
    g.wCampo(T::tcDe4, id, tag, 1, 5, 1, valor, descricao);
  }
  // Plain string row. The int arguments are narrowed to int16_t for wCampo.
  void Texto(std::string_view id, std::string_view tag, int min, int max, int occ,
             const std::string& valor, std::string_view descricao) {
    g.wCampo(T::tcStr, id, tag, static_cast<int16_t>(min), static_cast<int16_t>(max),
             static_cast<int16_t>(occ), valor, descricao);
  }

  // modBC and modBCST go out as the codes produced by their enum converters.
  void ModBC(const TICMS& icms) {
    Texto("N13", "modBC", 1, 1, 1, DeterminacaoBaseIcmsToCode(icms.modBC),
          "Modalidade de determinação da BC do ICMS");
  }
  void ModBCST(const TICMS& icms) {
    Texto("N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTToCode(icms.modBCST),
          "Modalidade de determinação da BC do ICMS ST");
  }
  void VBC(const TICMS& icms) { Valor("N15", "vBC", 1, icms.vBC, "Valor da BC do ICMS"); }
  // occ lets CST 20, 51 and 70 require pRedBC (1), while CST 90 and CSOSN 900 pass 0.
  void PRedBC(const TICMS& icms, int occ) {
    Taxa("N14", "pRedBC", occ, icms.pRedBC, "Percentual da Redução de BC");
  }
  void PICMS(const TICMS& icms) { Taxa("N16", "pICMS", 1, icms.pICMS, "Alíquota do imposto"); }
  void VICMS(const TICMS& icms) { Valor("N17", "vICMS", 1, icms.vICMS, "Valor do ICMS"); }

  // FCP of the own operation; occ 0 leaves each zero value out.
  void FCP(const TICMS& icms, int occ) {
    Valor("N17a", "vBCFCP", occ, icms.vBCFCP, "Valor da Base de Cálculo do FCP");
    Taxa("N17b", "pFCP", occ, icms.pFCP, kDescPFCP);
    Valor("N17c", "vFCP", occ, icms.vFCP, kDescVFCP);
  }

  // modBCST to vICMSST; pMVAST is written with two decimals in ICMS90.
  void ST(const TICMS& icms, bool pMVASTde2 = false) {
    ModBCST(icms);
    if (pMVASTde2)
      g.wCampo(T::tcDe2, "N19", "pMVAST", 1, 5, 0, icms.pMVAST,
               "Percentual da margem de valor Adicionado do ICMS ST");
    else
      Taxa("N19", "pMVAST", 0, icms.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
    // pMVAST and pRedBCST are optional (occurrence 0). The ST base, rate and value are required.
    Taxa("N20", "pRedBCST", 0, icms.pRedBCST, "Percentual da Redução de BC do ICMS ST");
    Valor("N21", "vBCST", 1, icms.vBCST, "Valor da BC do ICMS ST");
    Taxa("N22", "pICMSST", 1, icms.pICMSST, "Alíquota do imposto do ICMS ST");
    Valor("N23", "vICMSST", 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
  }

  // Retained-by-ST FCP rows. The usual groups pass 1 once a value is set; ICMS90 and its partition
  // pass 0.
  void FCPST(const TICMS& icms, int occ) {
    Valor("N23a", "vBCFCPST", occ, icms.vBCFCPST,
          "Valor da Base de Cálculo do FCP por Substituição Tributária");
    Taxa("N23b", "pFCPST", occ, icms.pFCPST, "Percentual do FCP retido por Substituição Tributária");
    Valor("N23d", "vFCPST", occ, icms.vFCPST, "Valor do FCP retido por Substituição Tributária");
  }

  // Desoneration value and reason under ids N27a/N28. Groups 40, 41 and 50 write the same pair
  // under N13a/N13b instead.
  void Deson(const TICMS& icms) {
    Valor("N27a", "vICMSDeson", 1, icms.vICMSDeson, "Valor do ICMS Desoneração");
    Texto("N28", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSToCode(icms.motDesICMS),
          "Motivo da desoneração do ICMS");
  }
  void DesonST(const TICMS& icms) {
    Valor("N33a", "vICMSSTDeson", 1, icms.vICMSSTDeson, "Valor do ICMS- ST desonerado");
    Texto("N33b", "motDesICMSST", 1, 2, 1, MotivoDesoneracaoICMSToCode(icms.motDesICMSST),
          "Motivo da desoneração do ICMS- ST");
  }

  // Used only by the two partition groups, always after the ST rows.
  void PBCOpUFST(const TICMS& icms) {
    Taxa("N25", "pBCOp", 1, icms.pBCOp, "Percentual da BC operação própria");
    Texto("N24", "UFST", 2, 2, 1, icms.UFST, "UF para qual é devido o ICMS ST");
  }

  // idVFCPSTRet depends on the caller: N27d from STRetido, N27c from the repasse groups. With occ
  // 0, the value row takes the generic FCP description.
  void FCPSTRet(const TICMS& icms, int occ, std::string_view idVFCPSTRet,
                std::string_view descVBC, std::string_view descPFCP) {
    Valor("N27a", "vBCFCPSTRet", occ, icms.vBCFCPSTRet, descVBC);
    Taxa("N27b", "pFCPSTRet", occ, icms.pFCPSTRet, descPFCP);
    Valor(idVFCPSTRet, "vFCPSTRet", occ, icms.vFCPSTRet,
          occ == 0 ? kDescVFCP : "Valor do FCP retido por Substituição Tributária");
  }

  // ICMS ST retained earlier and its FCP (CSOSN 500, CST 60); the ST rows go
  // out when a value is set or tag 938 is forced. The groups number pST apart.
  void STRetido(const TICMS& icms, double versao, int forcar938, std::string_view idPST) {
    if (AlgumPositivo({icms.vBCSTRet, icms.pST, icms.vICMSSubstituto, icms.vICMSSTRet}) ||
        forcar938 == 1) {
      Valor("N26", "vBCSTRet", 1, icms.vBCSTRet, "Valor da BC do ICMS ST Retido");
      // pST and vICMSSubstituto exist only from 4.00. vICMSSubstituto uses forcar938 as its
      // occurrence, so it is required only when the tag is forced.
      if (versao >= 4.0) {
        Taxa(idPST, "pST", 1, icms.pST, "Alíquota suportada pelo Consumidor Final");
        Valor("N26b", "vICMSSubstituto", forcar938, icms.vICMSSubstituto,
              "Valor do ICMS Substituto");
      }
      Valor("N27", "vICMSSTRet", 1, icms.vICMSSTRet,
            "Valor do ICMS Substituição Tributaria Retido");
    }
    // The retained FCP rows depend on their own values only. Forcing tag 938 does not bring them
    // out.
    if (versao >= 4.0 && AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet}))
      FCPSTRet(icms, 1, "N27d", "Valor da Base de Cálculo do FCP por Substituição Tributária",
               "Percentual do FCP retido anteriormente por Substituição Tributária");
  }

  // Once called, all four effective-base rows are required. Callers decide whether to call it,
  // using AlgumPositivo or the 906 flag.
  void Efetivo(const TICMS& icms) {
    Taxa("N34", "pRedBCEfet", 1, icms.pRedBCEfet, "Percentual de redução da base de cálculo efetiva");
    Valor("N35", "vBCEfet", 1, icms.vBCEfet, "Valor da base de cálculo efetiva");
    Taxa("N36", "pICMSEfet", 1, icms.pICMSEfet, "Alíquota do ICMS efetiva");
    Valor("N37", "vICMSEfet", 1, icms.vICMSEfet, "Valor do ICMS efetivo");
  }

  // Set only by the constructor; every row goes through this generator.
  TGerador& g;
  bool de4;
};


// fgtSempre always forces and fgtNunca never does. The two environment options force only when
// tpAmb matches.
bool Forcar(TForcarGeracaoTag opcao, TpcnTipoAmbiente tpAmb) {
  switch (opcao) {
    case TForcarGeracaoTag::fgtSempre: return true;
    case TForcarGeracaoTag::fgtSomenteProducao: return tpAmb == TpcnTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao: return tpAmb == TpcnTipoAmbiente::taHomologacao;
    case TForcarGeracaoTag::fgtNunca: return false;
  }
  // Any value outside the four listed cases also gives false.
  return false;
}

// Returned as 1 or 0, so callers can pass it straight as an occurrence or compare it with 1.
int DeveForcarTagRejeicao938(const TNFeW::TGeradorOpcoes& opcoes, const TIde& ide) {
  return Forcar(opcoes.ForcarGerarTagRejeicao938, ide.tpAmb) ? 1 : 0;
}

int DeveForcarTagRejeicao906(const TNFeW::TGeradorOpcoes& opcoes, const TIde& ide) {
  // Tag 906 is never forced for a buyer who is not the final consumer, whatever the option says.
  if (ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal) return 0;
  return Forcar(opcoes.ForcarGerarTagRejeicao906, ide.tpAmb) ? 1 : 0;
}

// 40, 41 and 50 share ICMS40, and both partitions share ICMSPart. Repasse 41 becomes ICMSST, while
// repasse 60 becomes ICMS60 before 4.00 and ICMSST from 4.00 on. Any other code yields an empty
// suffix.
std::string SufixoGrupoICMS(TpcnCSTIcms cst, double versao) {
  using C = TpcnCSTIcms;
  switch (cst) {
    case C::cst00: return "00";
    case C::cst02: return "02";
    case C::cst10: return "10";
    case C::cst15: return "15";
    case C::cst20: return "20";
    case C::cst30: return "30";
    case C::cst40: case C::cst41: case C::cst50: return "40";
    case C::cst51: return "51";
    case C::cst53: return "53";
    case C::cst60: return "60";
    case C::cst61: return "61";
    case C::cst70: return "70";
    case C::cst80: return "80";
    case C::cst81: return "81";
    case C::cst90: return "90";
    case C::cstPart10: case C::cstPart90: return "Part";
    case C::cstRep41: return "ST";
    case C::cstRep60: return EscolherVariant<std::string>(versao < 4.0, "60", "ST");
    default: return "";
  }
}

}  // namespace

void TNFeW::EscreverImposto(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  const TImposto& imposto = det.Imposto;
  const double versao = NFe.infNFe.Versao();

  Gerador.wGrupo("imposto", "M01");
  Gerador.wCampo(T::tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
                 "Valor Aproximado Total de Tributos");

  // An item counts as a service when its ISSQN situation is set or, above layout 3.00, when a
  // service list code is filled. Example: layout 3.00 with cListServ filled but no situation fails
  // both tests, so the item is written as goods with ICMS, IPI and II.
  const bool servico = imposto.ISSQN.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio ||
                       (versao > 3.0 && !imposto.ISSQN.cListServ.empty());
  if (servico) {
    // Services get IPI only from 3.00, then ISSQN. They never get ICMS or II.
    if (versao >= 3.0) EscreverIPI(i);
    EscreverISSQN(i);
  } else {
    EscreverICMS(i);
    EscreverIPI(i);
    EscreverII(i);
  }
  // PIS, PIS-ST, COFINS and COFINS-ST are written for goods and services alike, in this order.
  EscreverPIS(i);
  EscreverPISST(i);
  EscreverCOFINS(i);
  EscreverCOFINSST(i);
  // The destination-state partition group appears only with a positive interstate partition rate.
  if (imposto.ICMSUFDest.pICMSInterPart > 0) EscreverICMSUFDest(i);
  Gerador.wGrupo("/imposto");
}

void TNFeW::EscreverICMS(int i) {
  const TICMS& icms = NFe.Det[i].Imposto.ICMS;
  const double versao = NFe.infNFe.Versao();
  // Both forcing flags are computed once per item as 0 or 1, then reused below as occurrences or
  // conditions.
  const int forcar938 = DeveForcarTagRejeicao938(Opcoes, NFe.Ide);
  const int forcar906 = DeveForcarTagRejeicao906(Opcoes, NFe.Ide);
  TLinhas l(Gerador, FUsar_tcDe4);

  Gerador.wGrupo("ICMS", "N01");

  // A Simples Nacional issuer takes the CSOSN path and returns after closing its groups; the CST
  // is never read there.
  if (NFe.Emit.CRT == TpcnCRT::crtSimplesNacional) {
    using S = TpcnCSOSNIcms;
    const std::string codigoGrupo = CSOSNIcmsToGroupCode(icms.CSOSN);
    // Group name and id both come from the CSOSN. orig and CSOSN are always the first two rows.
    Gerador.wGrupo("ICMSSN" + codigoGrupo, "N" + CSOSNIcmsToGroupId(icms.CSOSN));
    l.Texto("N11", "orig", 1, 1, 1, OrigemMercadoriaToCode(icms.orig), "Origem da mercadoria");
    l.Texto("N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToCode(icms.CSOSN),
            "Código de Situação da Operação – Simples Nacional");

    // Both credit rows are required whenever the lambda runs.
    const auto credito = [&] {
      l.Taxa("N29", "pCredSN", 1, icms.pCredSN,
             "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
      l.Valor("N30", "vCredICMSSN", 1, icms.vCredICMSSN,
              "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 "
              "(Simples Nacional)");
    };
    // FCP-ST rows exist only from 4.00, and only when one of their three values is positive.
    const bool blocoFCPST = versao >= 4.0 && AlgumPositivo({icms.vBCFCPST, icms.pFCPST, icms.vFCPST});

    switch (icms.CSOSN) {
      case S::csosn101:
        credito();
        break;
      // 201, 202 and 203 share the ST rows. Only 201 adds the credit rows after them.
      case S::csosn201:
      case S::csosn202:
      case S::csosn203:
        l.ST(icms);
        if (blocoFCPST) l.FCPST(icms, 1);
        if (icms.CSOSN == S::csosn201) credito();
        break;
      case S::csosn500:
        // pST is numbered N26.1 here, against N26a under CST 60.
        l.STRetido(icms, versao, forcar938, "N26.1");
        // The effective-base rows need 4.00 and either a positive value or a forced tag 906.
        if (versao >= 4.0 &&
            (AlgumPositivo({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet}) ||
             forcar906 == 1))
          l.Efetivo(icms);
        break;
      case S::csosn900:
        // Each block of CSOSN 900 depends on its own values. Example: vBC 0, vICMS 0 and vBCST 100
        // write the ST rows only. The credit rows follow only with a positive pCredSN.
        if (AlgumPositivo({icms.vBC, icms.vICMS})) {
          l.ModBC(icms);
          l.VBC(icms);
          l.PRedBC(icms, 0);
          l.PICMS(icms);
          l.VICMS(icms);
        }
        if (AlgumPositivo({icms.vBCST, icms.vICMSST})) l.ST(icms);
        if (blocoFCPST) l.FCPST(icms, 1);
        if (icms.pCredSN > 0) credito();
        break;
      default:  // 102, 103, 300, 400 and the empty code: orig and CSOSN only
        break;
    }
    Gerador.wGrupo("/ICMSSN" + codigoGrupo);
    Gerador.wGrupo("/ICMS");
    return;
  }

  using C = TpcnCSTIcms;
  // Opened and later closed with the same suffix, so ICMS40 also encloses CST 41 and 50.
  const std::string sufixo = SufixoGrupoICMS(icms.CST, versao);
  Gerador.wGrupo("ICMS" + sufixo, "N" + CSTIcmsToGroupId(icms.CST));
  l.Texto("N11", "orig", 1, 1, 1, OrigemMercadoriaToCode(icms.orig), "Origem da mercadoria");
  l.Texto("N12", "CST", 2, 2, 1, CSTIcmsToCode(icms.CST), "Código da situação tributária ");

  const bool blocoFCP = versao >= 4.0 && AlgumPositivo({icms.vBCFCP, icms.pFCP, icms.vFCP});
  const bool blocoFCPST = versao >= 4.0 && AlgumPositivo({icms.vBCFCPST, icms.pFCPST, icms.vFCPST});
  // efetivo is not gated by layout itself. CST 60 adds the 4.00 check when it uses the flag.
  const bool efetivo =
      AlgumPositivo({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet}) ||
      forcar906 == 1;

  switch (icms.CST) {
    case C::cst00:
      l.ModBC(icms);
      l.VBC(icms);
      l.PICMS(icms);
      l.VICMS(icms);
      // CST 00 writes pFCP and vFCP without vBCFCP, and only when one of those two is positive. A
      // vBCFCP alone does not bring them out.
      if (versao >= 4.0 && AlgumPositivo({icms.pFCP, icms.vFCP})) {
        l.Taxa("N17b", "pFCP", 1, icms.pFCP, kDescPFCP);
        l.Valor("N17c", "vFCP", 1, icms.vFCP, kDescVFCP);
      }
      break;

    case C::cst02:
      // The monophasic groups (02, 15, 53, 61) write only ad rem rates and values, all of them
      // required.
      l.AdRem("N15", "adRemICMS", icms.adRemICMS, "Alíquota ad rem do imposto");
      l.Valor("N17", "vICMSMono", 1, icms.vICMSMono, "Valor do ICMS próprio");
      break;
    case C::cst15:
      l.AdRem("N15", "adRemICMS", icms.adRemICMS, "Alíquota ad rem do imposto");
      l.Valor("N17", "vICMSMono", 1, icms.vICMSMono, "Valor do ICMS próprio");
      l.AdRem("N15", "adRemICMSReten", icms.adRemICMSReten,
              "Alíquota ad rem do imposto com retenção ");
      l.Valor("N17", "vICMSMonoReten", 1, icms.vICMSMonoReten, "Valor do ICMS com retenção");
      break;
    case C::cst53:
      // The official schema places the deferred value before its ad rem rate.
      l.Valor("N17", "vICMSMonoDif", 1, icms.vICMSMonoDif, "Valor do ICMS diferido");
      l.AdRem("N15", "adRemICMSDif", icms.adRemICMSDif, "Alíquota ad rem do imposto diferido");
      break;
    case C::cst61:
      l.AdRem("N15", "adRemICMSRet", icms.adRemICMSRet,
              "Alíquota ad rem do imposto retido anteriormente");
      l.Valor("N17", "vICMSMonoRet", 1, icms.vICMSMonoRet, "Valor do ICMS retido anteriormente");
      break;

    case C::cst10:
    case C::cstPart10: {
      const bool part = icms.CST == C::cstPart10;
      l.ModBC(icms);
      l.VBC(icms);
      // The partition group adds an optional two-decimal pRedBC after vBC. The own FCP rows and
      // the ST desoneration belong to CST 10 only.
      if (part)
        Gerador.wCampo(T::tcDe2, "N14", "pRedBC", 1, 5, 0, icms.pRedBC,
                       "Percentual da Redução de BC");
      l.PICMS(icms);
      l.VICMS(icms);
      if (!part && blocoFCP) l.FCP(icms, 1);
      l.ST(icms);
      if (blocoFCPST) l.FCPST(icms, 1);
      // The partition group requires both fields: an empty UFST is alerted
      // rather than leaving out a required pair silently.
      if (part) l.PBCOpUFST(icms);
      if (!part && versao >= 4.0 && icms.vICMSSTDeson > 0) l.DesonST(icms);
      break;
    }

    case C::cst20:
      l.ModBC(icms);
      // In CST 20 and 70, pRedBC is required and comes before vBC, unlike CST 00.
      l.PRedBC(icms, 1);
      l.VBC(icms);
      l.PICMS(icms);
      l.VICMS(icms);
      if (blocoFCP) l.FCP(icms, 1);
      // The desoneration pair needs layout 3.10 and a positive vICMSDeson.
      if (versao >= 3.10 && icms.vICMSDeson > 0) l.Deson(icms);
      break;

    case C::cst30:
      l.ST(icms);
      if (blocoFCPST) l.FCPST(icms, 1);
      if (versao >= 3.10 && icms.vICMSDeson > 0) l.Deson(icms);
      break;

    case C::cst40:
    case C::cst41:
    case C::cst50:
      // From 3.10, the group may hold only orig and CST when nothing is exempt. Before 3.10, vICMS
      // is optional, and the one-character reason appears only with a positive vICMS.
      if (versao >= 3.10) {
        if (icms.vICMSDeson > 0) {
          l.Valor("N13a", "vICMSDeson", 1, icms.vICMSDeson, "Valor do ICMS Desoneração");
          l.Texto("N13b", "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSToCode(icms.motDesICMS),
                  "Motivo da desoneração do ICMS");
        }
      } else {
        l.Valor("N17", "vICMS", 0, icms.vICMS, "Valor do ICMS");
        if (icms.vICMS > 0)
          l.Texto("N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSToCode(icms.motDesICMS),
                  "Motivo da desoneração do ICMS");
      }
      break;

    case C::cst51:
      // modBC is left out when unset. Every other row of CST 51 is required, and vICMS comes after
      // the deferral rows.
      if (icms.modBC != TpcnDeterminacaoBaseIcms::dbiNenhum) l.ModBC(icms);
      l.PRedBC(icms, 1);
      l.VBC(icms);
      l.PICMS(icms);
      l.Valor("N16a", "vICMSOp", 1, icms.vICMSOp, "Valor do ICMS");
      l.Taxa("N16b", "pDif", 1, icms.pDif, "Alíquota do imposto");
      l.Valor("N16c", "vICMSDif", 1, icms.vICMSDif, "Valor do ICMS");
      l.VICMS(icms);
      if (blocoFCP) l.FCP(icms, 1);
      // The deferred FCP rows need 4.00 and any of the three values. Within the block, vFCPEfet
      // stays optional.
      if (versao >= 4.0 && AlgumPositivo({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
        l.Taxa("N17d", "pFCPDif", 1, icms.pFCPDif,
               "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        l.Valor("N17e", "vFCPDif", 1, icms.vFCPDif,
                "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
        l.Valor("N17f", "vFCPEfet", 0, icms.vFCPEfet,
                "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
      }
      break;

    case C::cst60:
      // Layouts before 2.0 carry only the ST base and value under CST 60.
      if (versao < 2.0) {
        l.Valor("N21", "vBCST", 1, icms.vBCST, "Valor da BC do ICMS ST");
        l.Valor("N23", "vICMSST", 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
        break;
      }
      // From 2.0, CST 60 uses the retained-ST rows shared with CSOSN 500.
      l.STRetido(icms, versao, forcar938, "N26a");
      if (versao >= 4.0 && efetivo) l.Efetivo(icms);
      break;

    case C::cst70:
      l.ModBC(icms);
      l.PRedBC(icms, 1);
      l.VBC(icms);
      l.PICMS(icms);
      l.VICMS(icms);
      if (blocoFCP) l.FCP(icms, 1);
      l.ST(icms);
      if (blocoFCPST) l.FCPST(icms, 1);
      if (versao >= 3.0 && icms.vICMSDeson > 0) l.Deson(icms);
      if (versao >= 4.0 && icms.vICMSSTDeson > 0) l.DesonST(icms);
      break;

    case C::cst90:
    case C::cstPart90: {
      const bool part = icms.CST == C::cstPart90;
      // Both flags are computed before anything is written, and each block depends only on its own
      // base or value being positive.
      const bool proprio = AlgumPositivo({icms.vBC, icms.vICMS});
      const bool st = AlgumPositivo({icms.vBCST, icms.vICMSST});
      if (proprio) {
        l.ModBC(icms);
        l.VBC(icms);
        l.PRedBC(icms, 0);
        l.PICMS(icms);
        l.VICMS(icms);
      }
      // The partition group requires both blocks; without them no schema
      // accepts it, so the document must not pass as clean.
      if (part && !proprio)
        Gerador.wAlerta("N15", "vBC", "Valor da BC do ICMS", "Nenhum valor informado");
      // Optional FCP rows (occurrence 0), for CST 90 only.
      if (!part && blocoFCP) l.FCP(icms, 0);
      // In this group, pMVAST is written with two decimals.
      if (st) l.ST(icms, true);
      if (part && !st)
        Gerador.wAlerta("N21", "vBCST", "Valor da BC do ICMS ST", "Nenhum valor informado");
      if (blocoFCPST) l.FCPST(icms, 0);
      if (!part && versao >= 3.10 && icms.vICMSDeson > 0) l.Deson(icms);
      if (part) l.PBCOpUFST(icms);
      if (!part && versao >= 4.0 && icms.vICMSSTDeson > 0) l.DesonST(icms);
      break;
    }

    case C::cstRep41:
    case C::cstRep60: {
      // From 4.00, pST and vICMSSubstituto take the 938 flag as their occurrence. Before 4.00, -1
      // is passed instead.
      const int occST = versao >= 4.0 ? forcar938 : -1;
      l.Valor("N26", "vBCSTRet", 1, icms.vBCSTRet, "BC do ICMS ST retido");
      l.Taxa("N26a", "pST", occST, icms.pST, "Alíquota suportada pelo Consumidor Final");
      l.Valor("N26b", "vICMSSubstituto", occST, icms.vICMSSubstituto, "Valor do ICMS Substituto");
      l.Valor("N27", "vICMSSTRet", 1, icms.vICMSSTRet,
              "Valor do ICMS Substituição Tributaria Retido");
      // Here the retained FCP rows use occurrence 0 and id N27c.
      if (AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet}))
        l.FCPSTRet(icms, 0, "N27c", "Valor da Base de Cálculo do FCP", kDescPFCP);
      // The destination-state ST base and value are required in both repasse groups.
      l.Valor("N31", "vBCSTDest", 1, icms.vBCSTDest, "BC do ICMS ST da UF de destino");
      l.Valor("N32", "vICMSSTDest", 1, icms.vICMSSTDest, "BC do ICMS ST da UF de destino");
      // Effective-base rows are written when any of their values is positive or tag 906 is forced.
      if (efetivo) l.Efetivo(icms);
      break;
    }

    default:
      // cst45, cst80, cst81, the empty CST and the codes of other regimes
      // have no group in the layout: the document must not pass as clean.
      Gerador.wAlerta("N12", "CST", "Código da situação tributária ",
                      "Conteúdo inválido [" + CSTIcmsToCode(icms.CST) + "]");
      break;
  }

  // Closes the group opened with the same suffix, then ICMS itself. The default case also reaches
  // this point after its alert.
  Gerador.wGrupo("/ICMS" + sufixo);
  Gerador.wGrupo("/ICMS");
}

}  // namespace nfe

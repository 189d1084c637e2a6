// The item's PIS and COFINS groups with their substitution twins, and the
// item's free observations (obsItem).
#include <string>
#include <string_view>

#include "formats/nfe_writer.h"
#include "model/fiscal_text.h"
#include "model/tax_codes.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Tags, IDs and descriptions that tell PIS from COFINS; the algorithm is one.
struct TNomesContribuicao {
  // Fields are filled positionally by kPIS and kCOFINS, so inserting or reordering a member shifts
  // every later string in both initialisers.
  std::string_view grupo, idGrupo;
  std::string_view aliq, idAliq, qtde, idQtde, nt, idNT, outr, idOutr;
  std::string_view idCST, idVBC, tagP, idP, descP, idQBCProd, idVAliqProd, tagV, idV, descV;
  std::string_view descOutr, alertaExclusivo;
};

// The IDs fall as vBC Q07, pPIS Q08, vPIS Q09, qBCProd Q10 and vAliqProd Q11, following the member
// order.
constexpr TNomesContribuicao kPIS{
    "PIS", "Q01", "PISAliq", "Q02", "PISQtde", "Q03", "PISNT", "Q04", "PISOutr", "Q05",
    "Q06", "Q07", "pPIS", "Q08", "Alíquota do PIS (em percentual)", "Q10", "Q11", "vPIS", "Q09",
    "Valor do PIS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

// Here the quantity fields take S09 and S10 and the value takes S11, a different order from kPIS.
constexpr TNomesContribuicao kCOFINS{
    "COFINS", "S01", "COFINSAliq", "S02", "COFINSQtde", "S03", "COFINSNT", "S04", "COFINSOutr",
    "S05", "S06", "S07", "pCOFINS", "S08", "Alíquota da COFINS (em percentual)", "S09", "S10",
    "vCOFINS", "S11", "Valor do COFINS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
    "<vAliqProd>"};

// Values of one contribution; `classe` is the CST's position in its
// enumeration (0-1 rate, 2 quantity, 3-8 non-taxed, 9 on other).
struct TValoresContribuicao {
  // Any classe above 8 is handled as the other-operations group, so both kClasse49 and kClasse99
  // reach the last branch of EscreverContribuicao.
  int classe;
  std::string cst;
  Currency vBC, p, v, qBCProd, vAliqProd;
};

constexpr int kClasse49 = 9;
constexpr int kClasse99 = 32;

// For any model other than 55, a contribution whose five values are all zero is skipped unless its
// class needs no values. Classe 0 with all zeros writes nothing, while classe 4 still writes the
// NT group with only its CST. Model 55 always writes the group.
void EscreverContribuicao(TGerador& g, bool usarDe4, int modelo, const TNomesContribuicao& n,
                          const TValoresContribuicao& c) {
  if (modelo != 55) {
    const bool algumValor = c.vBC != 0 || c.p != 0 || c.v != 0 || c.qBCProd != 0 ||
                            c.vAliqProd != 0;
    const bool semValores = (c.classe >= 3 && c.classe <= 8) || c.classe == kClasse49 ||
                            c.classe == kClasse99;
    if (!algumValor && !semValores) return;
  }

  // The rate's type and maximum size follow usarDe4: tcDe4 with maximum size 7, otherwise tcDe2
  // with maximum size 5.
  const auto taxa = [&] {
    g.wCampo(T::tcDe2, n.idVBC, "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS");
    g.wCampo(EscolherVariant(usarDe4, T::tcDe4, T::tcDe2), n.idP, n.tagP, 1,
             EscolherVariant<int16_t>(usarDe4, 7, 5), 1, c.p, n.descP);
  };
  const auto quantidade = [&] {
    g.wCampo(T::tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
    g.wCampo(T::tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, c.vAliqProd,
             "Valor da alíquota (em reais)");
  };
  const auto valor = [&] { g.wCampo(T::tcDe2, n.idV, n.tagV, 1, 15, 1, c.v, n.descV); };
  const auto abrir = [&](std::string_view tag, std::string_view id) {
    g.wGrupo(tag, id);
    g.wCampo(T::tcStr, n.idCST, "CST", 2, 2, 1, c.cst, "Código da situação tributária ");
  };

  g.wGrupo(n.grupo, n.idGrupo);
  // Holds the inner tag chosen below so that one closing step serves every branch.
  std::string_view interno;
  if (c.classe <= 1) {
    interno = n.aliq;
    abrir(n.aliq, n.idAliq);
    taxa();
    valor();
  } else if (c.classe == 2) {
    interno = n.qtde;
    abrir(n.qtde, n.idQtde);
    quantidade();
    valor();
  } else if (c.classe <= 8) {
    interno = n.nt;
    abrir(n.nt, n.idNT);
  } else {
    // Quantity wins when both forms are filled. With vBC 100, p 1.65, qBCProd 10 and vAliqProd
    // 0.5, the alert is raised and only qBCProd and vAliqProd are written beside the value.
    const bool porQuantidade = c.qBCProd + c.vAliqProd > 0;
    if (c.vBC + c.p > 0 && porQuantidade)
      g.wAlerta(n.idOutr, n.outr, n.descOutr, n.alertaExclusivo);
    interno = n.outr;
    abrir(n.outr, n.idOutr);
    if (porQuantidade)
      quantidade();
    else
      taxa();
    valor();
  }
  // The inner group closes before the outer one; the reverse order would break nesting.
  g.wGrupo("/" + std::string(interno));
  g.wGrupo("/" + std::string(n.grupo));
}

// Filled positionally like TNomesContribuicao, for the single substitution group of PISST and
// COFINSST.
struct TNomesST {
  std::string_view grupo, id, descGrupo, tagP, descP, tagV, descV, tagInd, descInd;
  std::string_view idVBC, idP, idQBCProd, idVAliqProd, idV, idInd;
  std::string_view alertaExclusivo;
};

constexpr TNomesST kPISST{"PISST", "R01", "Grupo PIS outras operações", "pPIS",
                          "Alíquota do PIS (em percentual)", "vPIS", "Valor do PIS",
                          "indSomaPISST",
                          "Indica se o valor do PIS ST compõe o valor total da NF-e", "R02", "R03",
                          "R04", "R05", "R06", "R07",
                          "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                          "<qBCProd> e <vAliqProd>"};

constexpr TNomesST kCOFINSST{"COFINSST", "T01", "Grupo de COFINS Substituição Tributária",
                             "pCOFINS", "Alíquota da COFINS (em percentual)", "vCOFINS",
                             "Valor do COFINS", "indSomaCOFINSST",
                             "Indica se o valor da COFINS ST compõe o valor total da NF-e", "T02",
                             "T03", "T04", "T05", "T06", "T07",
                             "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com "
                             "as TAG <qBCProd> e <vAliqProd>"};

// indSoma is the code of the "compõe o total" indicator, empty when not informed.
void EscreverContribuicaoST(TGerador& g, bool usarDe4, double versao, const TNomesST& n,
                            Currency vBC, Currency p, Currency qBCProd, Currency vAliqProd,
                            Currency v, const std::string& indSoma) {
  // Nothing is written when every value is zero or below.
  if (!(vBC > 0 || p > 0 || qBCProd > 0 || vAliqProd > 0 || v > 0)) return;
  const bool porTaxa = vBC + p > 0;
  const bool porQuantidade = qBCProd + vAliqProd > 0;
  // Unlike EscreverContribuicao, the rate form wins here when both are filled; the alert is still
  // raised.
  if (porTaxa && porQuantidade) g.wAlerta(n.id, n.grupo, n.descGrupo, n.alertaExclusivo);
  if (!porTaxa && !porQuantidade) {
    // The layout has no form for a value without its base: say so instead of
    // dropping the amount silently.
    g.wAlerta(n.id, n.grupo, n.descGrupo,
              "A TAG <" + std::string(n.tagV) +
                  "> não pode ser informada sem as TAG <vBC> e <" + std::string(n.tagP) +
                  "> ou <qBCProd> e <vAliqProd>");
    // The group is never opened, so v does not reach the XML.
    return;
  }

  g.wGrupo(n.grupo, n.id);
  if (porTaxa) {
    g.wCampo(T::tcDe2, n.idVBC, "vBC", 1, 15, 1, vBC, "Valor da BC do ICMS");
    g.wCampo(EscolherVariant(usarDe4, T::tcDe4, T::tcDe2), n.idP, n.tagP, 1,
             EscolherVariant<int16_t>(usarDe4, 7, 5), 1, p, n.descP);
  } else {
    g.wCampo(T::tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, qBCProd, "BC da CIDE");
    g.wCampo(T::tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, vAliqProd,
             "Valor da alíquota (em reais)");
  }
  g.wCampo(T::tcDe2, n.idV, n.tagV, 1, 15, 1, v, n.descV);
  // indSoma is written only from layout 4.0 and only when the indicator was informed; earlier
  // layouts never get it.
  if (versao >= 4.0 && !indSoma.empty())
    g.wCampo(T::tcStr, n.idInd, n.tagInd, 1, 1, 1, indSoma, n.descInd);
  g.wGrupo("/" + std::string(n.grupo));
}

// Writes one observation group with its name as an attribute, then checks the name's length, then
// writes its text. The caller decides whether the observation is written at all.
void EscreverObservacao(TGerador& g, std::string_view tag, std::string_view idGrupo,
                        std::string_view idAlerta, std::string_view idCampo, const TobsItem& obs) {
  // The name goes into an attribute, outside the text treatment of element
  // values: escape it so that quotes, "&" or "<" cannot break the document.
  g.wGrupo(std::string(tag) + " xCampo=\"" + ConverterEntidadesXml(obs.xCampo, false) + "\"",
           idGrupo);
  const std::string campo = Trim(obs.xCampo);
  size_t caracteres = 0;  // sizes count characters, as the generator does
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Código" is 7 bytes but 6
  // characters.
  for (unsigned char ch : campo) caracteres += (ch & 0xC0) != 0x80;
  // The checks run on the trimmed name after the attribute is already written, so an alert follows
  // an opening tag that still holds the untrimmed name. More than 20 characters, or a name that is
  // blank after trimming, is alerted.
  if (caracteres > 20)
    g.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
  else if (campo.empty())
    g.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Nenhum valor informado");
  g.wCampo(T::tcStr, idCampo, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
  g.wGrupo("/" + std::string(tag));
}

}  // namespace

void TNFeW::EscreverPIS(int i) {
  const TPIS& pis = NFe.Det[i].Imposto.PIS;
  // The CST's enumeration position becomes classe, which picks the group, and CstPisToCode gives
  // the written code.
  EscreverContribuicao(Gerador, FUsar_tcDe4, NFe.Ide.modelo, kPIS,
                       {static_cast<int>(pis.CST), CstPisToCode(pis.CST), pis.vBC, pis.pPIS,
                        pis.vPIS, pis.qBCProd, pis.vAliqProd});
}

void TNFeW::EscreverCOFINS(int i) {
  const TCOFINS& cofins = NFe.Det[i].Imposto.COFINS;
  EscreverContribuicao(Gerador, FUsar_tcDe4, NFe.Ide.modelo, kCOFINS,
                       {static_cast<int>(cofins.CST), CstCofinsToCode(cofins.CST), cofins.vBC,
                        cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd});
}

void TNFeW::EscreverPISST(int i) {
  const TPISST& st = NFe.Det[i].Imposto.PISST;
  // An uninformed indicator is passed as an empty string, which EscreverContribuicaoST reads as
  // leaving the field out.
  EscreverContribuicaoST(Gerador, FUsar_tcDe4, NFe.infNFe.Versao(), kPISST, st.vBc, st.pPis,
                         st.qBCProd, st.vAliqProd, st.vPIS,
                         st.indSomaPISST == TIndSomaPISST::ispNenhum
                             ? std::string()
                             : IndSomaPISSTToCode(st.indSomaPISST));
}

void TNFeW::EscreverCOFINSST(int i) {
  const TCOFINSST& st = NFe.Det[i].Imposto.COFINSST;
  EscreverContribuicaoST(Gerador, FUsar_tcDe4, NFe.infNFe.Versao(), kCOFINSST, st.vBC,
                         st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS,
                         st.indSomaCOFINSST == TIndSomaCOFINSST::iscNenhum
                             ? std::string()
                             : IndSomaCOFINSSTToCode(st.indSomaCOFINSST));
}

void TNFeW::EscreverObsItem(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  // obsItem is written only when some observation has text; an observation with a name but no text
  // is dropped along with its name.
  if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return;
  Gerador.wGrupo("obsItem", "VA01");
  if (!det.obsCont.xTexto.empty())
    EscreverObservacao(Gerador, "obsCont", "VA02", "VA03", "VA04", det.obsCont);
  if (!det.obsFisco.xTexto.empty())
    EscreverObservacao(Gerador, "obsFisco", "VA05", "VA06", "VA07", det.obsFisco);
  Gerador.wGrupo("/obsItem");
}

}  // namespace nfe

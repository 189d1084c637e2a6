// The item's service tax (ISSQN), returned-goods tax (impostoDevol) and the
// interstate ICMS share of the destination state (ICMSUFDest).
#include <string>

#include "formats/nfe_writer.h"
#include "model/fiscal_text.h"
#include "model/tax_codes.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Writes a required rate field with minimum length 1. usarDe4 picks the format and the maximum
// length together, as either tcDe4 with 7 or tcDe2 with 5.
void Taxa(TGerador& g, bool usarDe4, std::string_view id, std::string_view tag, Currency valor,
          std::string_view descricao) {
  g.wCampo(EscolherVariant(usarDe4, T::tcDe4, T::tcDe2), id, tag, 1,
           EscolherVariant<int16_t>(usarDe4, 7, 5), 1, valor, descricao);
}

}  // namespace

void TNFeW::EscreverISSQN(int i) {
  const TISSQN& iss = NFe.Det[i].Imposto.ISSQN;
  const double versao = NFe.infNFe.Versao();
  // The group is written only when something is set: a positive vBC, vAliq, vISSQN or cMunFG, or a
  // non-empty cListServ. An all-zero item without a service code gets no ISSQN group.
  if (!(iss.vBC > 0 || iss.vAliq > 0 || iss.vISSQN > 0 || iss.cMunFG > 0 || !iss.cListServ.empty()))
    return;

  Gerador.wGrupo("ISSQN", "U01");
  Gerador.wCampo(T::tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  Taxa(Gerador, FUsar_tcDe4, "U03", "vAliq", iss.vAliq, "Alíquota");
  Gerador.wCampo(T::tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN,
                 "Valor do Imposto sobre Serviço de Qualquer Natureza");
  Gerador.wCampo(T::tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  // The code is written before it is checked, so an invalid code still goes into the XML next to
  // its alert.
  if (!CodigoMunicipioValido(iss.cMunFG))
    Gerador.wAlerta("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");

  // From 3.10 the code is exactly five characters in the NN.NN form; earlier layouts take three or
  // four characters.
  if (versao >= 3.10)
    Gerador.wCampo(T::tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ,
                   "Lista Prestação de Serviços");
  else
    Gerador.wCampo(T::tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ,
                   "Lista Prestação de Serviços");
  if (Opcoes.ValidarListaServicos && !iss.cListServ.empty()) {
    // NN.NN from 3.10: the key is the code without its point.
    const std::string chave =
        versao >= 3.10 ? Copy(iss.cListServ, 1, 2) + Copy(iss.cListServ, 4, 2) : iss.cListServ;
    // With 1-based Copy, 14.01 gives 14 + 01 = 1401. Before 3.10 the whole code is the key. A key
    // that is not a number becomes 0 through StrToIntDef and is checked like any other value.
    if (!ItemListaServicoValido(static_cast<int>(StrToIntDef(chave, 0))))
      Gerador.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido");
  }

  // Only 2.x layouts carry cSitTrib under U07; from 3.10 U07 is vDeducao instead. Versions from
  // 3.00 up to below 3.10 write neither field.
  if (versao >= 2.0 && versao < 3.0)
    Gerador.wCampo(T::tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToCode(iss.cSitTrib),
                   "Código de Tributação do ISSQN");

  // Within the 3.10 block indISS and indIncentivo are required, and every other field is optional.
  if (versao >= 3.10) {
    Gerador.wCampo(T::tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
    Gerador.wCampo(T::tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
    Gerador.wCampo(T::tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond,
                   "Valor Desconto Incondicionado");
    Gerador.wCampo(T::tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond,
                   "Valor Desconto Condicionado");
    Gerador.wCampo(T::tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
    Gerador.wCampo(T::tcStr, "U13", "indISS", 1, 1, 1, IndISSToCode(iss.indISS),
                   "Indicador da Exigibilidade do ISS");
    Gerador.wCampo(T::tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    Gerador.wCampo(T::tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    Gerador.wCampo(T::tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    Gerador.wCampo(T::tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    Gerador.wCampo(T::tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoToCode(iss.indIncentivo),
                   "Indicador de Incentivo Fiscal");
  }
  Gerador.wGrupo("/ISSQN");
}

void TNFeW::EscreverImpostoDevol(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  // Written with no condition of its own; pDevol and vIPIDevol are both required fields.
  Gerador.wGrupo("impostoDevol", "U50");
  Gerador.wCampo(T::tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol,
                 "Percentual da Mercadoria Devolvida");
  Gerador.wGrupo("IPI", "U60");
  Gerador.wCampo(T::tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
  Gerador.wGrupo("/IPI");
  Gerador.wGrupo("/impostoDevol");
}

void TNFeW::EscreverICMSUFDest(int i) {
  const TICMSUFDest& d = NFe.Det[i].Imposto.ICMSUFDest;
  Gerador.wGrupo("ICMSUFDest", "NA01");
  Gerador.wCampo(T::tcDe2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest,
                 "Valor da BC do ICMS na UF do destinatário");
  // vBCFCPUFDest exists only from 4.00; earlier versions go straight from vBCUFDest to pFCPUFDest.
  if (NFe.infNFe.Versao() >= 4.0)
    Gerador.wCampo(T::tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, d.vBCFCPUFDest,
                   "Valor da BC do ICMS na UF do destinatário");
  // The three rates go through Taxa and follow FUsar_tcDe4, while pICMSInter keeps two decimals
  // whatever that flag says.
  Taxa(Gerador, FUsar_tcDe4, "NA05", "pFCPUFDest", d.pFCPUFDest,
       "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  Taxa(Gerador, FUsar_tcDe4, "NA07", "pICMSUFDest", d.pICMSUFDest,
       "Alíquota interna da UF do destinatário");
  Gerador.wCampo(T::tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter,
                 "Alíquota interestadual das UF envolvidas");
  Taxa(Gerador, FUsar_tcDe4, "NA11", "pICMSInterPart", d.pICMSInterPart,
       "Percentual provisório de partilha entre os Estados");
  Gerador.wCampo(T::tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest,
                 "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  Gerador.wCampo(T::tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest,
                 "Valor do ICMS de partilha para a UF do destinatário");
  Gerador.wCampo(T::tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet,
                 "Valor do ICMS de partilha para a UF do remetente");
  Gerador.wGrupo("/ICMSUFDest");
}

}  // namespace nfe

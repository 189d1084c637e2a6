// Transport (carrier, withheld ICMS, vehicle, trailers, volumes) and billing
// (invoice and instalments).
#include <string>

#include "formats/nfe_writer.h"
#include "model/document_codes.h"
#include "model/fiscal_text.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Alert texts. kMaximo is followed by the limit, giving for example "Máximo 5" for trailers.
constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";
constexpr std::string_view kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";
constexpr int kMaxReboques = 5;
constexpr int kMaxDuplicatas = 120;

// Trims before testing, so a field holding only spaces counts as blank in the group triggers.
bool EmBranco(std::string_view s) { return Trim(s).empty(); }

}  // namespace

// modFrete is required and always written. Each sub-writer decides for itself whether its group
// appears. The call order fixes the element order, which puts vagao and balsa between the trailers
// and the volumes.
void TNFeW::EscreverTransp() {
  const TTransp& t = NFe.Transp;
  Gerador.wGrupo("transp", "X01");
  Gerador.wCampo(T::tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteToCode(t.modFrete),
                 "Modalidade do Frete");
  EscreverTransporta();
  EscreverRetTransp();
  EscreverVeicTransp();
  EscreverReboque();
  Gerador.wCampo(T::tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
  Gerador.wCampo(T::tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
  EscreverVol();
  Gerador.wGrupo("/transp");
}

// Skips the carrier group when all six fields are blank. Once any of them is filled the group is
// opened even if nothing inside gets written; an IE of lower-case isento, for example, gives an
// empty transporta element.
void TNFeW::EscreverTransporta() {
  const TTransporta& t = NFe.Transp.Transporta;
  if (EmBranco(t.CNPJCPF) && EmBranco(t.xNome) && EmBranco(t.IE) && EmBranco(t.xEnder) &&
      EmBranco(t.xMun) && EmBranco(t.UF))
    return;
  TGerador& g = Gerador;

  g.wGrupo("transporta", "X03");
  // The CPF or CNPJ element is attempted only when a number is given. The tests show punctuation
  // removed, with an 11-digit number written as CPF and a 14-digit one as CNPJ.
  if (!EmBranco(t.CNPJCPF)) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  g.wCampo(T::tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
  if (Trim(t.IE) == "ISENTO") {
    g.wCampo(T::tcStr, "X07", "IE", 2, 14, 0, t.IE, "Inscrição Estadual");
  } else {
    g.wCampo(T::tcStr, "X07", "IE", 2, 14, 0, SoDigitos(t.IE), "Inscrição Estadual");
    // Validation depends on the option and checks the raw IE against the carrier's UF. An empty IE
    // is never checked.
    if (Opcoes.ValidarInscricoes && !t.IE.empty() && !IEValidaNaUF(t.IE, t.UF))
      g.wAlerta("X07", "IE", "Inscrição Estadual", kConteudoInvalido);
  }
  g.wCampo(T::tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  g.wCampo(T::tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  // UF is written and checked only when given, so a carrier with just a name raises no UF alert.
  if (!EmBranco(t.UF)) {
    g.wCampo(T::tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    if (!SiglaUFValida(t.UF)) g.wAlerta("X10", "UF", "Sigla da UF", kConteudoInvalido);
  }
  g.wGrupo("/transporta");
}

// Opens the withheld ICMS group when any amount is positive, CFOP is not blank or cMunFG is
// positive. Once the group is open every field is required, so a CFOP of 5.352 alone writes four
// 0.00 amounts, CFOP 5352 and cMunFG 0.
void TNFeW::EscreverRetTransp() {
  const TretTransp& t = NFe.Transp.retTransp;
  const Currency zero;
  if (!(t.vServ > zero || t.vBCRet > zero || t.pICMSRet > zero || t.vICMSRet > zero ||
        !EmBranco(t.CFOP) || t.cMunFG > 0))
    return;
  TGerador& g = Gerador;

  g.wGrupo("retTransp", "X11");
  g.wCampo(T::tcDe2, "X12", "vServ", 1, 15, 1, t.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
           "Serviço");
  g.wCampo(T::tcDe2, "X13", "vBCRet", 1, 15, 1, t.vBCRet, "BC da Retenção do ICMS");
  g.wCampo(T::tcDe2, "X14", "pICMSRet", 1, 5, 1, t.pICMSRet, "Alíquota da Retenção");
  g.wCampo(T::tcDe2, "X15", "vICMSRet", 1, 15, 1, t.vICMSRet, "Valor do ICMS Retido");
  g.wCampo(T::tcEsp, "X16", "CFOP", 4, 4, 1, SoDigitos(t.CFOP), "CFOP");
  // cMunFG is written as its decimal text with length 7. A zero gives "0", which draws a too-short
  // alert as well as the invalid-code alert below.
  g.wCampo(T::tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(t.cMunFG), "Código do Município FG");
  if (!CodigoMunicipioValido(t.cMunFG))
    g.wAlerta("X17", "cMunFG", "Código do Município FG", kConteudoInvalido);
  g.wGrupo("/retTransp");
}

// Opens the vehicle group when the plate, UF or RNTC is filled. The plate is required, so a
// vehicle given only an RNTC gets an empty placa element and an alert.
void TNFeW::EscreverVeicTransp() {
  const TveicTransp& v = NFe.Transp.veicTransp;
  if (EmBranco(v.placa) && EmBranco(v.UF) && EmBranco(v.RNTC)) return;
  TGerador& g = Gerador;

  g.wGrupo("veicTransp", "X18");
  g.wCampo(T::tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
  g.wCampo(T::tcStr, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF");
  // UF is optional; an empty one is neither written nor checked.
  if (!v.UF.empty() && !SiglaUFValida(v.UF))
    g.wAlerta("X20", "UF", "Sigla da UF", kConteudoInvalido);
  g.wCampo(T::tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC,
           "Registro Nacional de Transportador de Carga (ANTT)");
  g.wGrupo("/veicTransp");
}

void TNFeW::EscreverReboque() {
  const TreboqueCollection& reboques = NFe.Transp.Reboque;
  TGerador& g = Gerador;
  // The limit alert is raised before any trailer is written, so it comes ahead of every
  // per-trailer UF alert. All trailers are still written: six trailers give six reboque groups and
  // one limit alert.
  if (reboques.Count() > kMaxReboques)
    g.wAlerta("X22", "reboque", "Reboque", std::string(kMaximo) + std::to_string(kMaxReboques));

  for (int i = 0; i < reboques.Count(); ++i) {
    const TreboqueCollectionItem& r = reboques[i];
    g.wGrupo("reboque", "X22");
    g.wCampo(T::tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do Veículo");
    g.wCampo(T::tcStr, "X24", "UF", 2, 2, 0, r.UF, "Sigla da UF");
    if (!r.UF.empty() && !SiglaUFValida(r.UF))
      g.wAlerta("X24", "UF", "Sigla da UF", kConteudoInvalido);
    g.wCampo(T::tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC,
             "Registro Nacional de Transportador de Carga (ANTT)");
    g.wGrupo("/reboque");
  }
}

void TNFeW::EscreverVol() {
  const TVolCollection& volumes = NFe.Transp.Vol;
  TGerador& g = Gerador;
  // One vol group per volume. qVol is required, so an empty volume still writes qVol 0. The
  // weights use three decimals, so 10.5 becomes 10.500, and the seals of volume i follow them.
  for (int i = 0; i < volumes.Count(); ++i) {
    const TVolCollectionItem& v = volumes[i];
    g.wGrupo("vol", "X26");
    g.wCampo(T::tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
    g.wCampo(T::tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
    g.wCampo(T::tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
    g.wCampo(T::tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
    g.wCampo(T::tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
    g.wCampo(T::tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
    EscreverLacres(i);
    g.wGrupo("/vol");
  }
}

// i indexes NFe.Transp.Vol and must be a valid position; EscreverVol passes its own loop index.
void TNFeW::EscreverLacres(int i) {
  const TLacresCollection& lacres = NFe.Transp.Vol[i].Lacres;
  for (int j = 0; j < lacres.Count(); ++j) {
    Gerador.wGrupo("lacres", "X33");
    Gerador.wCampo(T::tcStr, "X34", "nLacre", 1, 60, 1, lacres[j].nLacre, "Número dos Lacres");
    Gerador.wGrupo("/lacres");
  }
}

// Skips billing when the invoice number is blank, no invoice amount is positive and there are no
// instalments. Otherwise cobr holds the invoice, if any, followed by the instalments.
void TNFeW::EscreverCobr() {
  const TCobr& c = NFe.Cobr;
  const Currency zero;
  if (EmBranco(c.Fat.nFat) && !(c.Fat.vOrig > zero) && !(c.Fat.vDesc > zero) &&
      !(c.Fat.vLiq > zero) && c.Dup.Count() == 0)
    return;
  Gerador.wGrupo("cobr", "Y01");
  EscreverFat();
  EscreverDup();
  Gerador.wGrupo("/cobr");
}

void TNFeW::EscreverFat() {
  const TFat& f = NFe.Cobr.Fat;
  const Currency zero;
  // Repeats the invoice test so that billing made of instalments alone has no fat element.
  if (EmBranco(f.nFat) && !(f.vOrig > zero) && !(f.vDesc > zero) && !(f.vLiq > zero)) return;
  // Invoice fields are required only when the option is on and the layout is 4.00 or later. In any
  // other case they are optional, and a vLiq of 15.50 alone writes just vLiq.
  const int16_t ocorrencia = Opcoes.CamposFatObrigatorios && VersaoAoMenos(4.00) ? 1 : 0;
  TGerador& g = Gerador;

  g.wGrupo("fat", "Y02");
  g.wCampo(T::tcStr, "Y03", "nFat", 1, 60, ocorrencia, f.nFat, "Número da fatura");
  g.wCampo(T::tcDe2, "Y04", "vOrig", 1, 15, ocorrencia, f.vOrig, "Valor Original da Fatura");
  g.wCampo(T::tcDe2, "Y05", "vDesc", 1, 15, ocorrencia, f.vDesc, "Valor do desconto");
  g.wCampo(T::tcDe2, "Y06", "vLiq", 1, 15, ocorrencia, f.vLiq, "Valor Líquido da Fatura");
  g.wGrupo("/fat");
}

void TNFeW::EscreverDup() {
  const TDupCollection& duplicatas = NFe.Cobr.Dup;
  // nDup and dVenc are required only from 4.00; vDup is always required.
  const int16_t ocorrencia = VersaoAoMenos(4.00) ? 1 : 0;
  TGerador& g = Gerador;
  for (int i = 0; i < duplicatas.Count(); ++i) {
    const TDupCollectionItem& d = duplicatas[i];
    g.wGrupo("dup", "Y07");
    g.wCampo(T::tcStr, "Y08", "nDup", 1, 60, ocorrencia, d.nDup, "Número da duplicata");
    g.wCampo(T::tcDat, "Y09", "dVenc", 10, 10, ocorrencia, d.dVenc, "Data de vencimento");
    g.wCampo(T::tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
    g.wGrupo("/dup");
  }
  // The limit is checked after the loop, so this alert follows any alerts raised while writing the
  // instalments, and all instalments are still written.
  if (duplicatas.Count() > kMaxDuplicatas)
    g.wAlerta("Y07", "dup", "Numero do item",
              std::string(kMaximo) + std::to_string(kMaxDuplicatas));
}

}  // namespace nfe

// Groups that close the document after the payments: intermediary,
// additional information, export, purchase, sugar cane and the technical
// responsible with its CSRT hash.
#include <string>

#include "formats/nfe_writer.h"
#include "model/document_codes.h"
#include "model/fiscal_text.h"
#include "model/municipalities.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Maximo appends the limit to this text, so Maximo(10) ends in "Máximo 10".
constexpr std::string_view kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";
constexpr std::string_view kTamanhoMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr int kMaxObservacoes = 10;
constexpr int kMaxProcessos = 100;
constexpr int kMaxFornecimentos = 31;
constexpr int kMaxDeducoes = 10;
constexpr size_t kMaxXCampo = 20;

// Text made only of blanks counts as absent when deciding whether a group is written.
bool EmBranco(std::string_view s) { return Trim(s).empty(); }

std::string Maximo(int limite) { return std::string(kMaximo) + std::to_string(limite); }

// Characters, not UTF-8 bytes, as the generator counts sizes.
size_t Caracteres(std::string_view s) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Observação" is 11
  // bytes but 10 characters.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The attribute value goes into the group text as it is, blanks included;
// only what would break the markup is escaped (control characters, which no
// XML text may hold, become blanks).
std::string ValorDeAtributo(std::string_view s) {
  std::string r = EscaparMarcacao(s, true);
  for (char& c : r) {
    // Tab, LF and CR are kept; every other byte below 0x20 becomes a blank.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  }
  return r;
}

void AlertarXCampo(TGerador& g, std::string_view id, std::string_view xCampo) {
  // Limits are measured on the trimmed text: "  Lote  " counts as 4 characters, 21 characters
  // raise the size alert, and blanks only raise "Nenhum valor informado".
  const std::string aparado = Trim(xCampo);
  if (Caracteres(aparado) > kMaxXCampo)
    g.wAlerta(id, "xCampo", "Identificação do Campo", kTamanhoMaior);
  else if (aparado.empty())
    g.wAlerta(id, "xCampo", "Identificação do Campo", kNenhumValor);
}

}  // namespace

void TNFeW::EscreverInfIntermed() {
  const TinfIntermed& i = NFe.infIntermed;
  // Written when either field is non-blank; both are then written as required, so a blank one
  // shows up in the field checks.
  if (EmBranco(i.CNPJ) && EmBranco(i.idCadIntTran)) return;
  Gerador.wGrupo("infIntermed", "YB01");
  Gerador.wCampo(T::tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
  Gerador.wCampo(T::tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
                 "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  Gerador.wGrupo("/infIntermed");
}

void TNFeW::EscreverInfAdic() {
  const TInfAdic& a = NFe.InfAdic;
  // infAdic is skipped only when both texts are blank and all three lists are empty.
  if (EmBranco(a.infAdFisco) && EmBranco(a.infCpl) && a.obsCont.Count() == 0 &&
      a.obsFisco.Count() == 0 && a.procRef.Count() == 0)
    return;
  Gerador.wGrupo("infAdic", "Z01");
  Gerador.wCampo(T::tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
                 "Informações adicionais de interesse do Fisco");
  Gerador.wCampo(T::tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
                 "Informações complementares de interesse do contribuinte");
  EscreverObsCont();
  EscreverObsFisco();
  EscreverProcRef();
  Gerador.wGrupo("/infAdic");
}

void TNFeW::EscreverObsCont() {
  const TobsContCollection& notas = NFe.InfAdic.obsCont;
  TGerador& g = Gerador;
  // More than ten entries raise an alert, yet every entry is still written.
  if (notas.Count() > kMaxObservacoes)
    g.wAlerta("Z04", "obsCont", "Observações de interesse do contribuite", Maximo(kMaxObservacoes));
  for (int i = 0; i < notas.Count(); ++i) {
    const TobsContCollectionItem& n = notas[i];
    // The taxpayer's field name keeps its blanks.
    g.wGrupo("obsCont xCampo=\"" + ValorDeAtributo(n.xCampo) + "\"", "Z04");
    AlertarXCampo(g, "ZO5", n.xCampo);
    g.wCampo(T::tcStr, "Z06", "xTexto", 1, 60, 1, n.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsCont");
  }
}

void TNFeW::EscreverObsFisco() {
  const TobsFiscoCollection& notas = NFe.InfAdic.obsFisco;
  TGerador& g = Gerador;
  if (notas.Count() > kMaxObservacoes)
    g.wAlerta("Z07", "obsFisco", "Observações de interesse do fisco", Maximo(kMaxObservacoes));
  for (int i = 0; i < notas.Count(); ++i) {
    const TobsFiscoCollectionItem& n = notas[i];
    g.wGrupo("obsFisco xCampo=\"" + ValorDeAtributo(Trim(n.xCampo)) + "\"", "Z07");
    AlertarXCampo(g, "ZO8", n.xCampo);
    g.wCampo(T::tcStr, "Z09", "xTexto", 1, 60, 1, n.xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsFisco");
  }
}

void TNFeW::EscreverProcRef() {
  const TprocRefCollection& processos = NFe.InfAdic.procRef;
  TGerador& g = Gerador;
  for (int i = 0; i < processos.Count(); ++i) {
    const TprocRefCollectionItem& p = processos[i];
    g.wGrupo("procRef", "Z10");
    g.wCampo(T::tcStr, "Z11", "nProc", 1, 60, 1, p.nProc,
             "Identificador do processo ou ato concessório");
    g.wCampo(T::tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoToCode(p.indProc),
             "Indicador da origem do processo");
    // tpAto is written only for a SEFAZ process that has an act type set.
    if (p.indProc == TpcnIndicadorProcesso::ipSEFAZ && p.tpAto != TtpAto::taNenhum)
      g.wCampo(T::tcStr, "Z13", "tpAto", 2, 2, 0, TpAtoToCode(p.tpAto), "Tipo do Ato Concessório");
    g.wGrupo("/procRef");
  }
  // The count check comes after the loop here, so the alert follows the written groups.
  if (processos.Count() > kMaxProcessos) g.wAlerta("Z10", "procRef", "", Maximo(kMaxProcessos));
}

void TNFeW::EscreverExporta() {
  const TExporta& e = NFe.exporta;
  TGerador& g = Gerador;
  constexpr std::string_view kDescricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  // From 3.10 the fields are UFSaidaPais, xLocExporta and xLocDespacho; earlier layouts use
  // UFEmbarq and xLocEmbarq. Either way the group is skipped when both key fields are blank.
  if (VersaoAoMenos(3.10)) {
    if (EmBranco(e.UFSaidaPais) && EmBranco(e.xLocExporta)) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(T::tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, kDescricaoUF);
    if (!SiglaUFValida(e.UFSaidaPais))
      g.wAlerta("ZA02", "UFSaidaPais", kDescricaoUF, "Conteúdo inválido");
    g.wCampo(T::tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta,
             "Local onde ocorrerá o embarque dos produtos");
    g.wCampo(T::tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
  } else {
    if (EmBranco(e.UFembarq) && EmBranco(e.xLocEmbarq)) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(T::tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, kDescricaoUF);
    if (!SiglaUFValida(e.UFembarq))
      g.wAlerta("ZA02", "UFEmbarq", kDescricaoUF, "Conteúdo inválido");
    g.wCampo(T::tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq,
             "Local onde ocorrerá o embarque dos produtos");
  }
  g.wGrupo("/exporta");
}

void TNFeW::EscreverCompra() {
  const TCompra& c = NFe.compra;
  if (EmBranco(c.xNEmp) && EmBranco(c.xPed) && EmBranco(c.xCont)) return;
  Gerador.wGrupo("compra", "ZB01");
  Gerador.wCampo(T::tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  Gerador.wCampo(T::tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  Gerador.wCampo(T::tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  Gerador.wGrupo("/compra");
}

void TNFeW::EscreverCana() {
  const TCana& c = NFe.cana;
  // Written if any of safra, ref, forDia or deduc is present. The totals are then always written,
  // and forDia and deduc fall between them in layout order.
  if (EmBranco(c.safra) && EmBranco(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0) return;
  TGerador& g = Gerador;
  g.wGrupo("cana", "ZC01");
  g.wCampo(T::tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
  g.wCampo(T::tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
  EscreverForDia();
  g.wCampo(T::tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
  g.wCampo(T::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
  g.wCampo(T::tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
  EscreverDeduc();
  g.wCampo(T::tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
  g.wCampo(T::tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
  g.wCampo(T::tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
  g.wGrupo("/cana");
}

void TNFeW::EscreverForDia() {
  const TForDiaCollection& dias = NFe.cana.fordia;
  TGerador& g = Gerador;
  if (dias.Count() > kMaxFornecimentos)
    g.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", Maximo(kMaxFornecimentos));
  // The day is an attribute, and a group opened with one is never taken off
  // the alert path when closed; keep it off the path, as obsCont is.
  const std::string ignorados = g.FIgnorarTagNivel;
  // An empty list starts as "|forDia|" so the entry is delimited on both sides; otherwise the
  // existing text already ends with "|". For example, "…|obsFisco|" becomes "…|obsFisco|forDia|".
  g.FIgnorarTagNivel += ignorados.empty() ? "|forDia|" : "forDia|";
  for (int i = 0; i < dias.Count(); ++i) {
    g.wGrupo("forDia dia=\"" + std::to_string(dias[i].dia) + "\"", "ZC04");
    g.wCampo(T::tcDe10, "ZC06", "qtde", 11, 21, 1, dias[i].qtde, "Quantidade");
    g.wGrupo("/forDia");
  }
  // Restored after the loop so the extra entry affects only these groups.
  g.FIgnorarTagNivel = ignorados;
}

void TNFeW::EscreverDeduc() {
  const TDeducCollection& deducoes = NFe.cana.deduc;
  TGerador& g = Gerador;
  if (deducoes.Count() > kMaxDeducoes)
    g.wAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", Maximo(kMaxDeducoes));
  for (int i = 0; i < deducoes.Count(); ++i) {
    g.wGrupo("deduc", "ZC10");
    g.wCampo(T::tcStr, "ZC11", "xDed", 1, 60, 1, deducoes[i].xDed, "Descrição da Dedução");
    g.wCampo(T::tcDe2, "ZC12", "vDed", 1, 15, 1, deducoes[i].vDed, "Valor da Dedução");
    g.wGrupo("/deduc");
  }
}

void TNFeW::EscreverInfRespTec() {
  const TinfRespTec& r = NFe.infRespTec;
  // Unlike the other groups, this test checks CNPJ for emptiness without trimming.
  if (r.CNPJ.empty()) return;
  TGerador& g = Gerador;
  g.wGrupo("infRespTec", "#081");
  g.wCampoCNPJ("#82", r.CNPJ, 1058, true);
  g.wCampo(T::tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome do Contato");
  g.wCampo(T::tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de Email");
  g.wCampo(T::tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
  // The identifier and the code come from the writer's settings; the hash
  // binds the code to this very document's key.
  if (IdCSRT != 0 && !CSRT.empty()) {
    g.wCampo(T::tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
             "Identificador CSRT - Código de Segurança do Responsável Técnico");
    // FChaveNFe is set at the start of GerarXml, so the hash always uses the key of the current
    // run.
    g.wCampo(T::tcStr, "#087", "hashCSRT", 28, 28, 1, MontarHashCSRT(CSRT, FChaveNFe),
             "Hash do CSRT - Código de Segurança do Responsável Técnico");
  }
  g.wGrupo("/infRespTec");
}

}  // namespace nfe

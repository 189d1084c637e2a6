// The parties: issuer, issuing office, recipient, pick-up and delivery places
// and the parties authorised to obtain the XML.
#include <string>

#include "formats/nfe_writer.h"
#include "model/codes.h"
#include "model/fiscal_text.h"
#include "model/municipalities.h"
#include "platform/text.h"

namespace nfe {

namespace {

using enum TpcnTipoCampo;

constexpr const char* kConteudoInvalido = "Conteúdo inválido";
constexpr const char* kIsento = "ISENTO";
constexpr const char* kDescIE = "Inscrição Estadual";
constexpr const char* kDescCMun = "Código do Município";
constexpr const char* kDescUF = "Sigla da UF";
constexpr const char* kDescCPais = "Código do País";
// The only country treated as Brazil by ResolverMunicipioUF; every other value, 0 included, counts
// as abroad there.
constexpr int kBrasil = 1058;

// Pick-up and delivery places share their fields; only the letter of the
// layout IDs and the municipality values differ.
void EscreverLocal(TGerador& g, const TLocal& local, const std::string& grupo, const std::string& l,
                   int cMun, const std::string& xMun, const std::string& uf) {
  // Each ID is the letter plus a suffix; for example F with 07 gives F07. The pick-up place passes
  // F and the delivery place passes G.
  g.wGrupo(grupo, l + "01");
  // The last flag is false here, unlike in the issuer's call; the parties test shows a ten-digit
  // pick-up CPF written without padding.
  g.wCampoCNPJCPF(l + "02", l + "02a", local.CNPJCPF, true, false);
  g.wCampo(tcStr, l + "02b", "xNome", 2, 60, 0, local.xNome, "Razão Social ou Nome");
  g.wCampo(tcStr, l + "03", "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
  g.wCampo(tcStr, l + "04", "nro", 1, 60, 1, local.nro, "Número");
  g.wCampo(tcStr, l + "05", "xCpl", 1, 60, 0, local.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, l + "06", "xBairro", 1, 60, 1, local.xBairro, "Bairro");
  g.wCampo(tcInt, l + "07", "cMun", 1, 7, 1, cMun, kDescCMun);
  if (!CodigoMunicipioValido(cMun)) g.wAlerta(l + "07", "cMun", kDescCMun, kConteudoInvalido);
  g.wCampo(tcStr, l + "08", "xMun", 2, 60, 1, xMun, "Nome do Município");
  g.wCampo(tcStr, l + "09", "UF", 2, 2, 1, uf, kDescUF);
  if (!SiglaUFValida(uf)) g.wAlerta(l + "09", "UF", kDescUF, kConteudoInvalido);
  g.wCampo(tcInt, l + "10", "CEP", 8, 8, 0, local.CEP, "CEP");
  g.wCampo(tcInt, l + "11", "cPais", 2, 4, 0, local.cPais, kDescCPais);
  // Country 0 is not checked; any other code that VerificarCodigoPais does not answer with 1 is
  // alerted, and the code is still written.
  if (local.cPais > 0 && VerificarCodigoPais(local.cPais) != 1)
    g.wAlerta(l + "11", "cPais", kDescCPais, kConteudoInvalido);
  g.wCampo(tcStr, l + "12", "xPais", 2, 60, 0, local.xPais, "Nome do País");
  g.wCampo(tcStr, l + "13", "fone", 6, 14, 0, SoDigitos(local.fone), "Telefone");
  g.wCampo(tcStr, l + "14", "email", 1, 60, 0, local.Email, "Endereço de Email");
  // Only the exact uppercase exemption word is kept as written, and then the field is required.
  // Any other value keeps only its digits and becomes optional, so a value with no digits is left
  // out.
  if (local.IE == kIsento)
    g.wCampo(tcStr, l + "15", "IE", 0, 14, 1, local.IE, kDescIE);
  else
    g.wCampo(tcStr, l + "15", "IE", 2, 14, 0, SoDigitos(local.IE), kDescIE);
  g.wGrupo("/" + grupo);
}

}  // namespace

// Only 1058 keeps the given municipality and state. Any other country, 0 included, gets 9999999,
// EXTERIOR and EX whatever was stored.
TNFeW::TMunicipioUF TNFeW::ResolverMunicipioUF(int cPais, int cMun, const std::string& xMun,
                                               const std::string& UF) {
  TMunicipioUF r;
  if (cPais == kBrasil) {
    r.cMun = cMun;
    r.xMun = xMun;
    r.UF = UF;
  } else {
    r.cMun = 9999999;
    r.xMun = "EXTERIOR";
    r.UF = "EX";
  }
  if (!Opcoes.NormatizarMunicipios) return r;

  // At most one look-up runs. A missing code is found from the name and state; otherwise a missing
  // name is found from the code. Abroad values trigger neither. For example, cMun 0 with
  // mossoro/RN yields 2408003 and keeps the given name. A name missing from the table leaves 0,
  // which the address writer then alerts.
  if (r.cMun == 0 && r.xMun != "EXTERIOR") {
    r.cMun = CodigoMunicipioPorNome(r.xMun, r.UF, Opcoes.PathArquivoMunicipios);
  } else if (r.xMun.empty() && r.cMun != 9999999) {
    // The parties test shows the state following the code as well: 3550308 given with RJ is
    // written as SP. A missing table folder makes the run throw.
    r.xMun = NomeMunicipioPorCodigo(r.cMun, r.UF, Opcoes.PathArquivoMunicipios, true);
  }
  return r;
}

void TNFeW::EscreverEmit() {
  const TEmit& emit = NFe.Emit;
  Gerador.wGrupo("emit", "C01");
  Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  EscreverEnderEmit();
  // Set back to this group's ID after the nested address group, before the issuer's remaining
  // fields.
  Gerador.IDNivel = "C01";
  Gerador.wCampo(tcStr, "C17", "IE", 0, 14, 1, emit.IE == kIsento ? emit.IE : SoDigitos(emit.IE),
                 kDescIE);
  // Checks are skipped when the tax office issues the document. The state comes from Ide.cUF, not
  // from the address. An empty IE gets the no-value alert rather than the invalid-content alert.
  if (Opcoes.ValidarInscricoes && NFe.Ide.procEmi != TpcnProcessoEmissao::peAvulsaFisco) {
    if (emit.IE.empty())
      Gerador.wAlerta("C17", "IE", kDescIE, "Nenhum valor informado");
    else if (!IEValidaNaUF(emit.IE, SiglaUFDoCodigo(NFe.Ide.cUF)))
      Gerador.wAlerta("C17", "IE", kDescIE, kConteudoInvalido);
  }
  Gerador.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST,
                 "Inscrição Estadual do Substituto tributário");
  Gerador.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // CNAE is written only together with a municipal registration; without IM it is dropped even
  // when set.
  if (!emit.IM.empty())
    Gerador.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE,
                   "Classificação Nacional de Atividades Econômicas");
  if (VersaoAoMenos(2.00))
    Gerador.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTToCode(emit.CRT),
                   "Código de Regime Tributário");
  Gerador.wGrupo("/emit");
}

void TNFeW::EscreverEnderEmit() {
  const TenderEmit& ender = NFe.Emit.EnderEmit;
  // The issuer is always in Brazil, whatever its stored country says.
  const TMunicipioUF m = ResolverMunicipioUF(kBrasil, ender.cMun, ender.xMun, ender.UF);
  Gerador.wGrupo("enderEmit", "C05");
  Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "C07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "C10", "cMun", 1, 7, 1, m.cMun, kDescCMun);
  if (!CodigoMunicipioValido(m.cMun)) Gerador.wAlerta("C10", "cMun", kDescCMun, kConteudoInvalido);
  Gerador.wCampo(tcStr, "C11", "xMun", 2, 60, 1, m.xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "C12", "UF", 2, 2, 1, m.UF, kDescUF);
  if (!SiglaUFValida(m.UF)) Gerador.wAlerta("C12", "UF", kDescUF, kConteudoInvalido);
  Gerador.wCampo(tcInt, "C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
  // The constant 1058 is always written, so a stored 0 or a foreign code never reaches the XML;
  // xPais is written as stored.
  Gerador.wCampo(tcInt, "C14", "cPais", 4, 4, 0, kBrasil, kDescCPais);
  Gerador.wCampo(tcStr, "C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "C16", "fone", 6, 14, 0, SoDigitos(ender.fone), "Telefone");
  Gerador.wGrupo("/enderEmit");
}

void TNFeW::EscreverAvulsa() {
  const TAvulsa& avulsa = NFe.Avulsa;
  // A CNPJ made only of spaces counts as empty, and the whole group is skipped.
  if (Trim(avulsa.CNPJ).empty()) return;
  Gerador.wGrupo("avulsa", "D01");
  Gerador.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
  Gerador.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
  Gerador.wCampo(tcStr, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
  Gerador.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
  Gerador.wCampo(tcStr, "D06", "fone", 6, 14, 0, SoDigitos(avulsa.fone), "Telefone");
  Gerador.wCampo(tcStr, "D07", "UF", 2, 2, 1, avulsa.UF, kDescUF);
  if (!SiglaUFValida(avulsa.UF)) Gerador.wAlerta("D07", "UF", kDescUF, kConteudoInvalido);
  Gerador.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, avulsa.nDAR,
                 "Número do Documento Arrecadação de Receita");
  Gerador.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, avulsa.dEmi, "Data de emissão");
  Gerador.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
                 "Valor total constante no Documento de arrecadação de Receita");
  Gerador.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
  Gerador.wCampo(tcDat, "D12", "dPag", 10, 10, 0, avulsa.dPag,
                 "Data de pagamento do Documento de Arrecadação");
  Gerador.wGrupo("/avulsa");
}

void TNFeW::EscreverDest() {
  TDest& dest = NFe.Dest;
  const bool modelo55 = NFe.Ide.modelo == 55;
  const int16_t ocorrencia55 = modelo55 ? 1 : 0;
  std::string UF;

  Gerador.wGrupo("dest", "E01");
  // From 3.00 a foreign ID replaces CNPJ/CPF when one is stored, or when the address country is
  // set and is not Brazil. Here country 0 counts as unset, while ResolverMunicipioUF treats 0 as
  // abroad. So a 0-country address gets a CNPJ/CPF together with EXTERIOR municipality values. A
  // required foreign ID with minimum length 0 is written as an empty tag when it is empty.
  if (VersaoAoMenos(3.00) && (!dest.idEstrangeiro.empty() ||
                              (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != kBrasil)))
    Gerador.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                   "Documento de Identificação do Estrangeiro");
  else
    Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, modelo55, true);

  // Outside production the stored name never appears; the fixed homologation text takes its place.
  if (NFe.Ide.tpAmb == TpcnTipoAmbiente::taProducao)
    Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, ocorrencia55, dest.xNome, "Razão Social ou Nome");
  else
    Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, ocorrencia55,
                   "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                   "Razão Social ou Nome");

  // On model 55 the address is written even with an empty street, which raises its required-field
  // alerts. On other models it is written only when a street is stored. UF receives the resolved
  // state only when the address is written.
  if (modelo55 || !dest.EnderDest.xLgr.empty()) EscreverEnderDest(UF);
  Gerador.IDNivel = "E01";

  // Before 3.10 the indicator is not written, and the model's value is overwritten with
  // inContribuinte, so an exempt indicator cannot skip the IE block in those versions.
  if (VersaoAoMenos(3.10))
    Gerador.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestToCode(dest.indIEDest),
                   "Indicador da IE do Destinatário");
  else
    dest.indIEDest = TpcnindIEDest::inContribuinte;

  if (dest.indIEDest != TpcnindIEDest::inIsento && !(dest.IE.empty() && VersaoAoMenos(3.00))) {
    if (dest.IE.empty())
      Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, dest.IE, kDescIE);
    else if (dest.IE == kIsento)
      Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, dest.IE, kDescIE);
    else if (!(Trim(dest.IE).empty() && NFe.Ide.modelo == 65))
      Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, SoDigitos(dest.IE), kDescIE);
    // Validation uses the state from the written address; empty values and the exemption word are
    // never checked.
    if (Opcoes.ValidarInscricoes && !dest.IE.empty() && dest.IE != kIsento &&
        !IEValidaNaUF(dest.IE, UF))
      Gerador.wAlerta("E17", "IE", kDescIE, kConteudoInvalido);
  }

  Gerador.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  if (Opcoes.ValidarInscricoes && !dest.ISUF.empty() && !SUFRAMAValida(dest.ISUF))
    Gerador.wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", kConteudoInvalido);
  Gerador.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  Gerador.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  Gerador.wGrupo("/dest");
}

void TNFeW::EscreverEnderDest(std::string& UF) {
  const TenderDest& ender = NFe.Dest.EnderDest;
  const TMunicipioUF m = ResolverMunicipioUF(ender.cPais, ender.cMun, ender.xMun, ender.UF);
  Gerador.wGrupo("enderDest", "E05");
  Gerador.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "E07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "E10", "cMun", 1, 7, 1, m.cMun, kDescCMun);
  if (!CodigoMunicipioValido(m.cMun)) Gerador.wAlerta("E10", "cMun", kDescCMun, kConteudoInvalido);
  Gerador.wCampo(tcStr, "E11", "xMun", 2, 60, 1, m.xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "E12", "UF", 2, 2, 1, m.UF, kDescUF);
  if (!SiglaUFValida(m.UF)) Gerador.wAlerta("E12", "UF", kDescUF, kConteudoInvalido);
  Gerador.wCampo(tcInt, "E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
  // The stored country is written even when the municipality was replaced, as in 2496 next to
  // 9999999/EXTERIOR/EX.
  Gerador.wCampo(tcInt, "E14", "cPais", 2, 4, 0, ender.cPais, kDescCPais);
  if (ender.cPais > 0 && VerificarCodigoPais(ender.cPais) != 1)
    Gerador.wAlerta("E14", "cPais", kDescCPais, kConteudoInvalido);
  Gerador.wCampo(tcStr, "E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "E16", "fone", 6, 14, 0, SoDigitos(ender.fone), "Telefone");
  Gerador.wGrupo("/enderDest");
  // Handed back to EscreverDest for its IE check once all address fields are written.
  UF = m.UF;
}

void TNFeW::EscreverRetirada() {
  const TRetirada& retirada = NFe.Retirada;
  if (Trim(retirada.xLgr).empty()) return;
  // The pick-up place follows the issuer's country, not its own.
  const TMunicipioUF m =
      ResolverMunicipioUF(NFe.Emit.EnderEmit.cPais, retirada.cMun, retirada.xMun, retirada.UF);
  EscreverLocal(Gerador, retirada, "retirada", "F", m.cMun, m.xMun, m.UF);
}

void TNFeW::EscreverEntrega() {
  const TEntrega& entrega = NFe.Entrega;
  if (Trim(entrega.xLgr).empty()) return;
  // Delivery is written with its stored municipality and state, with no country-based replacement
  // and no look-up.
  EscreverLocal(Gerador, entrega, "entrega", "G", entrega.cMun, entrega.xMun, entrega.UF);
}

void TNFeW::EscreverAutXML() {
  for (int i = 0; i < NFe.autXML.Count(); ++i) {
    Gerador.wGrupo("autXML", "G50");
    Gerador.wCampoCNPJCPF("G51", "G52", NFe.autXML.GetItem(i).CNPJCPF, true, true);
    Gerador.wGrupo("/autXML");
  }
  // Every entry is written before the count is checked, so more than ten give one alert and no
  // shorter list.
  if (NFe.autXML.Count() > 10)
    Gerador.wAlerta("G50", "autXML", "",
                    "Número de ocorrências maior que o máximo permitido - Máximo 10");
}

}  // namespace nfe

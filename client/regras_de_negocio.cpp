/*
 * Checks an NF-e or NFC-e against rejection rules, each listed with the authority's code and text,
 * and returns one "code-message" line per breach. Rules sit in constant tables of TRegra: a code,
 * a message and a predicate over a shared TContexto plus optional targets such as an item, an
 * installment or a payment. AplicarRegrasDeNegocio walks the tables in a fixed order: document
 * rules, model rules, installments, download parties, then each item, whose amounts are folded
 * into TContexto::Somas for the totals tables, and finally payments. An amount overflow in any sum
 * stops the walk and becomes the last line. NotaFiscal and TNotasFiscais turn the lines into their
 * error texts.
 */
#include "client/regras_de_negocio.h"

#include <cmath>
#include <span>
#include <string_view>
#include <type_traits>

#include "client/notas_fiscais.h"
#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "model/document_codes.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/text.h"

namespace nfe {

namespace {

using TE = TpcnTipoEmissao;
using TP = TpcnPresencaComprador;
using TF = TpcnFinalidadeNFe;
using TD = TpcnDestinoOperacao;

// The municipality code a place must carry when its UF is EX; the recipient, pick-up and delivery
// checks all compare against it.
constexpr int MunicipioExterior = 9999999;
// ANP product code that the GLP rules single out, both for the unit, the starting value and the
// percentages.
constexpr int ProdutoGLP = 210203001;
// A comma-separated list searched with find by rule 725, after SoDigitos has stripped the item's
// CFOP down to its digits.
constexpr std::string_view CFOPsNFCe = "XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933";
// Item CFOPs that exempt a medicine from rule 873's demand for traceability, whatever else the
// item holds.
constexpr std::string_view CFOPsRastreioMedicamento[] = {"5922", "6922", "5118", "6118",
                                                         "5119", "6119", "5120", "6120"};
// States that refuse offline NFC-e and home delivery ("XX" names no state).
constexpr std::string_view UFsSemContingenciaOffLine[] = {"SP"};
constexpr std::string_view UFsSemEntregaDomicilio[] = {"XX"};
// Absolute tolerance for rule 528. With BC 100.00 at 18%, the expected 18.00 still accepts a vICMS
// of 18.01, but 18.02 is refused.
constexpr double ToleranciaICMS = 0.01;
// Tolerance for the product and invoice totals (rules 564 and 610). A full cent (0.01) already
// exceeds it, so only sub-cent drift passes.
constexpr double ToleranciaTotal = 0.009;
// Ten and five minutes as fractions of a day, the unit the date rules subtract in (30 there means
// thirty days). Ten minutes is 10/1440, about 0.00694.
constexpr double DezMinutos = 10.0 / (24 * 60);
constexpr double CincoMinutos = 5.0 / (24 * 60);

// The sums the item pass gathers for the checks against the totals.
struct TSomasItens {
  // Each sum mirrors a total field of ICMSTot or ISSQNtot. PIS and COFINS are split by
  // ItemDeServico into goods sums (vPIS, vCOFINS) and service sums.
  Currency vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet;
  Currency vFrete, vSeg, vDesc, vOutro, vII, vIPI, vIPIDevol, vProd;
  Currency vPIS, vCOFINS, vPISServico, vCOFINSServico, vPISST, vCOFINSST;
  // These flags are raised by any item, counted in the total or not. They exempt rules 772 and
  // 610, and keep the ST and returned-IPI parts out of the computed total.
  bool UFConsumoDiferente = false;
  bool FaturamentoDireto = false;
  bool Importacao = false;
};

// State shared by every rule. It holds references to the document and the settings, plus fields
// the walk fills as it goes: Somas after the items, SomaPagamentos before the payment rules, and
// VencimentoAnterior per installment. A rule reading one of those before its step sees zeros.
struct TContexto {
  // NFe, Conf and UFEmit are references, so the context must not outlive the document and settings
  // passed to AplicarRegrasDeNegocio.
  const TNFe& NFe;
  const TConfiguracoesNFe& Conf;
  TDateTime R;  // reception time
  double Versao;
  // True from layout 4.00. Several rules and whole tables (item codes, traceability, GLP,
  // installments, payments) apply only then.
  bool V4;
  const std::string& UFEmit;
  // Numeric UF code of the emitter's address, compared with the first two digits of municipality
  // codes and with referenced documents' cUF.
  int CodigoUFEmit;
  TSomasItens Somas;
  Currency SomaPagamentos;
  TDateTime VencimentoAnterior = 0;  // of the installment before the one checked
};

// The predicate is a plain function pointer, so the lambdas in the tables capture nothing. Alvo
// lists the extra objects the predicate gets besides the context, and a true result records the
// rejection.
template <class... Alvo>
struct TRegra {
  int Codigo;
  std::string_view Mensagem;  // the authority's text after "code-"
  bool (*Aplica)(const TContexto&, const Alvo&...);
};
using TRegraNota = TRegra<>;
using TRegraItem = TRegra<TDetCollectionItem>;

// --- helpers ----------------------------------------------------------------

// Adds an amount of the document into a sum; a sum beyond what an amount
// holds is refused, naming the tag summed and over what ("dos itens").
void Somar(Currency& soma, Currency valor, const char* tag, const char* de, int nItem = 0) {
  // An overflowing addition surfaces as EValorForaDoIntervalo. It is rethrown naming the tag and
  // what was summed, e.g. "na soma de <vDup> das parcelas", with the item number only when nItem
  // is nonzero.
  try {
    soma += valor;
  } catch (const EValorForaDoIntervalo&) {
    throw EValorForaDoIntervalo(std::string("Valor fora do intervalo aceito na soma de <") + tag +
                                "> " + de +
                                (nItem ? " [nItem: " + std::to_string(nItem) + "]" : ""));
  }
}

bool Vazio(std::string_view s) { return Trim(s).empty(); }
// Digits are counted after trimming, so "12.345.678/0001-90" counts 14. The rules treat up to 11
// digits as a CPF and more as a CNPJ.
size_t QtdDigitos(std::string_view s) { return SoDigitos(Trim(s)).size(); }
template <class T, class... V>
bool Em(T valor, V... valores) {
  // True when valor equals any of the following values, tested with a fold over ||.
  return ((valor == valores) || ...);
}
template <size_t N>
bool NaLista(std::string_view uf, const std::string_view (&lista)[N]) {
  for (std::string_view item : lista)
    if (uf == item) return true;
  return false;
}
// The first two digits of a code as a number; 0 when they are not digits.
int DoisPrimeirosDigitos(int codigo) {
  // Works on the decimal text, so 3550308 gives 35, while a one-digit code such as 7 gives 7.
  return static_cast<int>(StrToIntDef(std::to_string(codigo).substr(0, 2), 0));
}
// The difference, taken to 9 decimal places, above the tolerance.
bool DifereAlemDe(double a, double b, double tolerancia) {
  // Rounding the gap to nine decimals absorbs binary drift. For example, 0.1 + 0.2 against 0.3
  // differs by about 5.5e-17, which rounds to 0.
  return std::round(std::fabs(a - b) * 1e9) / 1e9 > tolerancia;
}
bool ItemDeServico(const TDetCollectionItem& det) {
  // A service is an item with NCM "00" or a service list code. SomarItem routes its PIS and COFINS
  // to the ISSQN sums and keeps its value out of vProd.
  return Trim(det.Prod.NCM) == "00" || !Vazio(det.Imposto.ISSQN.cListServ);
}
// The literal "SEM GTIN" stands for no code. GTINInformado wants a real code, while SemGTIN
// accepts a blank or that literal.
bool GTINInformado(const std::string& gtin) { return !Vazio(gtin) && gtin != "SEM GTIN"; }
bool SemGTIN(const std::string& gtin) { return Vazio(gtin) || Trim(gtin) == "SEM GTIN"; }
bool Contingencia(const TContexto& c) {
  // Only the SCAN and SVC types count here; offline, FS-DA and plain contingency do not.
  return Em(c.NFe.Ide.tpEmis, TE::teSCAN, TE::teSVCAN, TE::teSVCRS);
}
bool Modelo65(const TContexto& c) { return c.NFe.Ide.modelo == 65; }
bool Modelo55(const TContexto& c) { return c.NFe.Ide.modelo == 55; }
bool EntregaDomicilio(const TContexto& c) { return c.NFe.Ide.indPres == TP::pcEntregaDomicilio; }
bool FaturaConferida(const TContexto& c) {
  // The bill, installment and payment checks apply only to normal and complementary invoices, so
  // returns and adjustments skip them.
  return Em(c.NFe.Ide.finNFe, TF::fnNormal, TF::fnComplementar);
}
// The recipient group goes into the document only for these (see the writer).
bool ComDestinatario(const TNFe& n) {
  // Any model other than 65 always has the group, while an NFC-e has it only when the buyer is
  // identified by document or foreign id, or is abroad.
  return !n.Dest.CNPJCPF.empty() || !n.Dest.idEstrangeiro.empty() || n.Dest.EnderDest.UF == "EX" ||
         n.Ide.modelo != 65;
}
bool VeiculoInformado(const TTransp& t) {
  return !Vazio(t.veicTransp.placa) || !Vazio(t.veicTransp.UF) || !Vazio(t.veicTransp.RNTC);
}
template <class Local>
bool MunicipioExteriorErrado(const Local& l) {
  return l.UF == "EX" && l.cMun != MunicipioExterior;
}
template <class Local>
bool MunicipioDigitoInvalido(const Local& l) {
  // Checked only when a municipality name is present, so a place group left empty passes.
  return l.UF != "EX" && !l.xMun.empty() && !CodigoMunicipioValido(l.cMun);
}
template <class Local>
bool MunicipioForaDaUF(const Local& l) {
  // Needs both a UF and a positive code, then compares the code's first two digits with the UF's
  // numeric code. A place left unfilled (empty UF or code 0) passes.
  return !l.UF.empty() && l.cMun > 0 && DoisPrimeirosDigitos(l.cMun) != CodigoDaSiglaUF(l.UF);
}
const TNFrefCollectionItem* ReferenciaUnica(const TNFe& n) {
  // Yields the lone reference only for a complementary invoice that has exactly one. Rules 254 and
  // 255 refuse the other counts, and then rules 269 and 678 stay silent.
  return n.Ide.finNFe == TF::fnComplementar && n.Ide.NFref.Count() == 1 ? &n.Ide.NFref[0] : nullptr;
}

// --- 1. general rules, every model -------------------------------------------

const TRegraNota RegrasGerais[] = {
    {701, "Rejeição: Versão inválida", [](const TContexto& c) { return c.Versao < 3.10; }},
    {502,
     "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
     "correspondentes",
     [](const TContexto& c) { return !ChaveConfereComCampos(c.NFe); }},
    {897, "Rejeição: Código numérico em formato inválido ",
     [](const TContexto& c) { return !CodigoNumericoPermitido(c.NFe.Ide.cNF, c.NFe.Ide.nNF, 8); }},
    {226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](const TContexto& c) {
       // Compares, as text, the first two digits of the emitter's municipality with the UF code of
       // the configured web service.
       return std::to_string(c.NFe.Emit.EnderEmit.cMun).substr(0, 2) !=
              std::to_string(c.Conf.WebServices().UFCodigo());
     }},
    {703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](const TContexto& c) { return c.NFe.Ide.dEmi > c.R; }},
    {228, "Rejeição: Data de Emissão muito atrasada",
     [](const TContexto& c) { return c.R - c.NFe.Ide.dEmi > 30; }},
    {253, "Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](const TContexto& c) { return !ChaveDeAcessoValida(c.NFe.infNFe.ID); }},
    {270, "Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](const TContexto& c) { return !CodigoMunicipioValido(c.NFe.Ide.cMunFG); }},
    {271, "Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](const TContexto& c) { return DoisPrimeirosDigitos(c.NFe.Ide.cMunFG) != c.CodigoUFEmit; }},
    {570, "Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](const TContexto& c) {
       // The document claims SCAN or SVC while the settings say normal emission.
       return Contingencia(c) && c.Conf.Geral().FormaEmissao() == TE::teNormal;
     }},
    {571, "Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     [](const TContexto& c) {
       // When the settings select SCAN, any document type other than SCAN is refused.
       return c.NFe.Ide.tpEmis != TE::teSCAN && c.Conf.Geral().FormaEmissao() == TE::teSCAN;
     }},
    {713, "Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](const TContexto& c) {
       // The same pairing for SVC: settings on SVC-AN or SVC-RS require the document to carry one
       // of those two types, in either order.
       return Em(c.Conf.Geral().FormaEmissao(), TE::teSVCAN, TE::teSVCRS) &&
              !Em(c.NFe.Ide.tpEmis, TE::teSVCAN, TE::teSVCRS);
     }},
    {252,
     "Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e "
     "difere do ambiente do Web Service)",
     [](const TContexto& c) { return c.Conf.WebServices().Ambiente() != c.NFe.Ide.tpAmb; }},
    {370, "Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](const TContexto& c) {
       // Both kinds of stand-alone invoice must use normal emission.
       return Em(c.NFe.Ide.procEmi, TpcnProcessoEmissao::peAvulsaFisco,
                 TpcnProcessoEmissao::peAvulsaContribuinte) &&
              c.NFe.Ide.tpEmis != TE::teNormal;
     }},
    {556,
     "Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](const TContexto& c) {
       // Normal emission must carry neither a justification nor a contingency entry time, where a
       // dhCont of 0 means unset.
       return c.NFe.Ide.tpEmis == TE::teNormal &&
              (!c.NFe.Ide.xJust.empty() || c.NFe.Ide.dhCont != 0);
     }},
    {557, "A Justificativa de entrada em contingência deve ser informada",
     [](const TContexto& c) {
       // Only these three contingency types demand the justification here.
       return Em(c.NFe.Ide.tpEmis, TE::teContingencia, TE::teFSDA, TE::teOffLine) &&
              c.NFe.Ide.xJust.empty();
     }},
    {558, "Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](const TContexto& c) { return c.NFe.Ide.dhCont > c.R; }},
    {569, "Rejeição: Data de entrada em contingência muito atrasada",
     [](const TContexto& c) { return c.NFe.Ide.dhCont > 0 && c.R - c.NFe.Ide.dhCont > 30; }},
    {207, "Rejeição: CNPJ do emitente inválido",
     [](const TContexto& c) { return !CNPJouCPFValido(c.NFe.Emit.CNPJCPF); }},
    {272, "Rejeição: Código Município do Emitente: dígito inválido",
     [](const TContexto& c) { return !CodigoMunicipioValido(c.NFe.Emit.EnderEmit.cMun); }},
    {273, "Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](const TContexto& c) {
       // Same two-digit test as rule 271, applied to the emitter's own municipality.
       return DoisPrimeirosDigitos(c.NFe.Emit.EnderEmit.cMun) != c.CodigoUFEmit;
     }},
    {229, "Rejeição: IE do emitente não informada",
     [](const TContexto& c) { return c.NFe.Emit.IE.empty(); }},
    {209, "Rejeição: IE do emitente inválida ",
     [](const TContexto& c) { return !IEValidaNaUF(c.NFe.Emit.IE, c.UFEmit); }},
    {208, "Rejeição: CNPJ do destinatário inválido",
     [](const TContexto& c) {
       // Only a CNPJ (more than 13 digits) is validated here. A recipient CPF is left to rule 237,
       // which runs for model 55 only.
       return QtdDigitos(c.NFe.Dest.CNPJCPF) > 13 && !CNPJValido(c.NFe.Dest.CNPJCPF);
     }},
    {513,
     "Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](const TContexto& c) { return MunicipioExteriorErrado(c.NFe.Retirada); }},
    {276, "Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](const TContexto& c) { return MunicipioDigitoInvalido(c.NFe.Retirada); }},
    {277, "Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](const TContexto& c) { return MunicipioForaDaUF(c.NFe.Retirada); }},
    {515,
     "Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](const TContexto& c) { return MunicipioExteriorErrado(c.NFe.Entrega); }},
    {278, "Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](const TContexto& c) { return MunicipioDigitoInvalido(c.NFe.Entrega); }},
    {279, "Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](const TContexto& c) { return MunicipioForaDaUF(c.NFe.Entrega); }},
    {542, "Rejeição: CNPJ do Transportador inválido",
     [](const TContexto& c) {
       const std::string& doc = c.NFe.Transp.Transporta.CNPJCPF;
       // Digit counts tell CNPJ from CPF before the check digit is validated, and a blank carrier
       // document skips both rules.
       return !Vazio(doc) && QtdDigitos(doc) > 13 && !CNPJValido(doc);
     }},
    {543, "Rejeição: CPF do Transportador inválido",
     [](const TContexto& c) {
       const std::string& doc = c.NFe.Transp.Transporta.CNPJCPF;
       return !Vazio(doc) && QtdDigitos(doc) <= 11 && !CPFValido(doc);
     }},
    {559, "Rejeição: UF do Transportador não informada",
     [](const TContexto& c) {
       // An IE is validated against a UF in rule 544, so one given without a UF is refused here
       // instead.
       return !Vazio(c.NFe.Transp.Transporta.IE) && Vazio(c.NFe.Transp.Transporta.UF);
     }},
    {544, "Rejeição: IE do Transportador inválida",
     [](const TContexto& c) {
       const TTransporta& t = c.NFe.Transp.Transporta;
       // IEValidaNaUF gets the carrier's UF, which may be empty when rule 559 has already fired.
       return !Vazio(t.IE) && !IEValidaNaUF(t.IE, t.UF);
     }},
};

// --- 2. NFC-e rules -------------------------------------------------------------

const TRegraNota RegrasNFCe[] = {
    {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](const TContexto& c) {
       // Emission more than ten minutes before reception is late, but only for normal or SCAN/SVC
       // emission; offline and the other contingency types are exempt. Since reception is set five
       // minutes ahead, this refuses an NFC-e emitted over five minutes before the UF's clock.
       return c.R - DezMinutos > c.NFe.Ide.dEmi &&
              (c.NFe.Ide.tpEmis == TE::teNormal || Contingencia(c));
     }},
    {705, "Rejeição: NFC-e com data de entrada/saída",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt != 0; }},
    {706, "Rejeição: NFC-e para operação de entrada",
     [](const TContexto& c) { return c.NFe.Ide.tpNF == TpcnTipoNFe::tnEntrada; }},
    {707, "NFC-e para operação interestadual ou com o exterior",
     [](const TContexto& c) { return c.NFe.Ide.idDest != TD::doInterna; }},
    {709, "Rejeição: NFC-e com formato de DANFE inválido",
     [](const TContexto& c) {
       // An NFC-e must use the NFC-e DANFE or the electronic-message form. Rule 710 forbids
       // exactly these two for NF-e.
       return !Em(c.NFe.Ide.tpImp, TpcnTipoImpressao::tiNFCe, TpcnTipoImpressao::tiMsgEletronica);
     }},
    {712, "Rejeição: NF-e com contingência off-line",
     [](const TContexto& c) {
       // Offline contingency is refused only for UFs listed in UFsSemContingenciaOffLine.
       return c.NFe.Ide.tpEmis == TE::teOffLine && NaLista(c.UFEmit, UFsSemContingenciaOffLine);
     }},
    {782, "Rejeição: NFC-e não é autorizada pelo SCAN",
     [](const TContexto& c) { return c.NFe.Ide.tpEmis == TE::teSCAN; }},
    {783, "Rejeição: NFC-e não é autorizada pela SVC",
     [](const TContexto& c) { return Em(c.NFe.Ide.tpEmis, TE::teSVCAN, TE::teSVCRS); }},
    {715, "Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](const TContexto& c) { return c.NFe.Ide.finNFe != TF::fnNormal; }},
    {716, "Rejeição: NFC-e em operação não destinada a consumidor final",
     [](const TContexto& c) { return c.NFe.Ide.indFinal == TpcnConsumidorFinal::cfNao; }},
    {717, "Rejeição: NFC-e em operação não presencial",
     [](const TContexto& c) {
       // Only in-person sales and home delivery pass.
       return !Em(c.NFe.Ide.indPres, TP::pcPresencial, TP::pcEntregaDomicilio);
     }},
    {785, "Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](const TContexto& c) {
       // Home delivery is refused only for UFs listed in UFsSemEntregaDomicilio.
       return EntregaDomicilio(c) && NaLista(c.UFEmit, UFsSemEntregaDomicilio);
     }},
    {708, "Rejeição: NFC-e não pode referenciar documento fiscal",
     [](const TContexto& c) { return c.NFe.Ide.NFref.Count() > 0; }},
    {718, "Rejeição: NFC-e não deve informar IE de Substituto Tributário",
     [](const TContexto& c) { return !Vazio(c.NFe.Emit.IEST); }},
    {787, "Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](const TContexto& c) {
       // Home delivery needs a street either in the delivery group or in the recipient's address.
       return EntregaDomicilio(c) && Vazio(c.NFe.Entrega.xLgr) && Vazio(c.NFe.Dest.EnderDest.xLgr);
     }},
    // A sale to an unidentified consumer carries no recipient group, so its
    // indicator is never sent and cannot make the sale a taxpayer's.
    {789, "Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](const TContexto& c) {
       return ComDestinatario(c.NFe) && c.NFe.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte;
     }},
    {729, "Rejeição: NFC-e com informação da IE do destinatário",
     [](const TContexto& c) { return !Vazio(c.NFe.Dest.IE); }},
    {730, "Rejeição: NFC-e com Inscrição Suframa",
     [](const TContexto& c) { return !Vazio(c.NFe.Dest.ISUF); }},
    {753, "Rejeição: NFC-e com Frete",
     [](const TContexto& c) {
       // Any freight mode other than no freight is allowed only on home delivery.
       return c.NFe.Transp.modFrete != TpcnModalidadeFrete::mfSemFrete && !EntregaDomicilio(c);
     }},
    {754, "Rejeição: NFC-e com dados do Transportador",
     [](const TContexto& c) {
       const TTransporta& t = c.NFe.Transp.Transporta;
       // Outside home delivery, any filled carrier field is a rejection, even a UF alone.
       return !EntregaDomicilio(c) && (!Vazio(t.CNPJCPF) || !Vazio(t.xNome) || !Vazio(t.IE) ||
                                       !Vazio(t.xEnder) || !Vazio(t.xMun) || !Vazio(t.UF));
     }},
    {786, "Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](const TContexto& c) {
       const TTransporta& t = c.NFe.Transp.Transporta;
       // On home delivery, both the carrier's document and name must be present.
       return EntregaDomicilio(c) && (Vazio(t.CNPJCPF) || Vazio(t.xNome));
     }},
    {755, "Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](const TContexto& c) {
       const TretTransp& r = c.NFe.Transp.retTransp;
       // Any nonzero amount, a CFOP or a municipality in the retention group counts as the group
       // being present.
       return r.vServ > 0 || r.vBCRet > 0 || r.pICMSRet > 0 || r.vICMSRet > 0 || !Vazio(r.CFOP) ||
              r.cMunFG > 0;
     }},
    {756, "Rejeição: NFC-e com dados do veículo de Transporte",
     [](const TContexto& c) { return VeiculoInformado(c.NFe.Transp); }},
    {757, "Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](const TContexto& c) { return c.NFe.Transp.Reboque.Count() > 0; }},
    {758, "Rejeição: NFC-e com dados do Vagão de Transporte",
     [](const TContexto& c) { return !Vazio(c.NFe.Transp.vagao); }},
    {759, "Rejeição: NFC-e com dados da Balsa de Transporte",
     [](const TContexto& c) { return !Vazio(c.NFe.Transp.balsa); }},
    {760, "Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](const TContexto& c) {
       const TFat& f = c.NFe.Cobr.Fat;
       // A bill number, any bill amount or any installment counts as billing data.
       return !Vazio(f.nFat) || f.vOrig > 0 || f.vDesc > 0 || f.vLiq > 0 ||
              c.NFe.Cobr.Dup.Count() > 0;
     }},
    {769, "Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return c.NFe.pag.Count() == 0; }},
    {762, "Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](const TContexto& c) {
       // Any one of commitment, order or contract refuses the NFC-e.
       return !Vazio(c.NFe.compra.xNEmp) || !Vazio(c.NFe.compra.xPed) || !Vazio(c.NFe.compra.xCont);
     }},
    {763, "Rejeição: NFC-e com dados de aquisição de Cana",
     [](const TContexto& c) {
       const TCana& k = c.NFe.cana;
       // Any cane field or daily or deduction entry counts as the group.
       return !Vazio(k.safra) || !Vazio(k.ref) || k.fordia.Count() > 0 || k.deduc.Count() > 0;
     }},
};

// --- 3. NF-e rules ------------------------------------------------------------

const TRegraNota RegrasNFe[] = {
    {504, "Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt - c.R > 30; }},
    {505, "Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt != 0 && c.R - c.NFe.Ide.dSaiEnt > 30; }},
    {506, "Rejeição: Data de Saída menor que a Data de Emissão",
     [](const TContexto& c) {
       // A dSaiEnt of 0 means no exit date, so rules 505 and 506 guard against it. Rule 504 needs
       // no guard, because 0 minus the reception time is negative.
       return c.NFe.Ide.dSaiEnt != 0 && c.NFe.Ide.dSaiEnt < c.NFe.Ide.dEmi;
     }},
    {710, "Rejeição: NF-e com formato de DANFE inválido",
     [](const TContexto& c) {
       // The mirror of rule 709: an NF-e must not use the NFC-e or electronic-message forms.
       return Em(c.NFe.Ide.tpImp, TpcnTipoImpressao::tiNFCe, TpcnTipoImpressao::tiMsgEletronica);
     }},
    {711, "Rejeição: NF-e com contingência off-line",
     [](const TContexto& c) { return c.NFe.Ide.tpEmis == TE::teOffLine; }},
    {254, "Rejeição: NF-e complementar não possui NF referenciada",
     [](const TContexto& c) {
       // Rules 254 and 255 bound a complementary invoice to exactly one reference.
       return c.NFe.Ide.finNFe == TF::fnComplementar && c.NFe.Ide.NFref.Count() == 0;
     }},
    {255, "Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](const TContexto& c) {
       return c.NFe.Ide.finNFe == TF::fnComplementar && c.NFe.Ide.NFref.Count() > 1;
     }},
    {269, "Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](const TContexto& c) {
       // Each reference kind is compared only when its CNPJ is filled, so an empty one never
       // triggers the rejection.
       const TNFrefCollectionItem* r = ReferenciaUnica(c.NFe);
       const std::string& emit = c.NFe.Emit.CNPJCPF;
       return r && ((!r->RefNF.CNPJ.empty() && r->RefNF.CNPJ != emit) ||
                    (!r->RefNFP.CNPJCPF.empty() && r->RefNFP.CNPJCPF != emit));
     }},
    {678, "Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](const TContexto& c) {
       const TNFrefCollectionItem* r = ReferenciaUnica(c.NFe);
       // A reference kind counts only when its nNF is positive, and then its cUF must be the
       // emitter's.
       return r && ((r->RefNF.nNF > 0 && r->RefNF.cUF != c.CodigoUFEmit) ||
                    (r->RefNFP.nNF > 0 && r->RefNFP.cUF != c.CodigoUFEmit));
     }},
    {321, "Rejeição: NF-e devolução não possui NF referenciada",
     [](const TContexto& c) {
       // A return must reference at least one document; how many is not bounded here.
       return c.NFe.Ide.finNFe == TF::fnDevolucao && c.NFe.Ide.NFref.Count() == 0;
     }},
    {794, "Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio",
     [](const TContexto& c) { return EntregaDomicilio(c); }},
    {237, "Rejeição: CPF do destinatário inválido",
     [](const TContexto& c) {
       // One to eleven digits is a CPF to validate. An empty document passes here, and rule 721
       // covers interstate operations.
       const size_t n = QtdDigitos(c.NFe.Dest.CNPJCPF);
       return n > 0 && n <= 11 && !CPFValido(c.NFe.Dest.CNPJCPF);
     }},
    {721, "Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](const TContexto& c) {
       // Interstate operations need a recipient document; blanks count as empty.
       return c.NFe.Ide.idDest == TD::doInterestadual && Vazio(c.NFe.Dest.CNPJCPF);
     }},
    {723, "Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](const TContexto& c) {
       // Internal sales to a foreign id must be to a final consumer.
       return c.NFe.Ide.idDest == TD::doInterna && !Vazio(c.NFe.Dest.idEstrangeiro) &&
              c.NFe.Ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal;
     }},
    {724, "Rejeição: NF-e sem o nome do destinatário",
     [](const TContexto& c) { return Vazio(c.NFe.Dest.xNome); }},
    {726, "Rejeição: NF-e sem a informação de endereço do destinatário",
     [](const TContexto& c) { return Vazio(c.NFe.Dest.EnderDest.xLgr); }},
    // The text speaks of an operation abroad: the recipient abroad with a
    // municipality other than the one kept for abroad, as for pick-up and
    // delivery places.
    {509,
     "Rejeição: Informado código de município diferente de \"9999999\" para operação com o "
     "exterior",
     [](const TContexto& c) { return MunicipioExteriorErrado(c.NFe.Dest.EnderDest); }},
    {727, "Rejeição: Operação com Exterior e UF diferente de EX",
     [](const TContexto& c) {
       // EX is the UF of addresses abroad, so an operation abroad must use it.
       return c.NFe.Ide.idDest == TD::doExterior && c.NFe.Dest.EnderDest.UF != "EX";
     }},
    {771, "Rejeição: Operação Interestadual e UF de destino com EX",
     [](const TContexto& c) {
       // The converse of rule 727: an interstate operation cannot go to EX.
       return c.NFe.Ide.idDest == TD::doInterestadual && c.NFe.Dest.EnderDest.UF == "EX";
     }},
    {773, "Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](const TContexto& c) {
       // An internal operation with a recipient in another UF passes only when in person.
       return c.NFe.Ide.idDest == TD::doInterna && c.NFe.Dest.EnderDest.UF != c.UFEmit &&
              c.NFe.Ide.indPres != TP::pcPresencial;
     }},
    {790, "Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](const TContexto& c) {
       // Abroad, the recipient must be flagged as a non-taxpayer.
       return c.NFe.Ide.idDest == TD::doExterior &&
              c.NFe.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte;
     }},
    {769, "Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return c.V4 && c.NFe.pag.Count() == 0; }},
    {768, "Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return !c.V4 && c.NFe.pag.Count() > 0; }},
    {864,
     "Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não "
     "informada "
     "NF referenciada",
     [](const TContexto& c) {
       // From 4.00, an in-person sale outside the establishment must reference some document.
       return c.V4 && c.NFe.Ide.indPres == TP::pcPresencialForaEstabelecimento &&
              c.NFe.Ide.NFref.Count() == 0;
     }},
    {868, "Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](const TContexto& c) {
       // From 4.00, interstate operations carry neither vehicle nor trailer data.
       return c.V4 && c.NFe.Ide.idDest == TD::doInterestadual &&
              (VeiculoInformado(c.NFe.Transp) || c.NFe.Transp.Reboque.Count() > 0);
     }},
    {895, "Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](const TContexto& c) {
       // Applies only from 4.00 and for normal or complementary invoices, like the other bill
       // rules.
       return c.V4 && FaturaConferida(c) && c.NFe.Cobr.Fat.vDesc > c.NFe.Cobr.Fat.vOrig;
     }},
    {896, "Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](const TContexto& c) {
       const TFat& f = c.NFe.Cobr.Fat;
       // Exact Currency comparison. With vOrig 100.00 and vDesc 10.00, vLiq must be 90.00, so a
       // vLiq left at 0 is refused too.
       return c.V4 && FaturaConferida(c) && f.vLiq != f.vOrig - f.vDesc;
     }},
};

// Each installment in turn, under the same conditions as the invoice's bill.
const TRegra<TDupCollectionItem> RegrasParcela[] = {
    {857, "Rejeição: Número da parcela inválido ou não informado",
     [](const TContexto&, const TDupCollectionItem& d) { return d.nDup.empty(); }},
    {894, "Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
     [](const TContexto& c, const TDupCollectionItem& d) {
       // The due date is compared against DateOf of the emission, the same start the walk seeds
       // VencimentoAnterior with.
       return d.dVenc < DateOf(c.NFe.Ide.dEmi);
     }},
    {867,
     "Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da "
     "parcela anterior",
     [](const TContexto& c, const TDupCollectionItem& d) {
       // The walk sets VencimentoAnterior to the emission date for the first installment, then to
       // each installment's due date. Equal dates pass, so installments may share a day.
       return d.dVenc < c.VencimentoAnterior;
     }},
};

// Kept apart from RegrasNFe because it sums the installments and can throw. It runs after the
// per-installment rules.
const TRegraNota RegrasSomaParcelas[] = {
    {872, "Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
     [](const TContexto& c) {
       const TCobr& cobr = c.NFe.Cobr;
       // Returns false outside 4.00, outside normal or complementary invoices, or with no
       // installments.
       if (!c.V4 || !FaturaConferida(c) || cobr.Dup.Count() == 0) return false;
       Currency soma;
       for (const TDupCollectionItem& d : cobr.Dup) Somar(soma, d.vDup, "vDup", "das parcelas");
       // The sum may exceed the bill without rejection; only falling short counts, either below a
       // positive vLiq or, on the next line, below vOrig − vDesc.
       if (cobr.Fat.vLiq > 0 && cobr.Fat.vLiq > soma) return true;
       // With vOrig 100, vDesc 10 and vLiq 0, installments of 50 and 30 sum to 80, which is below
       // 90, so the rule fires.
       return soma < cobr.Fat.vOrig - cobr.Fat.vDesc;
     }},
};

// --- 4. authorised-download parties ---------------------------------------------

const TRegra<TautXMLCollectionItem> RegrasAutXML[] = {
    {325, "Rejeição: CPF autorizado para download inválido",
     [](const TContexto&, const TautXMLCollectionItem& a) {
       // Eleven digits or fewer is a CPF and more is a CNPJ, so each entry meets exactly one of
       // these two rules.
       return QtdDigitos(a.CNPJCPF) <= 11 && !CPFValido(a.CNPJCPF);
     }},
    {323, "Rejeição: CNPJ autorizado para download inválido",
     [](const TContexto&, const TautXMLCollectionItem& a) {
       return QtdDigitos(a.CNPJCPF) > 11 && !CNPJValido(a.CNPJCPF);
     }},
};

// --- 5. item rules ------------------------------------------------------------------

using I = TDetCollectionItem;

// AplicarNoItem appends the item number to each message from these tables.
const TRegraItem RegrasItem[] = {
    {777, "Rejeição: Obrigatória a informação do NCM completo",
     [](const TContexto&, const I& d) { return !ItemDeServico(d) && Trim(d.Prod.NCM).size() < 8; }},
    {725, "Rejeição: NFC-e com CFOP inválido",
     [](const TContexto& c, const I& d) {
       // The CFOP is reduced to digits, and an empty result is itself a rejection.
       const std::string cfop = SoDigitos(d.Prod.CFOP);
       return Modelo65(c) && (cfop.empty() || CFOPsNFCe.find(cfop) == std::string_view::npos);
     }},
    {774, "Rejeição: NFC-e com indicador de item não participante do total",
     [](const TContexto& c, const I& d) {
       return Modelo65(c) && d.Prod.IndTot == TpcnIndicadorTotal::itNaoSomaTotalNFe;
     }},
    {736, "Rejeição: NFC-e com grupo de Veículos novos",
     [](const TContexto& c, const I& d) { return Modelo65(c) && !d.Prod.veicProd.chassi.empty(); }},
    {737, "Rejeição: NFC-e com grupo de Medicamentos",
     [](const TContexto& c, const I& d) { return Modelo65(c) && d.Prod.med.Count() > 0; }},
    {738, "Rejeição: NFC-e com grupo de Armamentos",
     [](const TContexto& c, const I& d) { return Modelo65(c) && d.Prod.arma.Count() > 0; }},
    {348, "Rejeição: NFC-e com grupo RECOPI",
     [](const TContexto& c, const I& d) { return Modelo65(c) && !d.Prod.nRECOPI.empty(); }},
    {766, "Rejeição: NFC-e com CST 50-Suspensão",
     [](const TContexto& c, const I& d) {
       return Modelo65(c) && d.Imposto.ICMS.CST == TpcnCSTIcms::cst50;
     }},
    {740, "Rejeição: NFC-e com CST 51-Diferimento",
     [](const TContexto& c, const I& d) {
       return Modelo65(c) && d.Imposto.ICMS.CST == TpcnCSTIcms::cst51;
     }},
    {741, "Rejeição: NFC-e com Partilha de ICMS entre UF",
     [](const TContexto& c, const I& d) {
       return Modelo65(c) && Em(d.Imposto.ICMS.CST, TpcnCSTIcms::cstPart10, TpcnCSTIcms::cstPart90);
     }},
    {742, "Rejeição: NFC-e com grupo do IPI",
     [](const TContexto& c, const I& d) {
       const TIPI& ipi = d.Imposto.IPI;
       // Any nonzero field or an enquadramento code counts as the IPI group being present.
       return Modelo65(c) && (!ipi.cEnq.empty() || ipi.vBC != 0 || ipi.qUnid != 0 ||
                              ipi.vUnid != 0 || ipi.pIPI != 0 || ipi.vIPI != 0);
     }},
    {743, "Rejeição: NFC-e com grupo do II",
     [](const TContexto& c, const I& d) {
       const TII& ii = d.Imposto.II;
       // A CFOP starting with 3 also trips the rule, even with no II values.
       return Modelo65(c) && (ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0 ||
                              StartsText("3", d.Prod.CFOP));
     }},
    {746, "Rejeição: NFC-e com grupo do PIS-ST",
     [](const TContexto& c, const I& d) {
       const TPISST& p = d.Imposto.PISST;
       return Modelo65(c) &&
              (p.vBc > 0 || p.pPis > 0 || p.qBCProd > 0 || p.vAliqProd > 0 || p.vPIS > 0);
     }},
    {749, "Rejeição: NFC-e com grupo da COFINS-ST",
     [](const TContexto& c, const I& d) {
       const TCOFINSST& p = d.Imposto.COFINSST;
       return Modelo65(c) &&
              (p.vBC > 0 || p.pCOFINS > 0 || p.qBCProd > 0 || p.vAliqProd > 0 || p.vCOFINS > 0);
     }},
    {856, "Rejeição: Campo valor de partida não preenchido para produto GLP",
     [](const TContexto& c, const I& d) {
       // GLP in an NF-e from 4.00 needs a positive starting value (vPart).
       return Modelo55(c) && c.V4 && d.Prod.comb.cProdANP == ProdutoGLP && d.Prod.comb.vPart <= 0;
     }},
    {528, "Rejeição: Valor do ICMS difere do produto BC e Alíquota",
     [](const TContexto& c, const I& d) {
       const TICMS& icms = d.Imposto.ICMS;
       using C = TpcnCSTIcms;
       // Applies only for CSTs 00, 10, 20 and 70 on normal invoices. vICMS must match vBC × pICMS
       // / 100 within one cent; for example, 250.00 × 12 / 100 = 30.00.
       return Em(icms.CST, C::cst00, C::cst10, C::cst20, C::cst70) &&
              c.NFe.Ide.finNFe == TF::fnNormal &&
              DifereAlemDe(icms.vBC.ToDouble() * icms.pICMS.ToDouble() / 100, icms.vICMS.ToDouble(),
                           ToleranciaICMS);
     }},
    {625, "Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM",
     [](const TContexto& c, const I& d) {
       return d.Imposto.ICMS.motDesICMS == TpcnMotivoDesoneracaoICMS::mdiSuframa &&
              c.NFe.Dest.ISUF.empty();
     }},
    {530, "Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal",
     [](const TContexto& c, const I& d) {
       const TISSQN& iss = d.Imposto.ISSQN;
       // Any ISSQN field, including a service list code, requires the emitter's municipal
       // registration.
       return c.NFe.Emit.IM.empty() && (iss.vBC > 0 || iss.vAliq > 0 || iss.vISSQN > 0 ||
                                        iss.cMunFG > 0 || !iss.cListServ.empty());
     }},
    {287, "Rejeição: Código Município do FG - ISSQN: dígito inválido",
     [](const TContexto&, const I& d) {
       // A cMunFG of 0 means not informed and is not validated.
       return d.Imposto.ISSQN.cMunFG > 0 && !CodigoMunicipioValido(d.Imposto.ISSQN.cMunFG);
     }},
};

// From layout 4.00: product codes and fuel.
const TRegraItem RegrasItemV4[] = {
    {611, "Rejeição: GTIN (cEAN) inválido",
     [](const TContexto&, const I& d) {
       // A blank code or "SEM GTIN" skips the check-digit and prefix rules.
       return GTINInformado(d.Prod.cEAN) && !GTINValido(d.Prod.cEAN);
     }},
    {882, "Rejeição: GTIN (cEAN) com prefixo inválido",
     [](const TContexto&, const I& d) {
       return GTINInformado(d.Prod.cEAN) && !PrefixoGTINValido(d.Prod.cEAN);
     }},
    {885, "Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável",
     [](const TContexto&, const I& d) {
       // cEAN and cEANTrib must be given together. Rules 885 and 886 check the two directions.
       return GTINInformado(d.Prod.cEAN) && SemGTIN(d.Prod.cEANTrib);
     }},
    {612, "Rejeição: GTIN da unidade tributável (cEANTrib) inválido",
     [](const TContexto&, const I& d) {
       return GTINInformado(d.Prod.cEANTrib) && !GTINValido(d.Prod.cEANTrib);
     }},
    {884, "Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido",
     [](const TContexto&, const I& d) {
       return GTINInformado(d.Prod.cEANTrib) && !PrefixoGTINValido(d.Prod.cEANTrib);
     }},
    {886, "Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN",
     [](const TContexto&, const I& d) {
       return GTINInformado(d.Prod.cEANTrib) && SemGTIN(d.Prod.cEAN);
     }},
    {889, "Rejeição: Obrigatória a informação do GTIN para o produto",
     [](const TContexto&, const I& d) { return Vazio(d.Prod.cEAN); }},
    {879,
     "Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
     "Fabricante",
     [](const TContexto&, const I& d) {
       return d.Prod.indEscala == TpcnIndEscala::ieNaoRelevante && d.Prod.CNPJFab.empty();
     }},
    {489, "Rejeição: CNPJFab informado inválido (DV ou zeros)",
     [](const TContexto&, const I& d) {
       // Validated whenever present, whether or not rule 879 required it.
       return !d.Prod.CNPJFab.empty() && !CNPJValido(d.Prod.CNPJFab);
     }},
    {854, "Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado",
     [](const TContexto&, const I& d) {
       // UpperCase lets "kg" pass as well as "KG".
       return d.Prod.comb.cProdANP == ProdutoGLP && UpperCase(d.Prod.uTrib) != "KG";
     }},
};

// Applied once per rastro entry of the item, with the item as first target.
const TRegra<I, TRastroCollectionItem> RegrasRastro[] = {
    {877, "Rejeição: Data de fabricação maior que a data de processamento",
     [](const TContexto& c, const I&, const TRastroCollectionItem& r) {
       // Fabrication is compared with the emission time, not the reception time.
       return r.dFab > c.NFe.Ide.dEmi;
     }},
    {870, "Rejeição: Data de validade incompatível com data de fabricação",
     [](const TContexto&, const I&, const TRastroCollectionItem& r) { return r.dFab > r.dVal; }},
};

const TRegra<I, TmedCollectionItem> RegrasMedicamento[] = {
    {873, "Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade",
     [](const TContexto& c, const I& d, const TmedCollectionItem& m) {
       // The CFOP list is checked first and exempts the item outright.
       const TIde& ide = c.NFe.Ide;
       for (std::string_view cfop : CFOPsRastreioMedicamento)
         if (d.Prod.CFOP == cfop) return false;
       // Otherwise, a medicine with an ANVISA code and no rastro entry is refused in a normal
       // outgoing sale that is not made over the internet or by phone.
       return !m.cProdANVISA.empty() && d.Prod.rastro.Count() == 0 && ide.finNFe == TF::fnNormal &&
              !Em(ide.indPres, TP::pcInternet, TP::pcTeleatendimento) &&
              ide.tpNF == TpcnTipoNFe::tnSaida;
     }},
};

// Run from 4.00 on every item, whether or not it is fuel.
const TRegraItem RegrasGLP[] = {
    {461,
     "Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente "
     "de GLP",
     [](const TContexto&, const I& d) {
       const TComb& k = d.Prod.comb;
       return k.cProdANP != ProdutoGLP && (k.pGLP > 0 || k.pGNn > 0 || k.pGNi > 0);
     }},
    {855,
     "Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100",
     [](const TContexto&, const I& d) {
       const TComb& k = d.Prod.comb;
       // The three percentages must total exactly 100 as Currency, e.g. 60 + 25 + 15.
       return k.cProdANP == ProdutoGLP && k.pGLP + k.pGNn + k.pGNi != Currency(100);
     }},
};

// --- 6. totals against the items -------------------------------------------------------

// The invoice total the items and the services add up to.
Currency TotalCalculado(const TContexto& c) {
  // vNF is products + freight + insurance + other + II + IPI + services + ST PIS/COFINS, minus
  // discount and exempted ICMS. With vProd 100, vFrete 10, vDesc 5 and vICMSST 8, it gives 113.
  const TSomasItens& s = c.Somas;
  const Currency vServ = c.NFe.Total.ISSQNtot.vServ;
  try {
    Currency v =
        s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + vServ + s.vPISST + s.vCOFINSST;
    // ICMS-ST, FCP-ST and returned IPI are added only when no item is direct invoicing.
    if (!s.FaturamentoDireto) v += s.vICMSST + s.vFCPST + s.vIPIDevol;
    // An overflow in any of these operations is reported as one message about vNF rather than per
    // tag.
    return v - (s.vDesc + s.vICMSDeson);
  } catch (const EValorForaDoIntervalo&) {
    throw EValorForaDoIntervalo(
        "Valor fora do intervalo aceito na soma dos valores que compõem o total da NF (<vNF>)");
  }
}

// These rules compare the Somas built by SomarItem with the declared totals, mostly with exact
// Currency equality.
const TRegraNota RegrasTotais[] = {
    {772, "Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](const TContexto& c) {
       const TNFe& n = c.NFe;
       // An interstate operation whose recipient and delivery UFs equal the emitter's is refused,
       // unless an item's fuel is consumed in another UF or the recipient is the emitter itself.
       return !c.Somas.UFConsumoDiferente && n.Ide.idDest == TD::doInterestadual &&
              n.Dest.EnderDest.UF == c.UFEmit && n.Dest.CNPJCPF != n.Emit.CNPJCPF &&
              n.Entrega.UF == c.UFEmit;
     }},
    {531, "Rejeição: Total da BC ICMS difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vBC != c.NFe.Total.ICMSTot.vBC; }},
    {532, "Rejeição: Total do ICMS difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMS != c.NFe.Total.ICMSTot.vICMS; }},
    {795, "Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMSDeson != c.NFe.Total.ICMSTot.vICMSDeson; }},
    {533, "Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vBCST != c.NFe.Total.ICMSTot.vBCST; }},
    {534, "Rejeição: Total do ICMS-ST difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMSST != c.NFe.Total.ICMSTot.vST; }},
    {564, "Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     [](const TContexto& c) {
       // Only vProd and vNF use a tolerance, and it stays under a cent.
       return DifereAlemDe(c.Somas.vProd.ToDouble(), c.NFe.Total.ICMSTot.vProd.ToDouble(),
                           ToleranciaTotal);
     }},
    {535, "Rejeição: Total do Frete difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vFrete != c.NFe.Total.ICMSTot.vFrete; }},
    {536, "Rejeição: Total do Seguro difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vSeg != c.NFe.Total.ICMSTot.vSeg; }},
    {537, "Rejeição: Total do Desconto difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vDesc != c.NFe.Total.ICMSTot.vDesc; }},
    {601, "Rejeição: Total do II difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vII != c.NFe.Total.ICMSTot.vII; }},
    {538, "Rejeição: Total do IPI difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vIPI != c.NFe.Total.ICMSTot.vIPI; }},
    {602, "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     [](const TContexto& c) { return c.Somas.vPIS != c.NFe.Total.ICMSTot.vPIS; }},
    {603, "Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     [](const TContexto& c) { return c.Somas.vCOFINS != c.NFe.Total.ICMSTot.vCOFINS; }},
    {604, "Rejeição: Total do vOutro difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vOutro != c.NFe.Total.ICMSTot.vOutro; }},
    {608, "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN",
     [](const TContexto& c) { return c.Somas.vPISServico != c.NFe.Total.ISSQNtot.vPIS; }},
    {609, "Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN",
     [](const TContexto& c) { return c.Somas.vCOFINSServico != c.NFe.Total.ISSQNtot.vCOFINS; }},
    {861, "Rejeição: Total do FCP difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vFCP != c.NFe.Total.ICMSTot.vFCP; }},
    {862, "Rejeição: Total do FCP ST difere do somatório dos itens",
     [](const TContexto& c) {
       // The FCP-ST, retained FCP-ST and returned-IPI totals are compared only for NF-e.
       return Modelo55(c) && c.Somas.vFCPST != c.NFe.Total.ICMSTot.vFCPST;
     }},
    {859,
     "Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório "
     "dos itens",
     [](const TContexto& c) {
       return Modelo55(c) && c.Somas.vFCPSTRet != c.NFe.Total.ICMSTot.vFCPSTRet;
     }},
    {863, "Rejeição: Total do IPI devolvido difere do somatório dos itens",
     [](const TContexto& c) {
       return Modelo55(c) && c.Somas.vIPIDevol != c.NFe.Total.ICMSTot.vIPIDevol;
     }},
    {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](const TContexto& c) {
       const Currency v = TotalCalculado(c);
       const Currency vNF = c.NFe.Total.ICMSTot.vNF;
       // Import operations are exempt. Otherwise the rule fires only when the computed total
       // differs from vNF both exactly and, after adding back vICMSDeson, beyond the tolerance. A
       // computed 90 with vICMSDeson 10 therefore accepts a vNF of 90 or 100.
       return !c.Somas.Importacao && v != vNF &&
              DifereAlemDe((v + c.Somas.vICMSDeson).ToDouble(), vNF.ToDouble(), ToleranciaTotal);
     }},
    {685, "Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vTotTrib != c.NFe.Total.ICMSTot.vTotTrib; }},
};

// --- 7. payments ------------------------------------------------------------------------

bool PagamentoConferido(const TContexto& c) { return c.V4 && FaturaConferida(c); }

// SomaPagamentos is filled just before these rules run.
const TRegraNota RegrasPagamento[] = {
    {767, "Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
     [](const TContexto& c) {
       // Before 4.00, an NFC-e's payments must equal vNF exactly.
       return Modelo65(c) && !c.V4 && c.SomaPagamentos != c.NFe.Total.ICMSTot.vNF;
     }},
    {899, "Rejeição: Informado incorretamente o campo meio de pagamento",
     [](const TContexto& c) {
       // From 4.00, the "no payment" type is refused on a normal or complementary NFC-e.
       if (!PagamentoConferido(c) || !Modelo65(c)) return false;
       for (const TpagCollectionItem& p : c.NFe.pag)
         if (p.tPag == TpcnFormaPagamento::fpSemPagamento) return true;
       return false;
     }},
    {865, "Rejeição: Total dos pagamentos menor que o total da nota",
     [](const TContexto& c) {
       // An NFC-e from 4.00 must be paid at least vNF.
       return PagamentoConferido(c) && Modelo65(c) && c.NFe.Total.ICMSTot.vNF > c.SomaPagamentos;
     }},
    {866,
     "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total "
     "da "
     "nota",
     [](const TContexto& c) {
       // An overpayment with no change recorded is refused, for either model.
       return PagamentoConferido(c) && c.NFe.pag.vTroco == 0 &&
              c.NFe.Total.ICMSTot.vNF < c.SomaPagamentos;
     }},
    {869, "Rejeição: Valor do troco incorreto",
     [](const TContexto& c) {
       // With change given, payments minus change must equal vNF. A payment of 50.00 against a vNF
       // of 42.50 needs a vTroco of 7.50.
       return PagamentoConferido(c) && c.NFe.pag.vTroco > 0 &&
              c.NFe.Total.ICMSTot.vNF != c.SomaPagamentos - c.NFe.pag.vTroco;
     }},
};

const TRegra<TpagCollectionItem> RegrasFormaPagamento[] = {
    {871, "Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
     [](const TContexto& c, const TpagCollectionItem& p) {
       // From 4.00, each payment of a return must be "no payment".
       return c.V4 && c.NFe.Ide.finNFe == TF::fnDevolucao &&
              p.tPag != TpcnFormaPagamento::fpSemPagamento;
     }},
};

// --- the walk ---------------------------------------------------------------------------

class TColetor {
 public:
  // Appends to the caller's vector, which must outlive the collector.
  explicit TColetor(std::vector<std::string>& Linhas) : FLinhas(Linhas) {}

  // The rules' targets are told by the arguments, never by the table.
  template <class... Alvo>
  void Aplicar(std::span<const std::type_identity_t<TRegra<Alvo...>>> Regras, const TContexto& c,
               const Alvo&... alvo) {
    // Lines are "code-message", in table order.
    for (const TRegra<Alvo...>& r : Regras)
      if (r.Aplica(c, alvo...))
        FLinhas.push_back(std::to_string(r.Codigo) + "-" + std::string(r.Mensagem));
  }
  template <class... Alvo>
  void AplicarNoItem(std::span<const std::type_identity_t<TRegra<Alvo...>>> Regras,
                     const TContexto& c, const TDetCollectionItem& det, const Alvo&... alvo) {
    // Only the lines this call added get the item suffix, e.g. "777-Rejeição: ... [nItem: 3]".
    const size_t antes = FLinhas.size();
    Aplicar(Regras, c, alvo...);
    for (size_t i = antes; i < FLinhas.size(); ++i)
      FLinhas[i] += " [nItem: " + std::to_string(det.Prod.nItem) + "]";
  }

 private:
  std::vector<std::string>& FLinhas;
};

// Sums of one item into the totals; only items that count in the total.
void SomarItem(const TContexto& c, const TDetCollectionItem& det, TSomasItens& s) {
  const TProd& p = det.Prod;
  const TImposto& imp = det.Imposto;
  // The flags are set before the IndTot test, so items left out of the total still sway rules 772
  // and 610 and TotalCalculado.
  if (c.V4 && !p.comb.UFcons.empty() && p.comb.UFcons != c.UFEmit) s.UFConsumoDiferente = true;
  if (p.veicProd.tpOP == TpcnTipoOperacao::toFaturamentoDireto) s.FaturamentoDireto = true;
  if (StartsText("3", p.CFOP)) s.Importacao = true;
  if (p.IndTot != TpcnIndicadorTotal::itSomaTotalNFe) return;

  const int n = p.nItem;
  const auto somar = [n](Currency& soma, Currency valor, const char* tag) {
    Somar(soma, valor, tag, "dos itens", n);
  };
  somar(s.vTotTrib, imp.vTotTrib, "vTotTrib");
  somar(s.vBC, imp.ICMS.vBC, "vBC");
  somar(s.vICMS, imp.ICMS.vICMS, "vICMS");
  somar(s.vICMSDeson, imp.ICMS.vICMSDeson, "vICMSDeson");
  somar(s.vBCST, imp.ICMS.vBCST, "vBCST");
  somar(s.vICMSST, imp.ICMS.vICMSST, "vICMSST");
  somar(s.vFCP, imp.ICMS.vFCP, "vFCP");
  somar(s.vFCPST, imp.ICMS.vFCPST, "vFCPST");
  somar(s.vFCPSTRet, imp.ICMS.vFCPSTRet, "vFCPSTRet");
  somar(s.vFrete, p.vFrete, "vFrete");
  somar(s.vSeg, p.vSeg, "vSeg");
  somar(s.vDesc, p.vDesc, "vDesc");
  somar(s.vOutro, p.vOutro, "vOutro");
  somar(s.vII, imp.II.vII, "vII");
  somar(s.vIPI, imp.IPI.vIPI, "vIPI");
  somar(s.vIPIDevol, det.vIPIDevol, "vIPIDevol");
  const bool servico = ItemDeServico(det);
  // PIS and COFINS of service items feed the ISSQN totals (rules 608 and 609), while those of
  // goods feed ICMSTot (rules 602 and 603).
  somar(servico ? s.vPISServico : s.vPIS, imp.PIS.vPIS, "vPIS");
  somar(servico ? s.vCOFINSServico : s.vCOFINS, imp.COFINS.vCOFINS, "vCOFINS");
  // ST PIS and COFINS are summed only when marked as composing the total, and TotalCalculado is
  // their only use.
  if (imp.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe)
    somar(s.vPISST, imp.PISST.vPIS, "vPIS");
  if (imp.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe)
    somar(s.vCOFINSST, imp.COFINSST.vCOFINS, "vCOFINS");
  // Service values stay out of vProd except on adjustment invoices.
  if (!servico || c.NFe.Ide.finNFe == TF::fnAjuste) somar(s.vProd, p.vProd, "vProd");
}

}  // namespace

std::vector<std::string> AplicarRegrasDeNegocio(const TNFe& NFe, const TConfiguracoesNFe& Conf,
                                                TDateTime DataHoraRecebimento) {
  const double versao = NFe.infNFe.Versao();
  // Sums and payments start empty. The walk below fills them in order, and each table only reads
  // the fields filled before it.
  TContexto c{NFe,
              Conf,
              DataHoraRecebimento,
              versao,
              versao >= 4.00,
              NFe.Emit.EnderEmit.UF,
              CodigoDaSiglaUF(NFe.Emit.EnderEmit.UF),
              {},
              {}};
  std::vector<std::string> linhas;
  TColetor coletor(linhas);
  try {
    coletor.Aplicar(RegrasGerais, c);
    if (Modelo65(c)) coletor.Aplicar(RegrasNFCe, c);
    if (Modelo55(c)) {
      coletor.Aplicar(RegrasNFe, c);
      // Installments are checked under the same conditions as the bill rules. VencimentoAnterior
      // starts at the emission date and moves to each due date after that installment's checks.
      if (c.V4 && FaturaConferida(c)) {
        c.VencimentoAnterior = DateOf(NFe.Ide.dEmi);
        for (const TDupCollectionItem& dup : NFe.Cobr.Dup) {
          coletor.Aplicar(RegrasParcela, c, dup);
          c.VencimentoAnterior = dup.dVenc;
        }
      }
      // Runs for every NF-e, because the rule itself returns false outside those conditions.
      coletor.Aplicar(RegrasSomaParcelas, c);
    }
    for (const TautXMLCollectionItem& aut : NFe.autXML) coletor.Aplicar(RegrasAutXML, c, aut);

    // Item rules run for both models. Each item is summed after its rules, so Somas is complete
    // only once the loop ends.
    for (const TDetCollectionItem& det : NFe.Det) {
      coletor.AplicarNoItem(RegrasItem, c, det, det);
      if (c.V4) {
        coletor.AplicarNoItem(RegrasItemV4, c, det, det);
        for (const TRastroCollectionItem& r : det.Prod.rastro)
          coletor.AplicarNoItem(RegrasRastro, c, det, det, r);
        for (const TmedCollectionItem& m : det.Prod.med)
          coletor.AplicarNoItem(RegrasMedicamento, c, det, det, m);
        coletor.AplicarNoItem(RegrasGLP, c, det, det);
      }
      SomarItem(c, det, c.Somas);
    }
    coletor.Aplicar(RegrasTotais, c);

    // Payments are summed only now, after the totals rules, so an overflow here still leaves the
    // earlier lines in place.
    for (const TpagCollectionItem& p : NFe.pag)
      Somar(c.SomaPagamentos, p.vPag, "vPag", "dos pagamentos");
    coletor.Aplicar(RegrasPagamento, c);
    for (const TpagCollectionItem& p : NFe.pag) coletor.Aplicar(RegrasFormaPagamento, c, p);
  } catch (const EValorForaDoIntervalo& e) {
    // A sum no amount holds: the rules after it would compare against
    // nothing, so the document is refused with what could not be summed.
    linhas.push_back(e.what());
  }
  return linhas;
}

bool ChaveConfereComCampos(const TNFe& NFe) {
  // The offsets put the key's first digit at 4, right after the "NFe" prefix: cUF 4–5, year 6–7,
  // month 8–9, CNPJ 10–23, model 24–25, series 26–28, number 29–37, emission type 38 and cNF
  // 39–46. The check digit is left to rule 253.
  const std::string t = "NFe" + SoDigitos(NFe.infNFe.ID);
  const TIde& ide = NFe.Ide;
  int ano = 0, mes = 0, dia = 0;
  // Only the year's last two digits and the month go into the key.
  DecodeDate(ide.dEmi, ano, mes, dia);
  const struct {
    int inicio;
    std::string esperado;
  } campos[] = {
      {4, InteiroComZeros(ide.cUF, 2)},
      {6, InteiroComZeros(ano % 100, 2)},
      {8, InteiroComZeros(mes, 2)},
      {10, CompletarAEsquerda(SoDigitos(NFe.Emit.CNPJCPF), 14, '0')},
      {24, InteiroComZeros(ide.modelo, 2)},
      {26, InteiroComZeros(ide.serie, 3)},
      {29, InteiroComZeros(ide.nNF, 9)},
      {38, TipoEmissaoToCode(ide.tpEmis)},
      {39, InteiroComZeros(ide.cNF, 8)},
  };
  // The first field that differs rejects the key. A CPF emitter is compared zero-padded to 14
  // digits.
  for (const auto& campo : campos)
    if (Copy(t, campo.inicio, static_cast<int64_t>(campo.esperado.size())) != campo.esperado)
      return false;
  return true;
}

// --- the invoice's and the collection's checks ------------------------------------------

bool NotaFiscal::ChaveConfereComCampos() const { return nfe::ChaveConfereComCampos(*FNFe); }

bool NotaFiscal::ValidarRegrasdeNegocios() {
  // Reception is taken as the UF's current time plus five minutes. This lets rule 703 accept an
  // emission up to five minutes ahead and shortens rule 704's lateness window to five minutes.
  const TDateTime recebimento = DataHoraDaUF(Componente()) + CincoMinutos;
  const std::vector<std::string> linhas =
      AplicarRegrasDeNegocio(*FNFe, Configuracoes(), recebimento);
  // Clears an earlier error, so an invoice that is now valid reports none.
  if (linhas.empty()) {
    FErroRegrasdeNegocios.clear();
    return true;
  }
  // A header with the invoice number, then one CRLF-ended line per rejection.
  std::string erros =
      "Erro(s) nas Regras de negócios da nota: " + std::to_string(FNFe->Ide.nNF) + "\r\n";
  for (const std::string& linha : linhas) erros += linha + "\r\n";
  FErroRegrasdeNegocios = std::move(erros);
  return false;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
  Erros.clear();
  bool ok = true;
  // Every invoice is validated even after a failure, so each keeps its own error text.
  for (NotaFiscal& nota : FItens) {
    if (nota.ValidarRegrasdeNegocios()) continue;
    ok = false;
    const std::string texto = nota.ErroRegrasdeNegocios() + "\r\n";
    // Identical texts are added once. Since each text carries its invoice number, only invoices
    // sharing both number and errors collapse.
    if (Erros.find(texto) == std::string::npos) Erros += texto;
  }
  return ok;
}

}  // namespace nfe

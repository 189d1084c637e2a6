/*
 * Implements the shared print-out settings, the two-way link between a DANFE print-out and its
 * NF-e component, and the text helpers that turn invoice fields into printable strings. PathPDF
 * and NomeDocumento split a full file name between them, and each setter hands the other its part.
 * On both sides of the link, each setter stores its own field before it notifies the other side,
 * so the callback finds the link already in place and returns. Every base print operation ends in
 * ErroNaoImplementado, so a concrete print-out must override the ones it supports.
 */
#include "client/dfe_report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/vevu_nfe.h"
#include "model/document_codes.h"
#include "model/document_validator.h"
#include "model/tax_codes.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace fs = std::filesystem;

namespace {

// Carriage return plus line feed, used as the detail separator when QuebraLinhaEmDetalhamentos is
// on and between the commercial and taxable lines of units, quantities and unit values.
constexpr const char* QuebraDeLinha = "\r\n";

// "xCampo: xTexto" of each observation, ";" between them, "; " at the end.
template <class Lista>
std::string ListaDeObservacoes(const Lista& lista) {
  std::string texto;
  for (const auto& obs : lista) {
    if (!texto.empty()) texto += ";";
    texto += obs.xCampo + ": " + obs.xTexto;
  }
  return texto.empty() ? texto : texto + "; ";
}

// Bounds check shared by the per-item helpers, so a negative or past-the-end index yields ""
// instead of indexing Det.
bool ItemValido(const TNFe& nfe, int inItem) { return inItem >= 0 && inItem < nfe.Det.Count(); }

}  // namespace

// The separators are passed explicitly rather than read from FormatSettings, so the output does
// not depend on the locale; for example, 1234.56 with mask ",0.0" gives "1.234,6".
std::string FormatarNumeroBr(double AValue, const std::string& AMask) {
  return FormatFloat(AMask, AValue, ',', '.');
}

// --- TCasasDecimais ------------------------------------------------------------

void TCasasDecimais::qCom(int v) { FqCom = std::clamp(v, 0, 4); }
// std::clamp pins an out-of-range count to the nearest limit instead of rejecting it: 11 becomes
// 10 here and 4 for qCom, and -1 becomes 0 in both.
void TCasasDecimais::vUnCom(int v) { FvUnCom = std::clamp(v, 0, 10); }

// --- TVEVuDFeReport ----------------------------------------------------------------

std::string TVEVuDFeReport::PathPDF() {
  // The stored folder is trimmed again on read, so a blank value counts as unset and falls back to
  // the program folder.
  std::string pasta = Trim(FPathPDF);
  if (pasta.empty()) pasta = PastaDoPrograma() + "pdf/";
  // The adjustment runs on every read, after the fallback, so the folder tracks whichever invoice
  // the linked component holds at that moment; ComBarraFinal then restores the trailing separator
  // that file names are appended to.
  if (FUsaSeparadorPathPDF) pasta = ComBarraFinal(AjustarPathPDF(pasta));
  return pasta;
}

void TVEVuDFeReport::PathPDF(const std::string& AValue) {
  if (AValue == FPathPDF) return;
  std::string pasta = Trim(AValue);
  std::string arquivo;
  const fs::path caminho(pasta);
  // An extension marks the value as a file name: "/dados/pdf/nota 101.pdf" keeps "/dados/pdf/"
  // here and sends "nota 101.pdf" to NomeDocumento, while a bare "nota.pdf" leaves an empty folder
  // that the getter replaces with the default.
  if (caminho.has_extension()) {
    arquivo = caminho.filename().string();
    pasta = caminho.parent_path().string();
  }
  FPathPDF = ComBarraFinal(pasta);
  if (!arquivo.empty()) NomeDocumento(arquivo);
}

void TVEVuDFeReport::NomeDocumento(const std::string& AValue) {
  if (AValue == FNomeDocumento) return;
  std::string nome = Trim(AValue);
  const fs::path caminho(nome);
  // A name carrying a folder moves that folder into PathPDF; for "/pasta/" the filename part is
  // empty, so the folder moves and the stored name stays.
  if (caminho.has_parent_path()) {
    PathPDF(ComBarraFinal(caminho.parent_path().string()));
    nome = caminho.filename().string();
  }
  if (nome.empty()) return;
  if (!fs::path(nome).has_extension()) nome += ".pdf";
  FNomeDocumento = nome;
}

void TVEVuDFeReport::NumCopias(int v) {
  if (v >= 0) FNumCopias = v;
}

std::string TVEVuDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
  // Whole values print without decimals unless forced: 3 gives "3", but 3 forced gives "3,00".
  // This check comes before the mask choice, so 7 still prints as "7" when a mask is set.
  if (dValor == std::trunc(dValor) && !dForcarDecimais)
    return RealParaTexto(dValor, FormatSettings().DecimalSeparator);
  if (FCasasDecimais.Formato() == TDetFormato::tdetMascara)
    return FormatarNumeroBr(dValor, FCasasDecimais.MaskqCom());
  return FormatarNumeroBr(dValor, MascaraDeDecimais(FCasasDecimais.qCom(), true));
}

std::string TVEVuDFeReport::FormatarValorUnitario(double dValor) {
  if (FCasasDecimais.Formato() == TDetFormato::tdetMascara)
    return FormatarNumeroBr(dValor, FCasasDecimais.MaskvUnCom());
  // Unit values have no whole-number shortcut and always take vUnCom decimals or its mask; with
  // vUnCom 3, 1234.5678 becomes "1.234,568".
  return FormatarNumeroBr(dValor, MascaraDeDecimais(FCasasDecimais.vUnCom(), true));
}

// --- the link between the print-out and the NF-e component -------------------------------
//
// Either side may be set first; each setter does nothing when the link is
// already in place, so the two calls meet and stop.

TVEVuDFeDANFeReport::~TVEVuDFeDANFeReport() {
  // The field is cleared before the component is told, so the component's check of whether the old
  // print-out still points at it fails, and no call comes back into this object while it is being
  // destroyed.
  TVEVuNFe* componente = FVEVuNFe;
  FVEVuNFe = nullptr;
  if (componente && componente->DANFE() == this) componente->DANFE(nullptr);
}

void TVEVuDFeDANFeReport::VEVuNFe(TVEVuDFe* AValue) {
  if (AValue == FVEVuNFe) return;
  auto* novo = dynamic_cast<TVEVuNFe*>(AValue);
  // The type check comes before any change, so a rejected component leaves the existing link
  // intact on both sides.
  if (AValue && !novo) throw EVEVuNFeException("VEVuDANFE.NFE deve ser do tipo TVEVuNFe");
  TVEVuNFe* antigo = FVEVuNFe;
  // The new value is stored before either component is notified, so their calls back into this
  // setter see the link already set and return at the first check.
  FVEVuNFe = novo;
  if (antigo && antigo->DANFE() == this) antigo->DANFE(nullptr);
  if (novo) novo->DANFE(this);
}

void TVEVuNFe::DANFE(TVEVuDFeDANFeReport* AValue) {
  if (AValue == FDANFE) return;
  TVEVuDFeDANFeReport* antigo = FDANFE;
  FDANFE = AValue;
  // An old print-out is unlinked only if it still names this component; its own setter then finds
  // this component's DANFE already changed and stops.
  if (antigo && antigo->VEVuNFe() == this) antigo->VEVuNFe(nullptr);
  if (AValue && AValue->VEVuNFe() != this) AValue->VEVuNFe(this);
}

// --- TVEVuDFeDANFeReport ------------------------------------------------------------

std::string TVEVuDFeDANFeReport::AjustarPathPDF(const std::string& APath) {
  // Without a linked component or a loaded invoice the folder passes through unchanged, so the
  // adjustment starts only once the first invoice exists.
  if (!FVEVuNFe || FVEVuNFe->NotasFiscais().Count() == 0) return APath;
  const TNFe& nfe = FVEVuNFe->NotasFiscais()[0].NFe();
  TArquivosConfNFe& arquivos = FVEVuNFe->Configuracoes().Arquivos();
  const TDateTime data = arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi : Now();
  std::string modelo;
  // Model 0 asks the component for its model name, 55 and 65 map to fixed literals, and any other
  // model leaves the name empty.
  switch (nfe.Ide.modelo) {
    case 0:
      modelo = FVEVuNFe->GetNomeModeloDFe();
      break;
    case 55:
      modelo = "NFe";
      break;
    case 65:
      modelo = "NFCe";
      break;
  }
  // The literal folder segment is added only with AdicionarLiteral; the model name is passed as
  // the last argument either way.
  const std::string literal = arquivos.AdicionarLiteral() ? modelo : "";
  return arquivos.GetPath(APath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

void TVEVuDFeDANFeReport::ErroNaoImplementado(const std::string& AOperacao) const {
  throw EVEVuNFeException(AOperacao + " não implementado em: " + ClassName());
}

void TVEVuDFeDANFeReport::ImprimirDANFE(const TNFe*) { ErroNaoImplementado("ImprimirDANFE"); }

void TVEVuDFeDANFeReport::ImprimirDANFECancelado(const TNFe* ANFe) {
  // The flag stays set only for the length of the call: it is cleared after success, and on any
  // exception it is cleared before rethrowing, so a failed print never leaves the next print
  // marked cancelled.
  FNFeCancelada = true;
  try {
    ImprimirDANFE(ANFe);
  } catch (...) {
    FNFeCancelada = false;
    throw;
  }
  FNFeCancelada = false;
}

void TVEVuDFeDANFeReport::ImprimirDANFEResumido(const TNFe*) {
  ErroNaoImplementado("ImprimirDANFEResumido");
}
void TVEVuDFeDANFeReport::ImprimirDANFEPDF(const TNFe*) { ErroNaoImplementado("ImprimirDANFEPDF"); }
void TVEVuDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const TNFe*) {
  ErroNaoImplementado("ImprimirDANFEPDF");
}
void TVEVuDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) {
  ErroNaoImplementado("ImprimirDANFEResumidoPDF");
}
void TVEVuDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const TNFe*) {
  ErroNaoImplementado("ImprimirDANFEResumidoPDF");
}
void TVEVuDFeDANFeReport::ImprimirEVENTO(const TNFe*) { ErroNaoImplementado("ImprimirEVENTO"); }
void TVEVuDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*) {
  ErroNaoImplementado("ImprimirEVENTOPDF");
}
void TVEVuDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, const TNFe*) {
  ErroNaoImplementado("ImprimirEVENTOPDF");
}
void TVEVuDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*) {
  ErroNaoImplementado("ImprimirINUTILIZACAO");
}
void TVEVuDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) {
  ErroNaoImplementado("ImprimirINUTILIZACAOPDF");
}
void TVEVuDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, const TNFe*) {
  ErroNaoImplementado("ImprimirINUTILIZACAOPDF");
}

std::string TVEVuDFeDANFeReport::SeparadorDetalhamentos() {
  return FQuebraLinhaEmDetalhamentos ? QuebraDeLinha : " - ";
}

std::string TVEVuDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) {
  const std::string ean = Trim(scEAN);
  // The EAN wins only when printing it is enabled and it is neither blank nor the literal "SEM
  // GTIN"; otherwise the trimmed product code is printed.
  if (FImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
  return Trim(scProd);
}

std::string TVEVuDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome,
                                                    const std::string& sXFant) {
  return FImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

std::string TVEVuDFeDANFeReport::ManterUnidades(const std::string& sUCom,
                                                const std::string& sUTrib) {
  std::string texto = Trim(sUCom);
  const std::string tributavel = Trim(sUTrib);
  if (!tributavel.empty()) texto += QuebraDeLinha + tributavel;
  return texto;
}

std::string TVEVuDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) {
  std::string texto = FormatarQuantidade(dQCom, true);
  // A zero or negative taxable quantity adds no second line; both lines are forced to decimals, so
  // 2 prints as "2,00".
  if (dQTrib > 0) texto += QuebraDeLinha + FormatarQuantidade(dQTrib, true);
  return texto;
}

std::string TVEVuDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) {
  std::string texto = FormatarValorUnitario(dVCom);
  if (dVTrib > 0) texto += QuebraDeLinha + FormatarValorUnitario(dVTrib);
  return texto;
}

std::string TVEVuDFeDANFeReport::TrataDocumento(const std::string& sCNPJCPF) {
  if (sCNPJCPF.empty()) return "";
  return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + CNPJCPFComMascara(sCNPJCPF);
}

std::string TVEVuDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) {
  const std::string& fisco = ANFe.InfAdic.infAdFisco;
  // "; " is appended only when both the fisco and complementary texts exist and the fisco text
  // does not already end with ';', so "Regime especial;" comes back unchanged.
  if (fisco.empty() || ANFe.InfAdic.infCpl.empty() || fisco.back() == ';') return fisco;
  return fisco + "; ";
}

std::string TVEVuDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) { return ANFe.InfAdic.infCpl; }

std::string TVEVuDFeDANFeReport::ManterInfContr(const TNFe& ANFe) {
  return FImprimeInfContr ? ListaDeObservacoes(ANFe.InfAdic.obsCont) : "";
}

std::string TVEVuDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) {
  return ListaDeObservacoes(ANFe.InfAdic.obsFisco);
}

std::string TVEVuDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) {
  std::string texto;
  for (const TprocRefCollectionItem& proc : ANFe.InfAdic.procRef) {
    if (!texto.empty()) texto += ";";
    texto += "PROCESSO OU ATO CONCESSÓRIO Nº: " + proc.nProc +
             " - ORIGEM: " + IndicadorProcessoToDescription(proc.indProc);
  }
  return texto.empty() ? texto : texto + "; ";
}

std::string TVEVuDFeDANFeReport::ManterinfAdProd(const TNFe& aNFE, int inItem) {
  if (FExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(aNFE, inItem)) return "";
  const std::string separador = SeparadorDetalhamentos();
  // Each ';' becomes the separator, and the separator also leads, so " Lote 12;Validade 2027 "
  // becomes " - Lote 12 - Validade 2027" with line breaks off.
  const std::string texto = StringReplace(Trim(aNFE.Det[inItem].infAdProd), ";", separador);
  return texto.empty() ? texto : separador + texto;
}

std::string TVEVuDFeDANFeReport::ManterXPedNItemPed(const TNFe& aNFE, int inItem) {
  if (!FImprimeXPedNItemPed || !ItemValido(aNFE, inItem)) return "";
  const TProd& prod = aNFE.Det[inItem].Prod;
  if (prod.xPed.empty() && prod.nItemPed.empty()) return "";
  // The leading ';' turns into the separator, which sets the order text apart from the description
  // before it; either field may be empty as long as the other is not.
  return StringReplace(";N.Pedido = " + prod.xPed + "  N.Item = " + prod.nItemPed, ";",
                       SeparadorDetalhamentos());
}

std::string TVEVuDFeDANFeReport::ManterXProd(const TNFe& aNFE, int inItem) {
  if (!ItemValido(aNFE, inItem)) return "";
  return aNFE.Det[inItem].Prod.xProd + ManterinfAdProd(aNFE, inItem) +
         ManterXPedNItemPed(aNFE, inItem);
}

std::string TVEVuDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) {
  // With ImprimeTotalLiquido the discount is subtracted, so 1000 and 7.5 give "992,50"; otherwise
  // the gross value prints.
  return FormatarNumeroBr(FImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

std::string TVEVuDFeDANFeReport::ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) {
  return dCRT == TpcnCRT::crtSimplesNacional ? CSOSNIcmsToCode(dCSOSN) : CSTIcmsToCode(dCST);
}

std::string TVEVuDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) {
  // When item tax totals are hidden, the value prints as "0,00" rather than being left blank.
  return FormatarNumeroBr(FExibeTotalTributosItem ? dvTotTrib : 0);
}

}  // namespace nfe

#pragma once
// The base classes of a print-out component for fiscal documents: the
// settings every print-out shares (PDF folder and name, printer, copies,
// margins, logo, number formats), the NF-e settings, the print operations a
// concrete print-out overrides, and the text operations that prepare fields
// of the document for printing. No concrete print-out is built here: the
// base's print operations raise "not implemented".
#include <iosfwd>
#include <string>

#include "model/codes.h"
#include "model/conversions.h"
#include "model/nfe.h"
#include "platform/currency.h"

namespace nfe {

class TVEVuDFe;
class TVEVuNFe;

// A number written with ',' as decimal and '.' as thousands separator,
// whatever the regional settings.
std::string FormatarNumeroBr(double AValue, const std::string& AMask = ",0.00");

// How many decimals, or which masks, quantities and unit values print with.
class TCasasDecimais {
 public:
  const std::string& Name() const { return FName; }

  TDetFormato Formato() const { return FFormato; }
  void Formato(TDetFormato v) { FFormato = v; }
  int qCom() const { return FqCom; }
  void qCom(int v);  // kept within 0..4
  int vUnCom() const { return FvUnCom; }
  void vUnCom(int v);  // kept within 0..10
  const std::string& MaskqCom() const { return FMaskqCom; }
  void MaskqCom(const std::string& v) { FMaskqCom = v; }
  const std::string& MaskvUnCom() const { return FMaskvUnCom; }
  void MaskvUnCom(const std::string& v) { FMaskvUnCom = v; }

 private:
  std::string FName = "CasasDecimais";
  TDetFormato FFormato = TDetFormato::tdetInteger;
  int FqCom = 2;
  int FvUnCom = 2;
  std::string FMaskqCom = ",0.00";
  std::string FMaskvUnCom = ",0.00";
};

// Where and how an expanded logo is drawn.
class TExpandeLogoMarcaConfig {
 public:
  const std::string& Name() const { return FName; }
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;
  bool Esticar = true;

 private:
  std::string FName = "ExpandeLogoMarcaConfig";
};

class TVEVuDFeReport {
 public:
  TVEVuDFeReport() = default;
  virtual ~TVEVuDFeReport() = default;
  TVEVuDFeReport(const TVEVuDFeReport&) = delete;
  TVEVuDFeReport& operator=(const TVEVuDFeReport&) = delete;

  // The name the not-implemented errors carry.
  virtual std::string ClassName() const { return "TVEVuDFeReport"; }

  // The stored folder trimmed, or "pdf/" in the program's folder when none
  // is set; with UsaSeparadorPathPDF, passed through AjustarPathPDF.
  std::string PathPDF();
  // A full file name is split: its folder is kept here, its name goes to
  // NomeDocumento.
  void PathPDF(const std::string& AValue);
  bool UsaSeparadorPathPDF() const { return FUsaSeparadorPathPDF; }
  void UsaSeparadorPathPDF(bool v) { FUsaSeparadorPathPDF = v; }
  const std::string& Impressora() const { return FImpressora; }
  void Impressora(const std::string& v) { FImpressora = v; }
  int NumCopias() const { return FNumCopias; }
  void NumCopias(int v);  // negative values are ignored
  bool MostraSetup() const { return FMostraSetup; }
  void MostraSetup(bool v) { FMostraSetup = v; }
  bool MostraPreview() const { return FMostraPreview; }
  void MostraPreview(bool v) { FMostraPreview = v; }
  bool MostraStatus() const { return FMostraStatus; }
  void MostraStatus(bool v) { FMostraStatus = v; }
  const std::string& Logo() const { return FLogo; }
  void Logo(const std::string& v) { FLogo = v; }
  const std::string& Sistema() const { return FSistema; }
  void Sistema(const std::string& v) { FSistema = v; }
  const std::string& Usuario() const { return FUsuario; }
  void Usuario(const std::string& v) { FUsuario = v; }
  const std::string& Site() const { return FSite; }
  void Site(const std::string& v) { FSite = v; }
  const std::string& Email() const { return FEmail; }
  void Email(const std::string& v) { FEmail = v; }
  double MargemInferior() const { return FMargemInferior; }
  void MargemInferior(double v) { FMargemInferior = v; }
  double MargemSuperior() const { return FMargemSuperior; }
  void MargemSuperior(double v) { FMargemSuperior = v; }
  double MargemEsquerda() const { return FMargemEsquerda; }
  void MargemEsquerda(double v) { FMargemEsquerda = v; }
  double MargemDireita() const { return FMargemDireita; }
  void MargemDireita(double v) { FMargemDireita = v; }
  TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
  const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }
  bool ExpandeLogoMarca() const { return FExpandeLogoMarca; }
  void ExpandeLogoMarca(bool v) { FExpandeLogoMarca = v; }
  TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return FExpandeLogoMarcaConfig; }
  const TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() const { return FExpandeLogoMarcaConfig; }
  const std::string& NomeDocumento() const { return FNomeDocumento; }
  // A name with a folder moves the folder to PathPDF; a name without
  // extension gets ".pdf"; an empty name changes nothing.
  void NomeDocumento(const std::string& AValue);
  bool AlterarEscalaPadrao() const { return FAlterarEscalaPadrao; }
  void AlterarEscalaPadrao(bool v) { FAlterarEscalaPadrao = v; }
  int NovaEscala() const { return FNovaEscala; }
  void NovaEscala(int v) { FNovaEscala = v; }
  // The file of the last PDF a concrete print-out produced.
  const std::string& ArquivoPDF() const { return FPArquivoPDF; }

  virtual std::string AjustarPathPDF(const std::string& APath) { return APath; }
  // Decimals (by CasasDecimais) when the value has a fraction or when
  // forced; otherwise the plain integer text.
  virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais);
  virtual std::string FormatarValorUnitario(double dValor);

 protected:
  bool FFormularioContinuo = false;
  std::string FPArquivoPDF;

 private:
  std::string FPathPDF;
  bool FUsaSeparadorPathPDF = false;
  std::string FImpressora;
  int FNumCopias = 1;
  bool FMostraSetup = false;
  bool FMostraPreview = true;
  bool FMostraStatus = true;
  std::string FLogo;
  std::string FSistema = "Projeto VEVu";
  std::string FUsuario;
  std::string FSite;
  std::string FEmail;
  double FMargemInferior = 8;
  double FMargemSuperior = 8;
  double FMargemEsquerda = 6;
  double FMargemDireita = 5.1;
  TCasasDecimais FCasasDecimais;
  bool FExpandeLogoMarca = false;
  TExpandeLogoMarcaConfig FExpandeLogoMarcaConfig;
  std::string FNomeDocumento;
  bool FAlterarEscalaPadrao = false;
  int FNovaEscala = 96;
};

enum class TpcnTributos : uint8_t { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd : uint8_t { infNenhum, infDescricao, infSeparadamente };

class TVEVuDFeDANFeReport : public TVEVuDFeReport {
 public:
  TVEVuDFeDANFeReport() = default;
  // Tells the linked component that its print-out is gone.
  ~TVEVuDFeDANFeReport() override;

  std::string ClassName() const override { return "TVEVuDFeDANFeReport"; }

  // The linked NF-e component; the component's DANFE follows this link.
  // Anything but an NF-e component raises EVEVuNFeException.
  TVEVuNFe* VEVuNFe() const { return FVEVuNFe; }
  void VEVuNFe(TVEVuDFe* AValue);

  bool ImprimeTotalLiquido() const { return FImprimeTotalLiquido; }
  void ImprimeTotalLiquido(bool v) { FImprimeTotalLiquido = v; }
  const std::string& Protocolo() const { return FProtocoloNFe; }
  void Protocolo(const std::string& v) { FProtocoloNFe = v; }
  bool Cancelada() const { return FNFeCancelada; }
  void Cancelada(bool v) { FNFeCancelada = v; }
  bool ImprimeCodigoEan() const { return FImprimeCodigoEan; }
  void ImprimeCodigoEan(bool v) { FImprimeCodigoEan = v; }
  bool ImprimeInfContr() const { return FImprimeInfContr; }
  void ImprimeInfContr(bool v) { FImprimeInfContr = v; }
  bool ExibeICMSDesoneradoComoDesconto() const { return FExibeICMSDesoneradoComoDesconto; }
  void ExibeICMSDesoneradoComoDesconto(bool v) { FExibeICMSDesoneradoComoDesconto = v; }
  Currency vTribFed() const { return FvTribFed; }
  void vTribFed(Currency v) { FvTribFed = v; }
  Currency vTribEst() const { return FvTribEst; }
  void vTribEst(Currency v) { FvTribEst = v; }
  Currency vTribMun() const { return FvTribMun; }
  void vTribMun(Currency v) { FvTribMun = v; }
  const std::string& FonteTributos() const { return FFonteTributos; }
  void FonteTributos(const std::string& v) { FFonteTributos = v; }
  const std::string& ChaveTributos() const { return FChaveTributos; }
  void ChaveTributos(const std::string& v) { FChaveTributos = v; }
  TpcnTributos ImprimeTributos() const { return FImprimeTributos; }
  void ImprimeTributos(TpcnTributos v) { FImprimeTributos = v; }
  bool QuebraLinhaEmDetalhamentos() const { return FQuebraLinhaEmDetalhamentos; }
  void QuebraLinhaEmDetalhamentos(bool v) { FQuebraLinhaEmDetalhamentos = v; }
  bool ExibeTotalTributosItem() const { return FExibeTotalTributosItem; }
  void ExibeTotalTributosItem(bool v) { FExibeTotalTributosItem = v; }
  TinfAdcProd ExibeInforAdicProduto() const { return FExibeInforAdicProduto; }
  void ExibeInforAdicProduto(TinfAdcProd v) { FExibeInforAdicProduto = v; }
  bool ImprimeNomeFantasia() const { return FImprimeNomeFantasia; }
  void ImprimeNomeFantasia(bool v) { FImprimeNomeFantasia = v; }
  TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
  void TipoDANFE(TpcnTipoImpressao v) { SetTipoDANFE(v); }
  bool ImprimeXPedNItemPed() const { return FImprimeXPedNItemPed; }
  void ImprimeXPedNItemPed(bool v) { FImprimeXPedNItemPed = v; }

  // The folder ordered as the linked component's configuration orders its
  // files, after the first invoice it holds.
  std::string AjustarPathPDF(const std::string& APath) override;

  // Print operations: a null document stands for every invoice of the
  // linked component. The base raises "<operation> não implementado em: ".
  virtual void SetTipoDANFE(TpcnTipoImpressao AValue) { FTipoDANFE = AValue; }
  virtual void ImprimirDANFE(const TNFe* ANFe = nullptr);
  // Prints with Cancelada set, and always clears it afterwards.
  virtual void ImprimirDANFECancelado(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumido(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTO(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);

  // Text operations that prepare fields for printing.
  virtual std::string SeparadorDetalhamentos();
  virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd);
  virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant);
  virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib);
  virtual std::string ManterQuantidades(double dQCom, double dQTrib);
  virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib);
  virtual std::string ManterInfAdFisco(const TNFe& ANFe);
  virtual std::string TrataDocumento(const std::string& sCNPJCPF);
  virtual std::string ManterinfAdProd(const TNFe& aNFE, int inItem);
  virtual std::string ManterXPedNItemPed(const TNFe& aNFE, int inItem);
  virtual std::string ManterInfCompl(const TNFe& ANFe);
  virtual std::string ManterInfContr(const TNFe& ANFe);
  virtual std::string ManterObsFisco(const TNFe& ANFe);
  virtual std::string ManterProcreferenciado(const TNFe& ANFe);
  virtual std::string ManterVprod(double dVProd, double dvDesc);
  virtual std::string ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST);
  virtual std::string ManterdvTotTrib(double dvTotTrib);
  std::string ManterXProd(const TNFe& aNFE, int inItem);

 protected:
  // Raises "<operation> não implementado em: <class>".
  [[noreturn]] void ErroNaoImplementado(const std::string& AOperacao) const;

 private:
  TVEVuNFe* FVEVuNFe = nullptr;
  bool FImprimeTotalLiquido = false;
  std::string FProtocoloNFe;
  bool FNFeCancelada = false;
  bool FImprimeCodigoEan = false;
  bool FImprimeInfContr = true;
  bool FExibeICMSDesoneradoComoDesconto = false;
  Currency FvTribFed;
  Currency FvTribEst;
  Currency FvTribMun;
  std::string FFonteTributos;
  std::string FChaveTributos;
  TpcnTributos FImprimeTributos = TpcnTributos::trbNormal;
  bool FQuebraLinhaEmDetalhamentos = true;
  bool FExibeTotalTributosItem = false;
  TinfAdcProd FExibeInforAdicProduto = TinfAdcProd::infDescricao;
  bool FImprimeNomeFantasia = false;
  TpcnTipoImpressao FTipoDANFE = TpcnTipoImpressao::tiRetrato;
  bool FImprimeXPedNItemPed = false;
};

}  // namespace nfe

#include "client/vevu_nfe.h"

#include <cmath>

#include "client/nfce_qrcode.h"
#include "model/conversions.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr int MaximoNFeNoLote = 50;

// Modulo 11 over the first 35 digits with the contingency key's weights,
// taken from the left; a missing digit stops the sum and gives 0.
int DigitoChaveContingencia(const std::string& chave) {
  static constexpr const char* Pesos = "43298765432987654329876543298765432";
  const std::string digitos = SoDigitos(chave);
  int soma = 0;
  for (size_t i = 0; i < 35; ++i) {
    if (i >= digitos.size()) return 0;
    soma += (digitos[i] - '0') * (Pesos[i] - '0');
  }
  const int resto = soma % 11;
  return resto <= 1 ? 0 : 11 - resto;
}

}  // namespace

TVEVuNFe::TVEVuNFe() {
  Inicializar();
  FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
  FWebServices = std::make_unique<TWebServices>(*this);
}

TVEVuNFe::~TVEVuNFe() {
  FNotasFiscais.reset();
  FWebServices.reset();
}

std::unique_ptr<TConfiguracoes> TVEVuNFe::CriarConfiguracoes() {
  return std::make_unique<TConfiguracoesNFe>(this);
}

std::unique_ptr<TTabelaServicos> TVEVuNFe::CriarTabelaServicos() {
  return std::make_unique<TTabelaServicosNFe>(Configuracoes());
}

void TVEVuNFe::SetStatus(TStatusVEVuNFe stNewStatus) {
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

std::string TVEVuNFe::GetNomeModeloDFe() {
  return ModeloDFToName(Configuracoes().Geral().ModeloDF());
}

std::string TVEVuNFe::GetNameSpaceURI() { return NameSpaceNFe; }

std::string TVEVuNFe::NomeServicoParaNomeSchema(const std::string& NomeServico) {
  bool ok = false;
  const TLayOut layout = ServiceNameToLayOut(NomeServico, ok);
  if (!ok) return "";
  return SchemaNFeToName(LayOutToSchemaNFe(layout));
}

bool TVEVuNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TVEVuNFe::Enviar(const std::string& ALote, bool /*Imprimir*/, bool Sincrono, bool Zipado) {
  WebServices().LimparEnvio();
  const int quantidade = NotasFiscais().Count();
  if (quantidade == 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (quantidade > MaximoNFeNoLote)
    GerarException(
        "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
        std::to_string(quantidade));
  // Every invoice is signed and validated before anything leaves.
  NotasFiscais().Assinar();
  NotasFiscais().Validar();
  // No print-out component is linked in this program, so nothing prints.
  return WebServices().Envia(ALote, Sincrono, Zipado);
}

bool TVEVuNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
  if (NotasFiscais().Count() == 0 && AChave.empty())
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  if (!AChave.empty()) {
    NotasFiscais().Clear();
    WebServices().Consulta(AChave, AExtrairEventos);
  } else {
    for (int i = 0; i < NotasFiscais().Count(); ++i)
      WebServices().Consulta(NotasFiscais()[i].NumID(), AExtrairEventos);
  }
  return true;
}

bool TVEVuNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno,
                          int ASerie, int ANumInicial, int ANumFinal) {
  WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(),
                          ASerie, ANumInicial, ANumFinal);
  return true;
}

TpcnVersaoQrCode TVEVuNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                               TpcnVersaoDF AVersaoXML) {
  return nfe::AjustarVersaoQRCode(AVersaoQRCode, AVersaoXML);
}

std::string TVEVuNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente,
                                   const std::string& AChaveNFe, const std::string& Destinatario,
                                   TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, const std::string& DigestValue,
                                   double Versao) {
  bool ok = false;
  const TGeralConfNFe& geral = Configuracoes().Geral();
  TDadosQRCodeNFCe d;
  d.Versao = AjustarVersaoQRCode(geral.VersaoQRCode(), NumberToVersaoDF(Versao, ok));
  d.URLBase = LerURLDeParams("NFCe", UFCodeToSigla(CUF), TipoAmbiente, "URL-QRCode",
                             VersaoQrCodeToNumber(d.Versao));
  d.CUF = CUF;
  d.TipoAmbiente = TipoAmbiente;
  d.ChaveNFe = AChaveNFe;
  d.Destinatario = Destinatario;
  d.DataHoraEmissao = DataHoraEmissao;
  d.ValorTotalNF = ValorTotalNF;
  d.ValorTotalICMS = ValorTotalICMS;
  d.DigestValue = DigestValue;
  d.IdCSC = geral.IdCSC();
  d.CSC = geral.CSC();
  if (d.CSC.empty()) {
    // The authority rejects such a QR code; say so where support looks.
    bool tratado = false;
    FazerLog("Aviso: nenhum CSC configurado; o QR-Code da NFC-e " + SoDigitos(AChaveNFe) +
                 " usa um código substituto e será rejeitado pela SEFAZ",
             tratado);
  }
  return MontarURLQRCode(d);
}

std::string TVEVuNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
  bool ok = false;
  const TpcnVersaoQrCode versao =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), NumberToVersaoDF(Versao, ok));
  return LerURLDeParams("NFCe", UFCodeToSigla(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                        VersaoQrCodeToNumber(versao));
}

bool TVEVuNFe::CstatConfirmada(int AValue) {
  switch (AValue) {
    case 100:
    case 110:
    case 150:
    case 301:
    case 302:
    case 303:
      return true;
    default:
      return false;
  }
}

bool TVEVuNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

bool TVEVuNFe::CstatCancelada(int AValue) {
  return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

bool TVEVuNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
  if (AVersao < TpcnVersaoDF::ve310) return false;
  return !(AVersao == TpcnVersaoDF::ve310 && AModelo == TpcnModeloDF::moNFCe && AUFCodigo == 13);
}

std::string TVEVuNFe::GerarChaveContingencia(const TNFe& FNFe) {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
  std::string chave;
  if (exterior) {
    chave = "99";
  } else {
    const int cMun = FNFe.Ide.tpNF == TpcnTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun
                                                            : FNFe.Emit.EnderEmit.cMun;
    chave = Copy(std::to_string(cMun), 1, 2);
  }
  switch (FNFe.Ide.tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS:
      chave += TipoEmissaoToCode(FNFe.Ide.tpEmis);
      break;
    default:
      chave += "0";
  }
  chave += exterior ? std::string(14, '0')
                    : CompletarAEsquerda(Trim(FNFe.Dest.CNPJCPF), 14, '0');
  const Currency& vNF = FNFe.Total.ICMSTot.vNF;
  chave += NumeroComZeros(static_cast<int64_t>(std::llround(vNF.ToDouble() * 100)), 14);
  chave += FNFe.Total.ICMSTot.vICMS != Currency(0) ? "1" : "2";
  chave += FNFe.Total.ICMSTot.vST != Currency(0) ? "1" : "2";
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(FNFe.Ide.dEmi, ano, mes, dia);
  chave += InteiroComZeros(dia, 2);
  return chave + std::to_string(DigitoChaveContingencia(chave));
}

TSchemaNFe TVEVuNFe::IdentificaSchema(const std::string& AXML) {
  if (AXML.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
  if (AXML.find("<infEvento") == std::string::npos) return TSchemaNFe::schNfe;
  const std::string tipo = Trim(TextoEntreMarcas(AXML, "<tpEvento>", "</tpEvento>"));
  if (tipo == "110111") return TSchemaNFe::schEnvEventoCancNFe;
  if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240")
    return TSchemaNFe::schEnvConfRecebto;
  if (tipo == "110140") return TSchemaNFe::schEnvEPEC;
  return TSchemaNFe::schEnvCCe;
}

std::string TVEVuNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  const std::string nome = NomeServicoParaNomeSchema(LayOutToServiceName(ALayOut));
  if (nome.empty()) return "";
  double versao = VersaoServico;
  return LocalizarSchema(nome, versao);
}

std::string TVEVuNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe,
                                               double VersaoServico) {
  if (VersaoServico == 0) return "";
  std::string nome = ComBarraFinal(Configuracoes().Arquivos().PathSchemas()) +
                     SchemaNFeToEventSchemaName(ASchemaEventoNFe);
  if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC) nome += GetNomeModeloDFe();
  return nome + "_v" + RealParaTexto(VersaoServico, '.', "0.00") + ".xsd";
}

}  // namespace nfe

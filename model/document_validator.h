#pragma once
// Checking and formatting of Brazilian document numbers (CPF, CNPJ, state
// registration, CEP, PIS, GTIN, ...), with the check-digit calculator they share.
#include <functional>
#include <string>
#include <string_view>

namespace nfe {

// Kinds of document, in ordinal order.
enum class TVEVuValTipoDocto {
  docCPF,
  docCNPJ,
  docUF,
  docInscEst,
  docNumCheque,
  docPIS,
  docCEP,
  docCartaoCredito,
  docSuframa,
  docGTIN,
  docRenavam,
  docEmail,
  docCNH,
  docPrefixoGTIN,
  docCAEPF,
  docPlacaMercosul,
  docCNS
};

// How the check digit follows from the weighted sum.
enum class TVEVuCalcDigFormula { frModulo11 = 0, frModulo10PIS = 1, frModulo10 = 2 };

// Weighted-sum check-digit calculator.
class TVEVuCalcDigito {
 public:
  TVEVuCalcDigito() = default;

  std::string Documento;  // the digits weighed
  int MultiplicadorInicial = 2;
  int MultiplicadorFinal = 9;
  int MultiplicadorAtual = 0;  // optional starting multiplier
  TVEVuCalcDigFormula FormulaDigito = TVEVuCalcDigFormula::frModulo11;

  int SomaDigitos() const { return FSomaDigitos; }
  int ModuloFinal() const { return FModuloFinal; }
  int DigitoFinal() const { return FDigitoFinal; }

  void Calcular();
  // Multipliers 2 to 9, no starting multiplier, modulus 11.
  void CalculoPadrao();

 private:
  int FSomaDigitos = 0;
  int FModuloFinal = 0;
  int FDigitoFinal = 0;
};

using DERArIzaviziveMsg = std::function<void(const std::string& Mensagem)>;

// Validator of one document number, chosen by TipoDocto.
class DERArIzavizive {
 public:
  DERArIzavizive() = default;

  TVEVuValTipoDocto TipoDocto = TVEVuValTipoDocto::docCPF;
  std::string Complemento;  // state letters for docInscEst and docCEP
  bool ExibeDigitoCorreto = false;
  std::string IgnorarChar = "./-";
  bool AjustarTamanho = false;
  bool PermiteVazio = false;
  bool RaiseExcept = false;  // raise EVEVuException instead of answering false
  DERArIzaviziveMsg OnMsgErro;

  const std::string& Documento() const { return FDocumento; }
  // A new value marks the validator as not yet checked.
  void SetDocumento(const std::string& Value);

  const std::string& DoctoValidado() const { return FDocto; }
  const std::string& MsgErro() const { return FMsgErro; }
  const std::string& DigitoCalculado() const { return FDigitoCalculado; }
  TVEVuCalcDigito& Modulo() { return FModulo; }

  bool Validar();
  std::string Formatar();

 private:
  std::string Normalizado() const;
  std::string Ajustado(size_t tamanho) const;
  void ComDigito(const std::string& texto);

  void ValidarCPF();
  void ValidarCNPJ();
  void ValidarUF();
  void ValidarIE();
  void ValidarCheque();
  void ValidarPIS();
  void ValidarCEP();
  void ValidarCartaoCredito();
  void ValidarSuframa();
  void ValidarGTIN();
  void ValidarRenavam();
  void ValidarEmail();
  void ValidarCNH();
  void ValidarPrefixoGTIN();
  void ValidarCAEPF();
  void ValidarPlaca();
  void ValidarCNS();

  std::string FDocumento;
  std::string FDocto;
  std::string FMsgErro;
  std::string FDigitoCalculado;
  TVEVuCalcDigito FModulo;
};

// One-question validations: the empty text when the number is valid, else the
// validator's message. They never raise.
std::string MensagemValidacaoDocumento(TVEVuValTipoDocto TipoDocto, const std::string& Documento,
                                       const std::string& Complemento = "");
std::string MensagemValidacaoCPF(const std::string& Documento);
std::string MensagemValidacaoCNPJ(const std::string& Documento);
// CNPJ when the text has more than 11 digits, else CPF.
std::string MensagemValidacaoCNPJCPF(const std::string& Documento);
std::string MensagemValidacaoIE(const std::string& IE, const std::string& UF);
std::string MensagemValidacaoGTIN(const std::string& Documento);
std::string MensagemValidacaoPrefixoGTIN(const std::string& Documento);

// Formatting.
std::string CPFComMascara(const std::string& CPF);          // 999.999.999-99
std::string CNPJComMascara(const std::string& CNPJ);        // 99.999.999/9999-99
std::string CAEPFComMascara(const std::string& CAEPF);      // 999.999.999/999-99
std::string CNPJCPFComMascara(const std::string& CNPJCPF);  // by digit count
std::string PlacaComMascara(const std::string& Placa);      // AAA-9999
std::string IEComMascara(const std::string& IE, const std::string& UF);
std::string MascaraIE(const std::string& IE, const std::string& UF);
std::string ChequeComMascara(const std::string& Cheque);  // 999999-9
std::string PISComMascara(const std::string& PIS);        // 99.99999.999.9
std::string CEPComMascara(const std::string& CEP);        // 99999-999
std::string SUFRAMAComMascara(const std::string& SUFRAMA);
// Fills each "*" of Mascara, right to left, with Texto's characters from its
// right end ("0" once Texto is used up); other mask characters are copied.
std::string AplicarMascara(const std::string& Texto, const std::string& Mascara);

// GS1 check digit of the GTIN body (padded or cut to 13 characters).
std::string DigitoVerificadorGTIN(const std::string& Texto);

namespace detail {
// The validator's UF rule: empty when UF is one of the state letters or "EX",
// else "UF inválido: " + UF.
std::string MensagemRegraUF(std::string_view UF);
}  // namespace detail

}  // namespace nfe

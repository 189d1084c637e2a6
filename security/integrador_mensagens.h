#pragma once
// Messages exchanged with the fiscal integrator: the command envelope, the
// four commands of its payment validator ("VFP-e") with their writers, the
// replies with their readers, and the header every reply carries.
//
// Commands are written with TGerador and replies read with TLeitor. The
// texts that AsXMLString gives and that XML takes are in the system code
// page, as the integrator exchanges them.
#include <string>
#include <string_view>

#include "model/conversions.h"
#include "model/gerador.h"
#include "model/leitor.h"

namespace nfe {

// Header of every integrator reply.
class TIntegradorResposta {
 public:
  int Identificador = 0;  // the session number the integrator echoes
  std::string Codigo;     // "EE" marks an error reply
  std::string Valor;

  void Clear();
  // Fills the header from a reply (UTF-8). Without an "Integrador" group the
  // fields keep their values; the header is not cleared first.
  void LerResposta(const std::string& XML);

 private:
  TLeitor FLeitor;
};

// --- request models --------------------------------------------------------

// Payment request.
class TEnviarPagamento {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao;
  std::string Estabelecimento;
  std::string SerialPOS;
  std::string CNPJ;
  double IcmsBase = 0;
  double ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false;
  bool HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;

  // The switches, the currency and the origin survive: they are the shop's
  // settings, not the sale's.
  void Clear();
  std::string AsXMLString() const;           // the command
  void AsXMLString(const std::string& XML);  // reads the flat form (TEnviarPagamentoR)
};

// Payment status sent to the validator.
class TStatusPagamento {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo;
  int UltimosQuatroDigitos = 0;

  void Clear();
  std::string AsXMLString() const;
};

// Status query of the validator.
class TVerificarStatusValidador {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string CNPJ;

  void Clear();
  std::string AsXMLString() const;
};

// Fiscal reply sent to the validator.
class TRespostaFiscal {
 public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string ChaveAcesso;
  std::string Nsu;
  std::string NumerodeAprovacao;
  std::string Bandeira;
  std::string Adquirente;
  std::string CNPJ;
  std::string ImpressaoFiscal;
  std::string NumeroDocumento;

  void Clear();
  std::string AsXMLString() const;
};

// --- reply models ----------------------------------------------------------

// What every reply model shares: the header and the text it was read from.
// XML(text) keeps the text (system code page) and reads the fields from it;
// AsXMLString(text) does the same.
class TRespostaDoValidador {
 public:
  virtual ~TRespostaDoValidador() = default;

  TIntegradorResposta IntegradorResposta;

  const std::string& XML() const { return FXML; }
  void XML(const std::string& Value);
  void AsXMLString(const std::string& Value) { XML(Value); }

 protected:
  // Reads the UTF-8 text with the model's reader.
  virtual void Ler(const std::string& Texto) = 0;

 private:
  std::string FXML;
};

class TRespostaPagamento : public TRespostaDoValidador {
 public:
  int IDPagamento = 0;
  std::string Mensagem;
  std::string StatusPagamento;
  std::string Retorno;

  void Clear();  // every field but the kept text, as in every reply model

 protected:
  void Ler(const std::string& Texto) override;
};

class TRespostaVerificarStatusValidador : public TRespostaDoValidador {
 public:
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  int UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo;
  std::string Retorno;

  void Clear();

 protected:
  void Ler(const std::string& Texto) override;
};

class TRetornoRespostaFiscal : public TRespostaDoValidador {
 public:
  std::string IdRespostaFiscal;

  void Clear();

 protected:
  void Ler(const std::string& Texto) override;
};

class TRespostaStatusPagamento : public TRespostaDoValidador {
 public:
  std::string Retorno;

  void Clear();

 protected:
  void Ler(const std::string& Texto) override;
};

// --- envelope building blocks ----------------------------------------------
// Call order: GerarMetodo, for a message one GerarConstructor, the
// parameters, FinalizarMetodo.

class TConstrutor {
 public:
  explicit TConstrutor(TGerador& Gerador) : FGerador(Gerador) {}
  void GerarConstructor(std::string_view Nome, std::string_view Valor);

 private:
  TGerador& FGerador;
};

class TMetodo {
 public:
  explicit TMetodo(TGerador& Gerador) : FGerador(Gerador) {}
  bool AdicionarParametros = true;  // open and close "Parametros" here

  // Component and method names go into attributes as they are.
  void GerarMetodo(int Valor, std::string_view Componente, std::string_view Metodo);
  void FinalizarMetodo();

 private:
  TGerador& FGerador;
};

class TParametro {
 public:
  explicit TParametro(TGerador& Gerador) : FGerador(Gerador) {}

  // Valor is any value the generator writes (text, integer, number, Boolean),
  // formatted by Tipo.
  template <class V>
  void GerarParametro(std::string_view Nome, const V& Valor, TpcnTipoCampo Tipo,
                      bool ParseTextoXML = true) {
    AbrirParametro(Nome);
    FGerador.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "Valor do Parâmetro", ParseTextoXML);
    FGerador.wGrupo("/Parametro");
  }

 private:
  void AbrirParametro(std::string_view Nome);
  TGerador& FGerador;
};

// --- writers ---------------------------------------------------------------
// GerarXml writes the command into Gerador.ArquivoFormatoXML and answers true
// when the generator raised no alert.

class TEscritorDoValidador {
 public:
  TGerador Gerador;
  TGeradorOpcoes& Opcoes() { return Gerador.Opcoes; }
};

class TEnviarPagamentoW : public TEscritorDoValidador {
 public:
  explicit TEnviarPagamentoW(const TEnviarPagamento& Modelo) : EnviarPagamento(Modelo) {}
  const TEnviarPagamento& EnviarPagamento;
  bool GerarXml();
};

class TStatusPagamentoW : public TEscritorDoValidador {
 public:
  explicit TStatusPagamentoW(const TStatusPagamento& Modelo) : StatusPagamento(Modelo) {}
  const TStatusPagamento& StatusPagamento;
  bool GerarXml();
};

class TVerificarStatusValidadorW : public TEscritorDoValidador {
 public:
  explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& Modelo)
      : VerificarStatusValidador(Modelo) {}
  const TVerificarStatusValidador& VerificarStatusValidador;
  bool GerarXml();
};

class TRespostaFiscalW : public TEscritorDoValidador {
 public:
  explicit TRespostaFiscalW(const TRespostaFiscal& Modelo) : RespostaFiscal(Modelo) {}
  const TRespostaFiscal& RespostaFiscal;
  bool GerarXml();
};

// --- readers ---------------------------------------------------------------
// Each reads Leitor's text (UTF-8) into its model after clearing it.

class TLeitorDoValidador {
 public:
  TLeitor Leitor;
};

// Reads the flat form of a payment request (elements named after the
// fields), not the command envelope. A non-numeric "identificador" raises.
class TEnviarPagamentoR : public TLeitorDoValidador {
 public:
  explicit TEnviarPagamentoR(TEnviarPagamento& Modelo) : EnviarPagamento(Modelo) {}
  TEnviarPagamento& EnviarPagamento;
  void LerXml();
};

class TRespostaPagamentoR : public TLeitorDoValidador {
 public:
  explicit TRespostaPagamentoR(TRespostaPagamento& Modelo) : RespostaPagamento(Modelo) {}
  TRespostaPagamento& RespostaPagamento;
  void LerXml();
};

class TRespostaVerificarStatusValidadorR : public TLeitorDoValidador {
 public:
  explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador& Modelo)
      : RespostaVerificarStatusValidador(Modelo) {}
  TRespostaVerificarStatusValidador& RespostaVerificarStatusValidador;
  void LerXml();
};

class TRetornoRespostaFiscalR : public TLeitorDoValidador {
 public:
  explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal& Modelo)
      : RetornoRespostaFiscal(Modelo) {}
  TRetornoRespostaFiscal& RetornoRespostaFiscal;
  void LerXml();
};

class TRespostaStatusPagamentoR : public TLeitorDoValidador {
 public:
  explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento& Modelo)
      : RespostaStatusPagamento(Modelo) {}
  TRespostaStatusPagamento& RespostaStatusPagamento;
  bool LerXml();  // always true
};

}  // namespace nfe

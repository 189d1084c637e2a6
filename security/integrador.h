#pragma once
// TVEVuIntegrador talks to the fiscal integrator through two folders: each
// command is written as an XML file into the integrator's input folder and
// the reply with the same session number is awaited in its output folder.
// TComandoIntegrador does one such exchange.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/gerador.h"
#include "model/leitor.h"
#include "platform/exceptions.h"
#include "security/integrador_mensagens.h"

namespace nfe {

class EIntegradorException : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
};

class EComandoIntegradorException : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
};

// Lets the user choose the session number of the next command.
using TVEVuIntegradorGetNumeroSessao = std::function<void(int& NumeroSessao)>;
// Receives every log line; setting Tratado keeps it out of the log file.
using TVEVuGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class TVEVuIntegrador;

class TComandoIntegrador {
 public:
  explicit TComandoIntegrador(TVEVuIntegrador& AOwner);
  TComandoIntegrador(const TComandoIntegrador&) = delete;
  TComandoIntegrador& operator=(const TComandoIntegrador&) = delete;

  // Folders are kept trimmed and with a trailing "/"; empty stays empty.
  const std::string& PastaInput() const { return FPastaInput; }
  void PastaInput(const std::string& Value);
  const std::string& PastaOutput() const { return FPastaOutput; }
  void PastaOutput(const std::string& Value);
  // Copies of every command and reply go below it, one folder per day;
  // empty: no copies.
  const std::string& PastaBackup() const { return FPastaBackup; }
  void PastaBackup(const std::string& Value) { FPastaBackup = Value; }
  int Timeout() const { return FTimeout; }  // seconds
  void Timeout(int Value) { FTimeout = Value; }

  bool ErroTimeout() const { return FErroTimeout; }
  const std::string& Erro() const { return FErro; }          // "Erro" group of the last reply
  const std::string& Resposta() const { return FResposta; }  // last reply, whole
  const TIntegradorResposta& IntegradorResposta() const { return FIntegradorResposta; }

  void Clear();

  // Writes the command, waits for the reply of session numeroSessao and
  // answers its content (the whole reply when its code is "EE").
  // TimeOutComando in seconds, 0 or less for Timeout; never under 25.
  std::string EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                           int TimeOutComando = 0);

  // Every pause of the wait, in milliseconds. Sleeps the calling thread
  // unless replaced (tests let the clock and the integrator move here).
  std::function<void(int milissegundos)> Pausar;

 private:
  void Pausa(int milissegundos) {
    if (Pausar) Pausar(milissegundos);
  }
  std::string GravarComando(const std::string& Nome, const std::string& Comando);
  std::string AguardaArqResposta(int numeroSessao);
  void Backup(const std::string& NomeArquivo, const std::string& Texto);
  std::string ConteudoDaResposta(const std::string& Resposta);
  [[noreturn]] void GerarException(const std::string& Mensagem);

  TVEVuIntegrador& FOwner;
  TLeitor FLeitor;
  std::string FPastaInput;
  std::string FPastaOutput;
  int FTimeout = 30;
  std::string FErro;
  bool FErroTimeout = false;
  std::string FResposta;
  TIntegradorResposta FIntegradorResposta;
  std::string FPastaBackup;
};

class TVEVuIntegrador {
 public:
  TVEVuIntegrador();
  // Every component still linked to it is unlinked first.
  ~TVEVuIntegrador();
  TVEVuIntegrador(const TVEVuIntegrador&) = delete;
  TVEVuIntegrador& operator=(const TVEVuIntegrador&) = delete;

  // A component that calls through this integrator links itself here with
  // what clears its link, run when the integrator goes; Desligar ends it.
  void Ligar(const void* Componente, std::function<void()> AoSair);
  void Desligar(const void* Componente);

  // Log file; empty: none. Lines go to OnGravarLog first.
  std::string ArqLOG;
  TVEVuGravarLog OnGravarLog;
  TVEVuIntegradorGetNumeroSessao OnGetNumeroSessao;

  TComandoIntegrador& ComandoIntegrador() { return FComandoIntegrador; }
  const std::string& PastaInput() const { return FComandoIntegrador.PastaInput(); }
  void PastaInput(const std::string& v) { FComandoIntegrador.PastaInput(v); }
  const std::string& PastaOutput() const { return FComandoIntegrador.PastaOutput(); }
  void PastaOutput(const std::string& v) { FComandoIntegrador.PastaOutput(v); }
  const std::string& PastaBackup() const { return FComandoIntegrador.PastaBackup(); }
  void PastaBackup(const std::string& v) { FComandoIntegrador.PastaBackup(v); }
  int Timeout() const { return FComandoIntegrador.Timeout(); }
  void Timeout(int v) { FComandoIntegrador.Timeout(v); }
  bool ErroTimeout() const { return FComandoIntegrador.ErroTimeout(); }
  const std::string& ErroResposta() const { return FComandoIntegrador.Erro(); }
  const std::string& UltimaResposta() const { return FComandoIntegrador.Resposta(); }

  // Component and method of the next generic command and its parameters,
  // one "name=value" line each, in order.
  std::string NomeComponente;
  std::string NomeMetodo;
  std::vector<std::string>& Parametros() { return FParametros; }
  // Sets a parameter: replaces the line of that name (any case) or appends.
  void Parametro(const std::string& Nome, const std::string& Valor);
  // Pieces of the last generic reply, split at "|".
  const std::vector<std::string>& Respostas() const { return FRespostas; }
  int NumeroSessao() const { return FNumeroSessao; }

  // Session number 0, no method, no component, no parameters.
  void Clear();
  void DoLog(const std::string& AString);
  int GerarNumeroSessao();
  // "H" goes in front of the method name in homologation.
  void SetNomeMetodo(const std::string& NomeMetodo, bool Homologacao);
  // Sends the generic command and splits its reply into Respostas.
  std::string Enviar(bool AdicionarNumeroSessao);

  // Commands of the payment validator; the reply belongs to the caller.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(
      TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);
  std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);

 private:
  friend class TComandoIntegrador;
  [[noreturn]] void GerarException(const std::string& Mensagem);
  std::string GerarComando();
  template <class TResposta, class TModelo>
  std::unique_ptr<TResposta> EnviarComandoValidador(TModelo& Modelo, const std::string& Metodo);

  TGerador FGerador;
  TComandoIntegrador FComandoIntegrador;
  int FNumeroSessao = 0;
  TParametro FParametro;
  TMetodo FMetodo;
  std::vector<std::string> FParametros;
  std::vector<std::string> FRespostas;
  std::vector<std::pair<const void*, std::function<void()>>> FLigados;
};

}  // namespace nfe

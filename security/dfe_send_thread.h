#pragma once
// One send of the facade on a thread of its own, with a transport of its own,
// so that the caller can give the exchange up at a deadline and go on.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "security/ssl_http_class.h"
#include "security/ssl_types.h"

namespace nfe {

class TDFeSSL;

// The send threads of one facade that have not ended yet. The facade waits
// for them before it goes, because their transports read its settings and
// its certificate.
class TEnviosEmCurso {
 public:
  void Entrar();
  void Sair();
  void AguardarTodos();

 private:
  std::mutex FMutex;
  std::condition_variable FTerminou;
  int FQuantos = 0;
};

class TDFeSendThread {
 public:
  // Starts the send of ConteudoXML to AURL on a new transport of AHttpLib's
  // class, taking the facade's send lock for the exchange. A missing facade,
  // an empty text or an empty URL are refused.
  TDFeSendThread(TDFeSSL* ADFeSSL, TSSLHttpLib AHttpLib, const std::string& AConteudoXML,
                 const std::string& AURL, const std::string& ASoapAction,
                 const std::string& AMimeType);
  // Waits for a send that was not given up.
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread&) = delete;
  TDFeSendThread& operator=(const TDFeSendThread&) = delete;

  std::string Response() const;
  std::string ExceptMessage() const;
  // The exchange has ended: with a reply, with a failure, or with nothing.
  bool Done() const;
  // Gives the send up: an exchange under way is cut short, one not begun is
  // never made. The thread then ends on its own and frees what it holds;
  // this object may be freed at once.
  void Abort();

  // Once Done: whether the request may have reached the server, and, when it
  // failed before any did, whether the server could not be reached at all.
  bool RequisicaoEnviada() const;
  bool SemConexao() const;

 private:
  // What the thread works on. Shared with it, so that a thread given up
  // keeps its own transport and texts until it ends.
  struct TDados {
    // Declared first, so the facade is told last, when nothing of the
    // thread refers to it any more.
    std::shared_ptr<TEnviosEmCurso> FEnvios;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
    std::shared_ptr<std::mutex> FHttpSendCriticalSection;
    std::string FConteudoXML, FURL, FSoapAction, FMimeType;

    mutable std::mutex FMutex;  // over the fields below
    std::string FResponse, FExceptMessage;
    bool FHttpDone = true;   // no exchange under way
    bool FTerminou = false;  // Execute has ended
    bool FAbortado = false;
    bool FRequisicaoEnviada = false;
    bool FSemConexao = false;

    ~TDados();
  };

  static void Execute(TDados& d);

  std::shared_ptr<TDados> FDados;
  std::thread FThread;
};

}  // namespace nfe

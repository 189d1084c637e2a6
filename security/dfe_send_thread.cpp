/*
 * Runs one HTTP send on a thread of its own, with a transport made for that send alone. TDados
 * holds the inputs and results and is shared by the owning TDFeSendThread and the thread's lambda,
 * so either side can outlive the other. TEnviosEmCurso counts these threads per facade: the
 * constructor enters it before the thread starts, and TDados leaves it after freeing its
 * transport. The caller polls Done and reads the results, then either destroys the object, which
 * joins the thread, or calls Abort, which detaches it.
 */
#include "security/dfe_send_thread.h"

#include "platform/exceptions.h"
#include "security/dfe_ssl.h"

namespace nfe {

void TEnviosEmCurso::Entrar() {
  std::lock_guard<std::mutex> lock(FMutex);
  ++FQuantos;
}

void TEnviosEmCurso::Sair() {
  std::lock_guard<std::mutex> lock(FMutex);
  --FQuantos;
  // notify_all wakes AguardarTodos, which sleeps again unless the count has reached zero.
  FTerminou.notify_all();
}

void TEnviosEmCurso::AguardarTodos() {
  std::unique_lock<std::mutex> lock(FMutex);
  FTerminou.wait(lock, [this] { return FQuantos == 0; });
}

TDFeSendThread::TDados::~TDados() {
  // The transport is freed before Sair, so the facade is released only once nothing of this send
  // can still read its settings.
  FSSLHttp.reset();
  if (FEnvios) FEnvios->Sair();
}

TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, TSSLHttpLib AHttpLib,
                               const std::string& AConteudoXML, const std::string& AURL,
                               const std::string& ASoapAction, const std::string& AMimeType) {
  if (!ADFeSSL || AConteudoXML.empty() || AURL.empty())
    throw RUROdUZiZarivadev("TDFeSendThread, parâmetros inválidos");
  auto d = std::make_shared<TDados>();
  d->FHttpSendCriticalSection = ADFeSSL->FHttpSendCriticalSection;
  d->FSSLHttp = ADFeSSL->CriarHttpClass(AHttpLib);
  d->FConteudoXML = AConteudoXML;
  d->FURL = AURL;
  d->FSoapAction = ASoapAction;
  d->FMimeType = AMimeType;
  // Entered before the thread exists, so the count already covers it. If CriarHttpClass throws,
  // FEnvios stays null and the destructor calls no Sair.
  ADFeSSL->FEnviosEmCurso->Entrar();
  d->FEnvios = ADFeSSL->FEnviosEmCurso;
  FDados = d;
  // The lambda keeps its own shared_ptr, so TDados lives until Execute returns, even after Abort
  // detaches the thread.
  FThread = std::thread([d] { Execute(*d); });
}

TDFeSendThread::~TDFeSendThread() {
  {
    std::lock_guard<std::mutex> lock(FDados->FMutex);
    FDados->FHttpDone = true;
  }
  if (FThread.joinable()) FThread.join();
}

void TDFeSendThread::Execute(TDados& d) {
  {
    std::lock_guard<std::mutex> secao(*d.FHttpSendCriticalSection);
    bool abortado;
    {
      std::lock_guard<std::mutex> lock(d.FMutex);
      abortado = d.FAbortado;
      if (!abortado) {
        d.FHttpDone = false;
        d.FResponse.clear();
        d.FExceptMessage.clear();
      }
    }
    // Given up before its turn: the facade may be gone, and the caller has
    // been told already.
    if (!abortado) {
      std::string resposta, erro;
      try {
        resposta = d.FSSLHttp->Enviar(d.FConteudoXML, d.FURL, d.FSoapAction, d.FMimeType, "", true);
      } catch (const std::exception& e) {
        erro = e.what();
      } catch (...) {
        // Nothing to tell: the caller reads an exchange without reply.
      }
      std::lock_guard<std::mutex> lock(d.FMutex);
      d.FResponse = resposta;
      d.FExceptMessage = erro;
      // A reply counts as sent; after a failure, the transport reports whether the request left.
      d.FRequisicaoEnviada = erro.empty() || d.FSSLHttp->RequisicaoEnviada();
      d.FSemConexao = !erro.empty() && d.FSSLHttp->SemConexao();
      d.FHttpDone = true;
    }
  }
  std::lock_guard<std::mutex> lock(d.FMutex);
  d.FTerminou = true;
}

std::string TDFeSendThread::Response() const {
  std::lock_guard<std::mutex> lock(FDados->FMutex);
  return FDados->FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard<std::mutex> lock(FDados->FMutex);
  return FDados->FExceptMessage;
}

bool TDFeSendThread::Done() const {
  std::lock_guard<std::mutex> lock(FDados->FMutex);
  // Also true as soon as a reply or an error is stored, before Execute sets FTerminou.
  return FDados->FTerminou || !FDados->FResponse.empty() || !FDados->FExceptMessage.empty();
}

bool TDFeSendThread::RequisicaoEnviada() const {
  std::lock_guard<std::mutex> lock(FDados->FMutex);
  return FDados->FRequisicaoEnviada;
}

bool TDFeSendThread::SemConexao() const {
  std::lock_guard<std::mutex> lock(FDados->FMutex);
  return FDados->FSemConexao;
}

void TDFeSendThread::Abort() {
  bool emCurso;
  {
    std::lock_guard<std::mutex> lock(FDados->FMutex);
    FDados->FAbortado = true;
    emCurso = !FDados->FHttpDone;
    FDados->FHttpDone = true;
  }
  // The transports take Abortar from another thread during an exchange.
  if (emCurso) FDados->FSSLHttp->Abortar();
  // Detached so that this object can be destroyed without waiting; the thread still holds d.
  if (FThread.joinable()) FThread.detach();
}

}  // namespace nfe

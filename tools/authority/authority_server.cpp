#include "tools/authority/authority_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/deleter_from_fn.h"
#include "platform/text.h"
#include "security/openssl_init.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/client_certificate.h"

namespace nfe::authority {

namespace {

using SslCtxPtr = std::unique_ptr<SSL_CTX, DeleterFromFn<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, DeleterFromFn<SSL_free>>;

// Largest request body accepted, 16 MiB. ReadMore lets the buffer grow 64 KiB beyond this to leave
// room for the header.
constexpr size_t kMaxRequest = 16 * 1024 * 1024;

// Maps the command-line fault names to kinds. Names and kinds are both one-to-one, so
// FaultKindName can search it in reverse.
const std::map<std::string, TFaultKind>& FaultNames() {
  static const std::map<std::string, TFaultKind> nomes = {
      {"delay", TFaultKind::Delay},
      {"drop", TFaultKind::DropMidReply},
      {"close", TFaultKind::CloseBeforeAnswer},
      {"http500", TFaultKind::Http500SoapFault},
      {"empty", TFaultKind::EmptyBody200},
      {"redirect", TFaultKind::Redirect},
      {"html", TFaultKind::HtmlPage200},
      {"chunked", TFaultKind::ChunkedReply},
      {"no-result", TFaultKind::NoResultElement},
      {"in-body", TFaultKind::ReplyInBody},
      {"non-xml", TFaultKind::NonXmlResult},
      {"wrong-root", TFaultKind::WrongRoot},
      {"async103", TFaultKind::Async103},
      {"denied110", TFaultKind::Denied110},
      {"denied301", TFaultKind::Denied301},
      {"denied302", TFaultKind::Denied302},
      {"reply-lost", TFaultKind::AuthorisedReplyLost},
      {"status108", TFaultKind::Paralyzed108},
      {"status109", TFaultKind::Paralyzed109},
      {"hold", TFaultKind::Hold},
  };
  return nomes;
}

// A second path of each service, which answers as the service and is never
// redirected: a redirect sent there is followed by an answer.
std::string RedirectPath(const TServiceInfo& s) { return "/ws/desvio/" + s.operation + ".asmx"; }

// Kinds acted out by Handle at the HTTP level. Handle passes every other kind to
// TAuthorityServices::Answer to shape the SOAP content, and passes None in place of these.
bool IsTransportFault(TFaultKind k) {
  switch (k) {
    case TFaultKind::Delay:
    case TFaultKind::DropMidReply:
    case TFaultKind::CloseBeforeAnswer:
    case TFaultKind::Http500SoapFault:
    case TFaultKind::EmptyBody200:
    case TFaultKind::Redirect:
    case TFaultKind::HtmlPage200:
    case TFaultKind::ChunkedReply:
    case TFaultKind::Hold:
      return true;
    default:
      return false;
  }
}

// Any status not listed still gets the word "Status", so the status line always has its three
// parts.
std::string ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// A parameter of a header value: `action` of
// application/soap+xml; charset=utf-8; action="urn:x".
std::string HeaderParameter(const std::string& value, const std::string& name) {
  // The media type, the first part, has no '=' and is skipped. Names are lowered before the
  // comparison, so `name` must be given in lower case. The first match wins, and a missing
  // parameter gives an empty string.
  for (const std::string& parte : Split(value, ';')) {
    const std::string p = Trim(parte);
    const auto igual = p.find('=');
    if (igual == std::string::npos) continue;
    if (LowerCase(Trim(p.substr(0, igual))) != name) continue;
    std::string v = Trim(p.substr(igual + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

// One parsed request as ReadRequest fills it; Handle copies its pieces into the recorded
// TExchange.
struct HttpRequest {
  std::string method, target, version;
  std::string head;  // the request line and the header lines as they came
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  // Keys are stored lower-cased, so callers must ask with lower-case names; an absent header reads
  // as an empty string.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

}  // namespace

// Trims and lowers before the lookup, so " Delay " gives Delay; an unknown name gives None, which
// main rejects.
TFaultKind FaultKindFromName(const std::string& name) {
  auto it = FaultNames().find(LowerCase(Trim(name)));
  return it == FaultNames().end() ? TFaultKind::None : it->second;
}

// None is not in the table and so yields an empty string, which is what a TExchange records when
// no fault applied.
std::string FaultKindName(TFaultKind kind) {
  for (const auto& [nome, k] : FaultNames())
    if (k == kind) return nome;
  return "";
}

// The server's whole state; everything from `mutex` down is shared between the caller, the accept
// thread and the connection threads.
struct AuthorityServer::Impl {
  TAuthorityOptions options;
  testing::TCertificadosDeTeste pki;
  SslCtxPtr ctx;
  std::unique_ptr<TAuthorityServices> services;

  // -1 while not running; Running() tests this, and Stop() returns at once when it is -1.
  int listenFd = -1;
  // Stop writes one byte into the write end to wake the accept thread's poll.
  int wakePipe[2] = {-1, -1};
  // 0 until the first Start; kept afterwards, so a restart binds the same port again.
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptThread;

  mutable std::mutex mutex;  // everything below
  std::condition_variable stopSignal;
  std::condition_variable closedSignal;  // a connection was closed or went idle
  std::set<int> openSockets;
  struct Connection {
    std::thread thread;
    int fd = -1;
    uint64_t id = 0;
    bool done = false;
    bool idle = false;  // waiting for the next request of a kept connection
  };
  // A std::list, so that the Connection a thread holds by reference stays in place while other
  // entries are added or erased.
  std::list<Connection> connections;
  std::set<uint64_t> liveConnections;  // ids of those not yet closed
  uint64_t lastConnectionId = 0;
  TConnectionCounts counts;
  std::map<std::string, std::vector<TFault>> faults;
  // Per service, the number of calls that passed the 404 and 405 checks, counted whether a fault
  // applied or not; NextFault uses it to match TFault::call.
  std::map<std::string, int> callCounts;
  std::vector<TExchange> exchanges;
  // Held requests: each numbered as it is held; those up to `heldReleased`
  // are released (to act on, or to drop, by number); `heldDone` counts the
  // released ones dealt with.
  std::condition_variable heldSignal;
  uint64_t heldCount = 0, heldReleased = 0, heldDone = 0;
  // Filled by ReleaseHeld for each released number and erased by the held request once it wakes.
  std::map<uint64_t, bool> heldAct;
  std::map<uint64_t, TFaultKind> heldAs;

  explicit Impl(TAuthorityOptions o) : options(std::move(o)) {}

  // Builds a fresh TLS context on every Start, so certificate choices changed through Options()
  // apply from the next Start.
  void MakeContext() {
    GarantirOpenSSLInicializado();
    pki = options.pkiDir.empty() ? testing::CertificadosDeTeste()
                                 : testing::CertificadosDeTesteEm(options.pkiDir);
    // The certificate served follows options.certificate; any value other than UnknownCa or
    // WrongHost uses pki.servidor.
    const testing::TCertificadoDeTeste& cert =
        options.certificate == TServerCertificate::UnknownCa   ? pki.servidorOutraCa
        : options.certificate == TServerCertificate::WrongHost ? pki.servidorOutroHost
                                                               : pki.servidor;
    ctx.reset(SSL_CTX_new(TLS_server_method()));
    if (!ctx) throw std::runtime_error("SSL_CTX_new falhou");
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION);
    if (SSL_CTX_use_certificate_file(ctx.get(), cert.certPem.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), cert.chavePem.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1)
      throw std::runtime_error("certificado do servidor ilegível: " + cert.certPem);
    // One ticket per handshake, so that a client can resume its session on
    // a new connection as with the authorities' servers.
    SSL_CTX_set_num_tickets(ctx.get(), 1);
    // A connection that ends without the TLS close alert (a client gone, or
    // an idle one closed here) is no fault of its session.
    SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // OpenSSL needs a session id context to resume sessions when it verifies peer certificates.
    static const unsigned char contexto[] = "nfe-authority";
    SSL_CTX_set_session_id_context(ctx.get(), contexto, sizeof contexto - 1);
    if (options.requireClientCertificate) {
      // As the authorities do: no certificate, or one from another CA, ends
      // the handshake.
      if (SSL_CTX_load_verify_locations(ctx.get(), pki.caPem.c_str(), nullptr) != 1)
        throw std::runtime_error("CA de teste ilegível: " + pki.caPem);
      // The CA list is sent in the certificate request so that the client can pick a certificate
      // issued by the test CA.
      SSL_CTX_set_client_CA_list(ctx.get(), SSL_load_client_CA_file(pki.caPem.c_str()));
      SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
  }

  // Loops until stopping, accepting connections and starting a thread for each; it leaves when the
  // wake pipe becomes readable or poll fails with anything other than EINTR.
  void AcceptLoop() {
    while (!stopping) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // A byte on the wake pipe means Stop is running, so no further connection is accepted even
      // if one is pending.
      if (stopping || (fds[1].revents & POLLIN)) break;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int um = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
      // A client that stops talking does not hold a thread for ever.
      timeval limite{30, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
      // Taken before checking `stopping`: Stop sets it under this mutex. Either this fd is closed
      // here, or it is inserted into openSockets before Stop cuts them all.
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) {
        close(fd);
        break;
      }
      // Threads of closed connections are joined here, so a long demo run
      // does not pile them up.
      for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
          it->thread.join();
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      openSockets.insert(fd);
      ++counts.connections;
      Connection& c = connections.emplace_back();
      c.fd = fd;
      c.id = ++lastConnectionId;
      liveConnections.insert(c.id);
      // The thread captures the list element by reference, which stays valid until the element is
      // erased above or swapped away by Stop.
      c.thread = std::thread([this, &c] { Serve(c); });
    }
  }

  // Drops the socket from the open set and closes it; after this Stop() no
  // longer touches it, so the number cannot be reused under its feet.
  void Forget(Connection& c) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      openSockets.erase(c.fd);
      close(c.fd);
      c.done = true;
      liveConnections.erase(c.id);
    }
    // Wakes CloseIdleConnections, which waits for ids to leave liveConnections.
    closedSignal.notify_all();
  }

  // Shutting down both directions makes the serving thread's blocked SSL_read or SSL_write fail,
  // while the descriptor stays owned until Forget closes it.
  static void Cut(int fd) { shutdown(fd, SHUT_RDWR); }

  // Marks whether the connection waits between requests; CloseIdleConnections waits on
  // closedSignal for this.
  void SetIdle(Connection& c, bool idle) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      c.idle = idle;
    }
    closedSignal.notify_all();
  }

  // Runs on the connection's own thread: handshake, then requests one after another until the
  // client closes, a request fails to parse, a reply ends the connection, or Stop. Forget is
  // always the last step.
  void Serve(Connection& c) {
    const int fd = c.fd;
    // The handshake is never answered: incoming bytes are read and discarded until the client
    // goes, the receive timeout ends the read, or Stop cuts the socket.
    if (options.silentHandshake) {
      // Nothing is said: the client waits until it gives up (or Stop()).
      char ignorado[4096];
      while (!stopping && recv(fd, ignorado, sizeof ignorado, 0) > 0) {
      }
      return Forget(c);
    }
    SslPtr ssl(SSL_new(ctx.get()));
    if (!ssl) return Forget(c);
    SSL_set_fd(ssl.get(), fd);
    // A failed handshake, such as a client with no certificate when one is required, closes the
    // connection without counting it as a handshake.
    if (SSL_accept(ssl.get()) != 1) {
      ERR_clear_error();
      ssl.reset();
      return Forget(c);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++(SSL_session_reused(ssl.get()) ? counts.resumedHandshakes : counts.fullHandshakes);
    }
    std::string clientCnpj;
    // SSL_get1_peer_certificate returns a new reference, released right after the CNPJ is read
    // from it.
    if (X509* peer = SSL_get1_peer_certificate(ssl.get())) {
      clientCnpj = CnpjDoCertificado(peer);
      X509_free(peer);
    }
    std::string buffer;
    while (!stopping) {
      HttpRequest req;
      // Idle only when no bytes of a next request are already buffered. The callback clears idle
      // as soon as bytes arrive, so CloseIdleConnections never shuts a connection in the middle of
      // a request.
      SetIdle(c, buffer.empty());
      const bool read = ReadRequest(ssl.get(), buffer, req, [&] { SetIdle(c, false); });
      SetIdle(c, false);
      if (!read) break;
      // Kept alive by default, as in HTTP/1.1, unless the client sends "Connection: close".
      bool keep = LowerCase(req.Header("connection")) != "close";
      if (!Handle(ssl.get(), fd, req, clientCnpj)) keep = false;
      if (!keep) break;
    }
    // A graceful close: the TLS close alert, then the end of the stream.
    SSL_shutdown(ssl.get());
    ERR_clear_error();
    ssl.reset();
    Forget(c);
  }

  // Returns false on end of stream, error or the 30-second socket timeout, and also once the
  // buffer passes kMaxRequest plus 64 KiB.
  static bool ReadMore(SSL* ssl, std::string& buffer) {
    char tmp[16384];
    const int n = SSL_read(ssl, tmp, sizeof tmp);
    if (n <= 0) {
      ERR_clear_error();
      return false;
    }
    buffer.append(tmp, static_cast<size_t>(n));
    return buffer.size() <= kMaxRequest + 65536;
  }

  // Returns false as soon as SSL_write fails, for example after Cut or once the client is gone.
  static bool WriteAll(SSL* ssl, const std::string& data) {
    size_t feito = 0;
    while (feito < data.size()) {
      const int n = SSL_write(ssl, data.data() + feito, static_cast<int>(data.size() - feito));
      if (n <= 0) {
        ERR_clear_error();
        return false;
      }
      feito += static_cast<size_t>(n);
    }
    return true;
  }

  // `arrived` runs once the first bytes of the request are in.
  static bool ReadRequest(SSL* ssl, std::string& buffer, HttpRequest& req,
                          const std::function<void()>& arrived = {}) {
    // Reads until the blank line; bytes after it stay in `buffer` as body, or as the start of the
    // next request on the same connection.
    size_t fim;
    while ((fim = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore(ssl, buffer)) return false;
      if (arrived) arrived();
    }
    const std::string cabecalho = buffer.substr(0, fim);
    buffer.erase(0, fim + 4);
    req.head = cabecalho;
    auto linhas = Split(cabecalho, '\n');
    if (linhas.empty()) return false;
    auto partes = Split(Trim(linhas[0]), ' ');
    // The request line must split into exactly three parts, such as "POST /ws/x.asmx HTTP/1.1";
    // anything else ends the connection.
    if (partes.size() != 3) return false;
    req.method = partes[0];
    req.target = partes[1];
    req.version = partes[2];
    for (size_t i = 1; i < linhas.size(); ++i) {
      const auto dp = linhas[i].find(':');
      if (dp == std::string::npos) continue;
      req.headers[LowerCase(Trim(linhas[i].substr(0, dp)))] = Trim(linhas[i].substr(dp + 1));
    }
    // Sent before reading the body, since a client that asked for it waits for this before sending
    // its body.
    if (LowerCase(req.Header("expect")) == "100-continue" &&
        !WriteAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n"))
      return false;
    // E.g. "1a\r\n" plus 26 bytes plus "\r\n" appends 26 bytes. "0\r\n\r\n" ends the body: the
    // final erase of 2 removes the blank line. strtoul stops at a ';' extension.
    if (LowerCase(req.Header("transfer-encoding")).find("chunked") != std::string::npos) {
      while (true) {
        size_t eol;
        while ((eol = buffer.find("\r\n")) == std::string::npos)
          if (!ReadMore(ssl, buffer)) return false;
        const size_t tamanho = std::strtoul(buffer.substr(0, eol).c_str(), nullptr, 16);
        if (tamanho > kMaxRequest || req.body.size() + tamanho > kMaxRequest) return false;
        buffer.erase(0, eol + 2);
        while (buffer.size() < tamanho + 2)
          if (!ReadMore(ssl, buffer)) return false;
        req.body.append(buffer, 0, tamanho);
        buffer.erase(0, tamanho + 2);
        if (tamanho == 0) {
          // Trailers are not used by any client of ours; the empty line ends.
          return true;
        }
      }
    }
    const std::string cl = req.Header("content-length");
    // No Content-Length means an empty body; a value strtoul cannot read also gives 0.
    const size_t tamanho = cl.empty() ? 0 : std::strtoul(cl.c_str(), nullptr, 10);
    if (tamanho > kMaxRequest) return false;
    while (buffer.size() < tamanho)
      if (!ReadMore(ssl, buffer)) return false;
    req.body = buffer.substr(0, tamanho);
    buffer.erase(0, tamanho);
    return true;
  }

  // Every reply produced here carries a Content-Length; `extra` must hold whole header lines, each
  // ending in \r\n.
  static std::string ResponseHead(int status, const std::string& contentType, size_t length,
                                  const std::string& extra = "") {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    if (!contentType.empty()) h += "Content-Type: " + contentType + "\r\n";
    h += "Content-Length: " + std::to_string(length) + "\r\n" + extra + "\r\n";
    return h;
  }

  // The fault for this call of the service, counting the call.
  TFault NextFault(const std::string& service) {
    std::lock_guard<std::mutex> lock(mutex);
    const int n = ++callCounts[service];
    for (const std::string& chave : {service, std::string("*")}) {
      auto it = faults.find(chave);
      if (it == faults.end()) continue;
      for (const TFault& f : it->second)
        if (f.call == 0 || f.call == n) return f;
    }
    return {};
  }

  void Record(TExchange e) {
    e.time = std::chrono::system_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    exchanges.push_back(std::move(e));
  }

  // Answers one request; false when the connection must not be kept.
  bool Handle(SSL* ssl, int fd, const HttpRequest& req, const std::string& clientCnpj) {
    static const std::string soapType = "application/soap+xml; charset=utf-8";
    TExchange ex;
    ex.path = req.target;
    ex.request = req.body;
    ex.requestHead = req.head;
    ex.contentType = req.Header("content-type");
    // The action comes from the Content-Type parameter when present, and otherwise from a
    // SOAPAction header with its quotes stripped.
    ex.action = HeaderParameter(ex.contentType, "action");
    if (ex.action.empty()) {
      ex.action = req.Header("soapaction");
      if (ex.action.size() >= 2 && ex.action.front() == '"' && ex.action.back() == '"')
        ex.action = ex.action.substr(1, ex.action.size() - 2);
    }
    // Moves `ex` into the record, so each path calls it at most once and does not use `ex`
    // afterwards.
    auto answer = [&](int status, const std::string& type, const std::string& body,
                      const std::string& extra = "") {
      ex.httpStatus = status;
      ex.reply = body;
      // Recorded before the client can read the answer, so a test that has
      // its reply also finds the exchange.
      Record(std::move(ex));
      return WriteAll(ssl, ResponseHead(status, type, body.size(), extra) + body);
    };

    const TServiceInfo* servico = nullptr;
    // The query string does not choose the service; the redirect's
    // destination path answers as the service's own.
    const std::string caminho = req.target.substr(0, req.target.find('?'));
    bool desviado = false;
    // A path may match a service's own path or its redirect path; the second sets `desviado`.
    for (const auto& [nome, info] : Services()) {
      if (info.path == caminho) servico = &info;
      if (RedirectPath(info) == caminho) servico = &info, desviado = true;
    }
    if (!servico) return answer(404, "text/plain; charset=utf-8", "serviço desconhecido\n");
    ex.service = servico->operation;
    // Non-POST requests are refused before NextFault, so they do not count as calls.
    if (req.method != "POST")
      return answer(405, "text/plain; charset=utf-8", "use POST\n", "Allow: POST\r\n");

    TFault fault = NextFault(servico->operation);
    // On the redirect destination, a Redirect fault is dropped so the followed request gets an
    // answer.
    if (desviado && fault.kind == TFaultKind::Redirect) fault = {};
    ex.fault = FaultKindName(fault.kind);
    // A held request released to be acted on counts as dealt with once its
    // answer is decided (and stored), before that answer is written.
    bool retido = false;
    // Adds to heldDone at most once per held request; ReleaseHeld waits on heldSignal for that
    // count.
    auto retidoTratado = [&] {
      if (!retido) return;
      retido = false;
      std::lock_guard<std::mutex> lock(mutex);
      ++heldDone;
      heldSignal.notify_all();
    };
    switch (fault.kind) {
      // Numbers the request and wakes WaitHeld, then blocks until its number is released or Stop
      // runs. Once released to act, the kind becomes ReleaseHeld's `as`, but this switch is
      // already past. Only DropMidReply, ChunkedReply and the content kinds given to Answer still
      // take effect. Otherwise the request is recorded, counted as dealt with, and cut unanswered.
      case TFaultKind::Hold: {
        std::unique_lock<std::mutex> lock(mutex);
        const uint64_t numero = ++heldCount;
        heldSignal.notify_all();
        stopSignal.wait(lock, [&] { return stopping.load() || heldReleased >= numero; });
        const bool agir = !stopping && heldAct[numero];
        heldAct.erase(numero);
        fault.kind = heldAs[numero];
        heldAs.erase(numero);
        retido = true;
        lock.unlock();
        if (agir) break;
        Record(std::move(ex));
        retidoTratado();
        Cut(fd);
        return false;
      }
      // Waits fault.delay, then answers normally; if Stop comes first, the request is recorded and
      // the connection closes without an answer.
      case TFaultKind::Delay: {
        std::unique_lock<std::mutex> lock(mutex);
        if (stopSignal.wait_for(lock, fault.delay, [this] { return stopping.load(); })) {
          lock.unlock();
          Record(std::move(ex));
          return false;
        }
        break;
      }
      case TFaultKind::CloseBeforeAnswer:
        Record(std::move(ex));
        Cut(fd);
        return false;
      case TFaultKind::EmptyBody200:
        return answer(200, soapType, "");
      case TFaultKind::HtmlPage200:
        return answer(200, "text/html; charset=utf-8",
                      "<!DOCTYPE html><html><head><title>Service Unavailable</title></head>"
                      "<body><h1>Service Unavailable</h1><p>The server is temporarily unable "
                      "to service your request.</p></body></html>");
      case TFaultKind::Http500SoapFault:
        return answer(500, soapType,
                      SoapFault("soap:Receiver", "Server was unable to process request."));
      case TFaultKind::Redirect: {
        // Without a redirectPath, the Location points at the service's own path; the status comes
        // from fault.redirectStatus.
        const std::string destino = fault.redirectPath.empty() ? servico->path : fault.redirectPath;
        return answer(fault.redirectStatus, "text/html; charset=utf-8",
                      "<html><body>Object moved</body></html>",
                      "Location: " + Url(destino) + "\r\n");
      }
      default:
        break;
    }

    // A prefix test, case-insensitive: "application/soap+xml; charset=utf-8" passes, while
    // "text/xml" gets 415.
    if (LowerCase(ex.contentType).rfind("application/soap+xml", 0) != 0) {
      retidoTratado();
      return answer(415, soapType,
                    SoapFault("soap:Sender", "Content-Type must be application/soap+xml"));
    }

    TSoapRequest pedido;
    pedido.service = servico;
    pedido.action = ex.action;
    pedido.body = req.body;
    pedido.clientCnpj = clientCnpj;
    // Transport kinds become None here, so the services see only faults that shape the SOAP
    // content.
    TServiceReply resposta =
        services->Answer(pedido, IsTransportFault(fault.kind) ? TFaultKind::None : fault.kind);
    retidoTratado();
    ex.cStat = resposta.cStat;
    if (fault.kind == TFaultKind::DropMidReply || resposta.dropConnection) {
      // The answer was decided (and, for an authorisation, stored); half of
      // it reaches the client before the connection goes.
      const std::string inteiro =
          ResponseHead(resposta.httpStatus, soapType, resposta.body.size()) + resposta.body;
      // Keeps the head and the first half of the body: with a 100-byte head and a 400-byte body,
      // 300 of the 500 bytes are sent, and the record holds those 300.
      const std::string metade = inteiro.substr(0, inteiro.size() - resposta.body.size() / 2);
      ex.httpStatus = resposta.httpStatus;
      ex.reply = metade;
      Record(std::move(ex));
      WriteAll(ssl, metade);
      Cut(fd);
      return false;
    }
    if (fault.kind == TFaultKind::ChunkedReply) {
      // No length ahead: the client learns the size only as it reads.
      ex.httpStatus = resposta.httpStatus;
      ex.reply = resposta.body;
      Record(std::move(ex));
      std::string texto = "HTTP/1.1 " + std::to_string(resposta.httpStatus) + " " +
                          ReasonPhrase(resposta.httpStatus) + "\r\nContent-Type: " + soapType +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n";
      // 1024-byte chunks with hex sizes: a 2500-byte body goes out as 400, 400 and 1c4 (452
      // bytes), then the zero chunk.
      for (size_t i = 0; i < resposta.body.size(); i += 1024) {
        const std::string pedaco = resposta.body.substr(i, 1024);
        char tamanho[32];
        std::snprintf(tamanho, sizeof tamanho, "%zx\r\n", pedaco.size());
        texto += tamanho + pedaco + "\r\n";
      }
      return WriteAll(ssl, texto + "0\r\n\r\n");
    }
    return answer(resposta.httpStatus, soapType, resposta.body);
  }

  // Always the loopback address and the port actually bound, which is 0 before the first Start.
  std::string Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port) + path;
  }
};

AuthorityServer::AuthorityServer(TAuthorityOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stops the server first, so no connection thread outlives the Impl it refers to.
AuthorityServer::~AuthorityServer() { Stop(); }

// Does nothing while running. SIGPIPE is ignored once per process, so a write to a closed socket
// fails with an error instead of ending the process.
void AuthorityServer::Start() {
  if (Running()) return;
  Impl& d = *impl_;
  // A client hanging up while we write must not end the whole test program.
  static const bool semSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)semSigpipe;
  d.MakeContext();
  // Started again after Stop(), it keeps what it remembered and its port.
  if (!d.services) d.services = std::make_unique<TAuthorityServices>(d.options, d.pki.caPem);
  d.stopping = false;
  d.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (d.listenFd < 0) throw std::runtime_error("socket falhou");
  const int um = 1;
  setsockopt(d.listenFd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // After the first Start, the port bound before is reused; before that, options.port is used,
  // where 0 lets the system choose.
  addr.sin_port = htons(static_cast<uint16_t>(d.port ? d.port : d.options.port));
  if (bind(d.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(d.listenFd, 128) != 0) {
    const std::string erro =
        "não abriu a porta " + std::to_string(d.options.port) + " em 127.0.0.1";
    close(d.listenFd);
    d.listenFd = -1;
    throw std::runtime_error(erro);
  }
  socklen_t len = sizeof addr;
  // Reads back the port actually bound, which matters when 0 was asked for.
  getsockname(d.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  d.port = ntohs(addr.sin_port);
  if (pipe2(d.wakePipe, O_CLOEXEC) != 0) {
    close(d.listenFd);
    d.listenFd = -1;
    throw std::runtime_error("pipe falhou");
  }
  // Start returns once the thread is running; connections are accepted from then on.
  d.acceptThread = std::thread([&d] { d.AcceptLoop(); });
}

// Sets stopping and cuts every socket under the lock, wakes Hold and Delay waits and the poll, and
// joins the accept thread before taking the connection list, so no thread is added after the swap.
// Only then are all threads joined and the descriptors closed.
void AuthorityServer::Stop() {
  Impl& d = *impl_;
  if (d.listenFd < 0) return;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.stopping = true;
    for (int fd : d.openSockets) Impl::Cut(fd);
    // Held requests go unanswered with their connections.
    for (uint64_t n = d.heldReleased + 1; n <= d.heldCount; ++n) d.heldAct[n] = false;
    d.heldReleased = d.heldCount;
  }
  d.stopSignal.notify_all();
  const char um = 1;
  [[maybe_unused]] ssize_t w = write(d.wakePipe[1], &um, 1);
  if (d.acceptThread.joinable()) d.acceptThread.join();
  std::list<Impl::Connection> threads;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    threads.swap(d.connections);
  }
  for (auto& c : threads) c.thread.join();
  close(d.listenFd);
  close(d.wakePipe[0]);
  close(d.wakePipe[1]);
  d.listenFd = d.wakePipe[0] = d.wakePipe[1] = -1;
}

bool AuthorityServer::Running() const { return impl_->listenFd >= 0; }
int AuthorityServer::Port() const { return impl_->port; }
std::string AuthorityServer::Url(const std::string& path) const { return impl_->Url(path); }

// Throws std::invalid_argument for a name Services() does not know.
std::string AuthorityServer::ServiceUrl(const std::string& service) const {
  auto it = Services().find(service);
  if (it == Services().end()) throw std::invalid_argument("serviço desconhecido: " + service);
  return Url(it->second.path);
}

// Built once from Services(): service name to path, used by main to check --fault names.
const std::map<std::string, std::string>& AuthorityServer::ServicePaths() {
  static const std::map<std::string, std::string> caminhos = [] {
    std::map<std::string, std::string> m;
    for (const auto& [nome, info] : Services()) m[nome] = info.path;
    return m;
  }();
  return caminhos;
}

// Works out the CA file from options alone, so it can be called before Start.
std::string AuthorityServer::TestCaFile() const {
  return impl_->options.pkiDir.empty()
             ? testing::CertificadosDeTeste().caPem
             : testing::CertificadosDeTesteEm(impl_->options.pkiDir).caPem;
}

// Appends, so faults for the same service are tried in the order they were set.
void AuthorityServer::SetFault(const std::string& service, TFault fault) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults[service].push_back(fault);
}

// Call counts are kept; ResetCallCounts clears them on its own.
void AuthorityServer::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults.clear();
}

void AuthorityServer::ResetCallCounts() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->callCounts.clear();
}

// Before the first Start only the option is stored; the services are created from the options at
// Start.
void AuthorityServer::SetEnvelopeForm(TEnvelopeForm form) {
  impl_->options.form = form;
  if (impl_->services) impl_->services->SetForm(form);
}

// Changes to the certificate, the PKI directory or the port take effect at the next Start.
TAuthorityOptions& AuthorityServer::Options() { return impl_->options; }

TConnectionCounts AuthorityServer::ConnectionCounts() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->counts;
}

void AuthorityServer::ResetConnectionCounts() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->counts = {};
}

// Waits up to ten seconds for every connection to be idle or done, then shuts the reading side of
// each idle one. It then waits, with no time limit, until those connections are closed; busy ones
// are left open.
void AuthorityServer::CloseIdleConnections() {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mutex);
  // A connection goes idle a moment after its reply has gone out, when its
  // thread is back waiting for the next request: with no exchange in flight,
  // wait (a few seconds at most) until every open one is.
  d.closedSignal.wait_for(lock, std::chrono::seconds(10), [&] {
    return std::all_of(d.connections.begin(), d.connections.end(),
                       [](const Impl::Connection& c) { return c.done || c.idle; });
  });
  // Only the reading side: the connection's thread wakes up and closes it
  // as a server does at its idle time-out, with the TLS close alert.
  std::vector<uint64_t> fechando;
  for (const auto& c : d.connections) {
    if (!c.idle || c.done) continue;
    shutdown(c.fd, SHUT_RD);
    fechando.push_back(c.id);
  }
  d.closedSignal.wait(lock, [&] {
    return std::none_of(fechando.begin(), fechando.end(),
                        [&](uint64_t id) { return d.liveConnections.count(id) > 0; });
  });
}

// 0 for a service never called since the last ResetCallCounts.
int AuthorityServer::CallCount(const std::string& service) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const auto it = impl_->callCounts.find(service);
  return it == impl_->callCounts.end() ? 0 : it->second;
}

std::vector<TExchange> AuthorityServer::Exchanges() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->exchanges;
}

void AuthorityServer::ClearExchanges() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->exchanges.clear();
}

// Requests held and not yet released, i.e. those a ReleaseHeld call would now affect.
int AuthorityServer::HeldCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(impl_->heldCount - impl_->heldReleased);
}

// True as soon as at least `n` requests are held and unreleased; false if `limit` passes first.
bool AuthorityServer::WaitHeld(int n, std::chrono::milliseconds limit) const {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mutex);
  return d.heldSignal.wait_for(lock, limit,
                               [&] { return static_cast<int>(d.heldCount - d.heldReleased) >= n; });
}

// Releases every request held so far with the same act and `as`, then blocks until each released
// one is dealt with. Acting ones have their answer decided and stored; dropped ones are recorded
// and cut.
void AuthorityServer::ReleaseHeld(bool act, TFaultKind as) {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.mutex);
  for (uint64_t numero = d.heldReleased + 1; numero <= d.heldCount; ++numero) {
    d.heldAct[numero] = act;
    d.heldAs[numero] = as;
  }
  d.heldReleased = d.heldCount;
  d.stopSignal.notify_all();
  d.heldSignal.wait(lock, [&] { return d.heldDone >= d.heldReleased; });
}

void AuthorityServer::Distribute(const std::string& schema, const std::string& xml,
                                 std::vector<std::string> cnpjs) {
  // Requires Start, which creates the services; before it, this throws std::logic_error.
  if (!impl_->services) throw std::logic_error("Distribute antes de Start");
  impl_->services->Distribuir(schema, xml, std::move(cnpjs));
}

}  // namespace nfe::authority

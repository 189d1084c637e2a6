#pragma once
// A local stand-in of the tax authority's NF-e web services: HTTPS on
// 127.0.0.1 with the client certificate required, SOAP 1.2, the authority's
// replies and rejections, and faults on demand, so that the client, the
// monitor and the end-to-end tests talk to a real peer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace nfe::authority {

// Which certificate the server shows in the TLS handshake.
enum class TServerCertificate {
  Trusted,    // 127.0.0.1/localhost, signed by the test CA
  UnknownCa,  // 127.0.0.1/localhost, signed by a CA nobody trusts
  WrongHost,  // signed by the test CA, but for another host name
};

// What goes wrong, at the transport or in the content, for one call.
enum class TFaultKind {
  None,
  // transport
  Delay,              // answer only after `delay` (or never, until Stop())
  DropMidReply,       // send the headers and half the body, then close
  CloseBeforeAnswer,  // close the connection without a byte of answer
  Http500SoapFault,   // HTTP 500 with a SOAP 1.2 Fault
  EmptyBody200,       // HTTP 200 with an empty body
  Redirect,           // 301/302 to `redirectPath` of the same server
  HtmlPage200,        // HTTP 200 with a gateway's HTML error page instead of SOAP
  ChunkedReply,       // the answer as it is, sent in chunks without a Content-Length
  // content
  NoResultElement,      // an envelope whose Body lacks the result element
  ReplyInBody,          // the reply document straight in the Body, without the result element
  NonXmlResult,         // the result element holds text that is not XML
  WrongRoot,            // the result element holds a document of another root
  Async103,             // a synchronous authorisation answered with 103 and a receipt
  Denied110,            // authorisation denied: 110
  Denied301,            // authorisation denied: 301 (issuer irregular)
  Denied302,            // authorisation denied: 302 (recipient irregular)
  AuthorisedReplyLost,  // authorise and store, then drop the connection
  Paralyzed108,         // status service: 108
  Paralyzed109,         // status service: 109
  // The request is held unanswered, its connection open, until
  // ReleaseHeld(): a request still on its way (a slow link, an authority
  // behind with its work) after the client's time-out.
  Hold,
};

// "delay", "drop", "close", "http500", "empty", "redirect", "html", "chunked", "no-result",
// "in-body",
// "non-xml", "wrong-root", "async103", "denied110", "denied301", "denied302",
// "reply-lost", "status108", "status109", "hold"; None for an unknown name.
TFaultKind FaultKindFromName(const std::string& name);
std::string FaultKindName(TFaultKind kind);

struct TFault {
  TFault() = default;
  TFault(TFaultKind k, int n = 0) : kind(k), call(n) {}  // NOLINT: {kind, call} reads well
  TFaultKind kind = TFaultKind::None;
  // 0: every call of the service; n: only its n-th call (counted from 1 since
  // Start() or ResetCallCounts()).
  int call = 0;
  std::chrono::milliseconds delay{std::chrono::hours(1)};
  int redirectStatus = 302;
  // "" sends to the service's own path; "/ws/desvio/<operation>.asmx"
  // answers as the service and is never redirected.
  std::string redirectPath;
};

// How the replies are written; real authorities differ in each of these.
struct TEnvelopeForm {
  std::string prefix = "soap";  // "soap", "soap12", "env", "S"
  bool header = false;          // a Header holding nfeCabecMsg (cUF, versaoDados)
  bool indent = false;          // indented, one element per line
  bool declaration = true;      // <?xml version="1.0" encoding="utf-8"?> in front
};

// One request and its answer, as seen by the server.
struct TExchange {
  std::string service;  // operation name, e.g. "NFeStatusServico4"; "" when none matched
  std::string path;
  std::string action;  // the SOAP action (Content-Type's action, or SOAPAction)
  std::string contentType;
  std::string requestHead;  // the request line and header lines, CR LF apart, as sent
  std::string request;      // the whole request body
  std::string reply;    // the whole reply body ("" when none was sent)
  int httpStatus = 0;   // 0 when the connection was closed without an answer
  std::string cStat;    // status code of the answer's ret* document, "" when none
  std::string fault;    // the fault applied, by name; "" for none
  std::chrono::system_clock::time_point time;
};

// The connections the server accepted and their TLS handshakes, full or
// resuming an earlier session.
struct TConnectionCounts {
  int connections = 0;
  int fullHandshakes = 0;
  int resumedHandshakes = 0;
};

struct TAuthorityOptions {
  int port = 0;  // 0: any free port
  TServerCertificate certificate = TServerCertificate::Trusted;
  // Connections are accepted but the TLS handshake is never answered, as
  // behind a firewall or an overloaded front end that takes them and stalls.
  bool silentHandshake = false;
  bool requireClientCertificate = true;  // verified against the test CA
  // Folder of the test certificates; "" uses the per-user set of the tests.
  std::string pkiDir;
  // Folder of the official XSD schemas; "" uses the build's own.
  std::string schemasDir;
  // File in which the state (authorised, cancelled, voided) is kept; "" keeps
  // it in memory only.
  std::string stateFile;
  TEnvelopeForm form;
  int cUF = 35;   // the authority's state
  int tpAmb = 2;  // 1 production, 2 homologation
  std::string verAplic = "SP_NFCE_PL009_V4";
  int tMed = 1;      // average processing time, seconds
  std::string xObs;  // observation of the status service
  // The NFC-e token (CSC) and its id, to recompute the QR-code hash.
  std::string csc = "0123456789ABCDEF0123456789ABCDEF";
  std::string idCsc = "1";
  // Where QR codes must point; "" takes the state's official address.
  std::string qrCodeUrl;
  // Receipt queries answered with 105 before the batch is reported processed.
  int pendingQueries = 0;
  // A cancellation later than this after the authorisation is homologated
  // out of time (155).
  int cancelDeadlineMinutes = 30;
  // The authority's clock, in local time like the program's; empty: the
  // program's own clock (Now()), which tests set.
  std::function<TDateTime()> clock;
  // The windows of its time rules: a time ahead of the clock by more than
  // the tolerance (703 emission, 558 entry into contingency, 578 event); an
  // NFC-e of normal emission older than nfceDelayMinutes (704); any
  // emission or entry into contingency older than maxDelayDays (228, 569).
  int clockToleranceMinutes = 5;
  int nfceDelayMinutes = 5;
  int maxDelayDays = 30;
  // How far an item's value may be from quantity times unit price (629, 630).
  double itemValueTolerance = 0.01;
  // Business rules not applied, by their status code, for a test that needs
  // a lenient peer: {704} accepts an NFC-e emitted long ago.
  std::set<int> lenientRules;
  // The registry answered by the taxpayer query; an IE or CNPJ named twice
  // answers 112.
  struct TTaxpayer {
    std::string cnpj, ie, xNome, uf;
  };
  std::vector<TTaxpayer> taxpayers = {
      {"11222333000181", "111222333444", "EMPRESA TESTE LTDA", "SP"}};
};

class AuthorityServer {
 public:
  explicit AuthorityServer(TAuthorityOptions options = {});
  ~AuthorityServer();
  AuthorityServer(const AuthorityServer&) = delete;
  AuthorityServer& operator=(const AuthorityServer&) = delete;

  // Listens on 127.0.0.1; throws std::runtime_error when it cannot. Started
  // again after Stop(), it listens on the same port and remembers what it
  // authorised, cancelled and voided.
  void Start();
  // Closes the listening socket and every open connection and waits for the
  // connection threads; a delayed answer is cut short.
  void Stop();
  bool Running() const;
  int Port() const;

  // "https://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path = "") const;
  // The address of a service by its operation name ("NFeStatusServico4").
  std::string ServiceUrl(const std::string& service) const;
  // Operation names of every service answered, and their paths.
  static const std::map<std::string, std::string>& ServicePaths();
  // The test CA that signs the trusted server certificate and the merchant's.
  std::string TestCaFile() const;

  // Faults by service operation name, or "*" for every service.
  void SetFault(const std::string& service, TFault fault);
  void ClearFaults();
  void ResetCallCounts();
  // Calls of the service received since Start() or ResetCallCounts(), those
  // still being answered (held by a delay) included.
  int CallCount(const std::string& service) const;
  void SetEnvelopeForm(TEnvelopeForm form);
  TAuthorityOptions& Options();  // change between calls, not during one

  std::vector<TExchange> Exchanges() const;
  void ClearExchanges();

  // Requests held by a Hold fault and not yet released.
  int HeldCount() const;
  // Waits until at least n requests are held, up to `limit`; false when
  // fewer were by then.
  bool WaitHeld(int n, std::chrono::milliseconds limit) const;
  // Releases every held request and returns once each has been dealt with:
  // with `act`, each is handled as if it had just arrived (authorised and
  // stored, say), its answer written to a client that may be long gone;
  // without, each is dropped unanswered and its connection closed, as a
  // request lost on its way. `as` is the fault each acted-on request meets
  // then (Denied110, say: a request that arrived late and was denied).
  void ReleaseHeld(bool act = true, TFaultKind as = TFaultKind::None);

  // Since the server was made or ResetConnectionCounts(); a connection is
  // kept open between requests unless the client asks to close it.
  TConnectionCounts ConnectionCounts() const;
  void ResetConnectionCounts();
  // Closes every connection waiting for its next request, as a server does
  // when a kept connection has been idle too long.
  void CloseIdleConnections();

  // Puts a document (summary, full document or event) into the distribution
  // for these interested CNPJs under the next NSU. Only after Start().
  void Distribute(const std::string& schema, const std::string& xml,
                  std::vector<std::string> cnpjs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nfe::authority

// The tax-authority stand-in as a program of its own, for the demo:
//   nfe_authority [--port N] [--state-file F] [--pki-dir D]
//                 [--fault service:kind[:call]]... [--lenient code]...
//                 [--certificate trusted|unknown-ca|wrong-host] [--silent-handshake]
//                 [--prefix soap|soap12|env|S]
//                 [--header] [--indent] [--no-declaration]
// Prints the port it listens on, then serves until SIGINT or SIGTERM.
// Requests held by the fault "hold" are acted on at SIGUSR1 and dropped
// unanswered at SIGUSR2.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/text.h"
#include "tools/authority/authority_server.h"

namespace {

// Writes the error and the usage text to stderr and returns exit status 2, which main returns at
// once, so any bad argument ends the program before a socket is opened.
int Usage(const std::string& erro) {
  std::cerr << "nfe_authority: " << erro << "\n"
            << "uso: nfe_authority [--port N] [--state-file ARQ] [--pki-dir PASTA]\n"
            << "                   [--fault serviço:tipo[:chamada]]... [--lenient CÓDIGO]...\n"
            << "                   [--certificate trusted|unknown-ca|wrong-host]\n"
            << "                   [--silent-handshake] [--prefix P]\n"
            << "                   [--header] [--indent] [--no-declaration]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nfe::authority;
  TAuthorityOptions options;
  // Collected here and handed to SetFault only after Start has succeeded, in command-line order;
  // that order decides which fault wins when several match the same call.
  std::vector<std::pair<std::string, TFault>> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument as the flag's value. When the flag is the last argument, this
    // returns false, the whole condition fails, and the chain ends in the final else as an invalid
    // argument.
    auto valor = [&](std::string& destino) {
      if (i + 1 >= argc) return false;
      destino = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--port" && valor(v)) {
      int64_t porta = 0;
      // Port 0 is accepted: bind then gets a port from the system, and that real port is the one
      // printed to stdout below.
      if (!nfe::TryStrToInt(v, porta) || porta < 0 || porta > 65535) return Usage("porta inválida");
      options.port = static_cast<int>(porta);
    } else if (arg == "--state-file" && valor(v)) {
      options.stateFile = v;
    } else if (arg == "--pki-dir" && valor(v)) {
      options.pkiDir = v;
    } else if (arg == "--schemas-dir" && valor(v)) {
      options.schemasDir = v;
    } else if (arg == "--prefix" && valor(v)) {
      options.form.prefix = v;
    } else if (arg == "--certificate" && valor(v)) {
      if (v == "trusted")
        options.certificate = TServerCertificate::Trusted;
      else if (v == "unknown-ca")
        options.certificate = TServerCertificate::UnknownCa;
      else if (v == "wrong-host")
        options.certificate = TServerCertificate::WrongHost;
      else
        return Usage("certificado inválido: " + v);
    } else if (arg == "--silent-handshake") {
      options.silentHandshake = true;
    } else if (arg == "--header") {
      options.form.header = true;
    } else if (arg == "--indent") {
      options.form.indent = true;
    } else if (arg == "--no-declaration") {
      options.form.declaration = false;
    } else if (arg == "--lenient" && valor(v)) {
      int64_t codigo = 0;
      // Only three-digit codes are taken, e.g. "--lenient 539" becomes 539, while "99" or "1000"
      // ends with exit status 2.
      if (!nfe::TryStrToInt(v, codigo) || codigo < 100 || codigo > 999)
        return Usage("código de regra inválido: " + v);
      options.lenientRules.insert(static_cast<int>(codigo));
    } else if (arg == "--fault" && valor(v)) {
      // E.g. "*:delay" gives kind Delay for every service; "X:drop:2" gives DropMidReply on the
      // second call of service X. Four parts or one part is rejected.
      const auto partes = nfe::Split(v, ':');
      if (partes.size() < 2 || partes.size() > 3) return Usage("falha inválida: " + v);
      TFault f;
      f.kind = FaultKindFromName(partes[1]);
      if (f.kind == TFaultKind::None) return Usage("tipo de falha desconhecido: " + partes[1]);
      if (partes.size() == 3) {
        int64_t n = 0;
        // A call number of 0 is allowed; NextFault treats call 0 as matching every call.
        if (!nfe::TryStrToInt(partes[2], n) || n < 0) return Usage("chamada inválida: " + v);
        f.call = static_cast<int>(n);
      }
      if (partes[0] != "*" && !AuthorityServer::ServicePaths().count(partes[0]))
        return Usage("serviço desconhecido: " + partes[0]);
      faults.emplace_back(partes[0], f);
    } else {
      return Usage("argumento inválido: " + arg);
    }
  }

  // Blocked before the server starts its threads, which inherit this mask. These four signals
  // therefore reach only the sigwait below, rather than ending the process by their default action
  // or landing on a worker thread.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGUSR1);
  sigaddset(&sinais, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

  AuthorityServer server(options);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::cerr << "nfe_authority: " << e.what() << "\n";
    return 1;
  }
  for (const auto& [servico, f] : faults) server.SetFault(servico, f);
  // The port goes alone to stdout, flushed by endl, so a parent process can read it as the first
  // line; everything else goes to stderr.
  std::cout << server.Port() << std::endl;
  std::cerr << "CA de teste: " << server.TestCaFile() << "\n";
  for (const auto& [nome, caminho] : AuthorityServer::ServicePaths())
    std::cerr << nome << ": " << server.Url(caminho) << "\n";

  for (int sinal = 0; sigwait(&sinais, &sinal) == 0;) {
    if (sinal == SIGUSR1 || sinal == SIGUSR2) {
      // Read before releasing, because ReleaseHeld moves the released mark up to the held count.
      // ReleaseHeld returns only once every released request has been dealt with.
      const int retidos = server.HeldCount();
      server.ReleaseHeld(sinal == SIGUSR1);
      std::cerr << "nfe_authority: " << retidos << " pedido(s) retido(s) "
                << (sinal == SIGUSR1 ? "processado(s)" : "descartado(s)") << "\n";
      continue;
    }
    // SIGINT, SIGTERM, or a failing sigwait all end the loop and lead to an orderly Stop.
    break;
  }
  server.Stop();
  return 0;
}

/*
 * Provides the process-wide engine master and util interfaces and turns a failed status into an
 * EFbError. ErroDoStatus walks the status vector collecting every engine code and keeps the
 * message of a user exception. It also formats the engine's full text, converting it to UTF-8 when
 * it is not already UTF-8.
 */
#include "database/fb_api.h"

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe::fb {

Firebird::IMaster* Master() {
  // A function-local static is set once, on the first call, and the language makes that
  // initialisation thread-safe.
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

namespace {

// Engine texts come in the connection's character set.
std::string TextoDoMotor(const char* bytes) {
  // A null pointer gives empty text; valid UTF-8 is kept as it is, and anything else is read as
  // ANSI.
  std::string s(bytes ? bytes : "");
  return IsValidUtf8(s) ? s : AnsiParaUtf8(s);
}

}  // namespace

EFbError ErroDoStatus(const Firebird::IStatus* status) {
  std::vector<int64_t> codigos;
  // A user exception's status: isc_except, its number, then isc_random with
  // the exception's name and isc_random with its message.
  std::vector<std::string> textosExcecao;
  bool excecaoUsuario = false;
  const ISC_STATUS* v = const_cast<Firebird::IStatus*>(status)->getErrors();
  // Entries are (type, value) pairs, ended by isc_arg_end.
  for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
    const ISC_STATUS tipo = *p++;
    const ISC_STATUS valor = *p++;
    if (tipo == isc_arg_gds) {
      codigos.push_back(valor);
      if (valor == isc_except) excecaoUsuario = true;
    } else if (tipo == isc_arg_string && excecaoUsuario && !codigos.empty() &&
               codigos.back() == isc_random) {
      textosExcecao.push_back(TextoDoMotor(reinterpret_cast<const char*>(valor)));
    } else if (tipo == isc_arg_cstring) {
      ++p;  // length, then the pointer
    }
  }
  std::string mensagemExcecao;
  if (!textosExcecao.empty())
    mensagemExcecao = textosExcecao.size() >= 2 ? textosExcecao[1] : textosExcecao[0];
  char buffer[4096];
  unsigned tamanho = Util()->formatStatus(buffer, sizeof buffer - 1,
                                         const_cast<Firebird::IStatus*>(status));
  // The min guards against a reported length past the buffer, so the terminator always lands
  // inside it.
  buffer[std::min<unsigned>(tamanho, sizeof buffer - 1)] = '\0';
  std::string texto = TextoDoMotor(buffer);
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  return EFbError(std::move(codigos), std::move(texto), std::move(mensagemExcecao));
}

}  // namespace nfe::fb

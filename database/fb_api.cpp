#include "database/fb_api.h"

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe::fb {

Firebird::IMaster* Master() {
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
  std::string s(bytes ? bytes : "");
  return IsValidUtf8(s) ? s : AnsiParaUtf8(s);
}

}  // namespace

EFbError ErroDoStatus(const Firebird::IStatus* status) {
  std::vector<int64_t> codigos;
  std::string mensagemExcecao;
  const ISC_STATUS* v = const_cast<Firebird::IStatus*>(status)->getErrors();
  bool excecaoUsuario = false;
  for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
    const ISC_STATUS tipo = *p++;
    const ISC_STATUS valor = *p++;
    switch (tipo) {
      case isc_arg_gds:
        codigos.push_back(valor);
        if (valor == isc_except) excecaoUsuario = true;
        break;
      case isc_arg_string:
      case isc_arg_interpreted:
      case isc_arg_sql_state:
        // The first text after a user exception's random-message code is its own text.
        if (excecaoUsuario && mensagemExcecao.empty() && !codigos.empty() &&
            codigos.back() == isc_random && tipo == isc_arg_string)
          mensagemExcecao = TextoDoMotor(reinterpret_cast<const char*>(valor));
        break;
      case isc_arg_cstring:
        ++p;  // length, then the pointer
        break;
      default:
        break;
    }
  }
  char buffer[4096];
  unsigned tamanho = Util()->formatStatus(buffer, sizeof buffer - 1,
                                         const_cast<Firebird::IStatus*>(status));
  buffer[std::min<unsigned>(tamanho, sizeof buffer - 1)] = '\0';
  std::string texto = TextoDoMotor(buffer);
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  return EFbError(std::move(codigos), std::move(texto), std::move(mensagemExcecao));
}

}  // namespace nfe::fb

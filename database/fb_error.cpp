#include "database/fb_error.h"

#include <algorithm>

#include "platform/text.h"

namespace nfe {

namespace {

constexpr char kRotuloMensagem[] = "ISC ERROR MESSAGE:";

std::string MontarMensagem(const std::vector<int64_t>& codigos, const std::string& texto) {
  const int64_t codigo = codigos.empty() ? 0 : codigos.front();
  return "ISC ERROR CODE:" + std::to_string(codigo) + "\r\n\r\n" + kRotuloMensagem + "\r\n" + texto;
}

}  // namespace

EFbError::EFbError(std::vector<int64_t> codigos, std::string texto, std::string mensagemExcecao)
    : EVEVuException(MontarMensagem(codigos, texto)),
      codigos_(std::move(codigos)),
      texto_(std::move(texto)),
      mensagemExcecao_(std::move(mensagemExcecao)) {}

bool EFbError::Contem(int64_t codigo) const {
  return std::find(codigos_.begin(), codigos_.end(), codigo) != codigos_.end();
}

bool EhConexaoPerdida(const EFbError& erro) {
  switch (erro.Codigo()) {
    case isc_lost_db_connection_code:
    case 335544721:  // network error
    case 335544726:  // error reading data from the connection
    case 335544727:  // error writing data to the connection
    case 335544856:  // connection shutdown
      return true;
    default:
      return false;
  }
}

bool EhConflitoDeAtualizacao(const EFbError& erro) {
  for (int64_t codigo : {335544336,   // deadlock
                         335544451,   // update conflicts with concurrent update
                         335544345,   // lock conflict on no wait transaction
                         335544510,   // lock time-out on wait transaction
                         335544878})  // concurrent transaction
    if (erro.Contem(codigo)) return true;
  return false;
}

int RetornaCodigoErroISC(const std::string& Msg) {
  return static_cast<int>(StrToIntDef(Copy(Msg, 16, 9), 0));
}

std::string TextoErroISC(const std::string& Msg) {
  const size_t rotulo = Msg.find(kRotuloMensagem);
  if (!StartsText("ISC ERROR CODE:", Msg) || rotulo == std::string::npos) return Trim(Msg);
  std::string texto;
  std::string linha;
  // The engine starts each line after the first with "-".
  const auto juntar = [&] {
    std::string t = Trim(linha);
    if (!texto.empty() && t.starts_with('-')) t = Trim(t.substr(1));
    if (!t.empty()) texto += (texto.empty() ? "" : " ") + t;
    linha.clear();
  };
  for (size_t i = rotulo + std::char_traits<char>::length(kRotuloMensagem); i < Msg.size(); ++i) {
    if (Msg[i] == '\r' || Msg[i] == '\n')
      juntar();
    else
      linha += Msg[i];
  }
  juntar();
  return texto;
}

}  // namespace nfe

/*
 * Runs a private X desktop for tests: Xvfb on a display number it picks, the openbox window
 * manager and, optionally, a trayer tray, each a child process started through Iniciar. One xcb
 * connection then reads window properties to list mapped windows, the active window and their
 * geometry. It can also ask a window to close and grab the whole screen. The destructor
 * disconnects and stops the children in the reverse of their start order.
 */
#include "monitor/testing/tela_virtual.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nfe::teste {

namespace {

// Tries each PATH entry in order and returns the first executable match, or "" when none matches.
// An empty entry means the current folder, so "/a::/b" tries /a, then ., then /b; without PATH,
// /usr/bin:/bin is searched.
std::string NoCaminho(const std::string& programa) {
  const char* caminho = std::getenv("PATH");
  std::string lista = caminho ? caminho : "/usr/bin:/bin";
  size_t inicio = 0;
  while (inicio <= lista.size()) {
    const size_t fim = lista.find(':', inicio);
    const std::string pasta = lista.substr(inicio, fim == std::string::npos ? fim : fim - inicio);
    const std::string candidato = (pasta.empty() ? "." : pasta) + "/" + programa;
    if (::access(candidato.c_str(), X_OK) == 0) return candidato;
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return "";
}

// Waits for the condition for at most `segundos`; what starts here is a
// service the test needs, not an outcome the test decides on.
template <class F>
bool AguardarAte(F condicao, int segundos) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  // Checks every 50 ms and gives false once the time is up and the condition still fails.
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void Encerrar(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Up to 100 checks 20 ms apart, about two seconds, before a forced kill and a blocking wait; pid
  // ends at -1, so a second call does nothing.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

std::string TTelaVirtual::MotivoIndisponivel(bool comBandeja) {
  // Without the tray, the third name repeats Xvfb, so only Xvfb and openbox are required; an empty
  // result means all were found.
  for (const char* programa : {"Xvfb", "openbox", comBandeja ? "trayer" : "Xvfb"})
    if (NoCaminho(programa).empty())
      return std::string("no ") + programa +
             " here, so no virtual desktop (apt-get install xvfb openbox trayer)";
  return "";
}

pid_t TTelaVirtual::Iniciar(const std::vector<std::string>& argumentos, int fdDisplay) {
  const std::string programa = NoCaminho(argumentos.at(0));
  if (programa.empty()) throw std::runtime_error("not found: " + argumentos[0]);
  // Everything the child needs is made before the fork.
  std::vector<std::string> ambiente;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) ambiente.emplace_back(*e);
  if (!display_.empty()) ambiente.push_back("DISPLAY=" + display_);
  std::vector<char*> argv, envp;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : ambiente) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // In the child, the display pipe becomes fd 3, where Xvfb was told to write, and stdin, stdout
  // and stderr go to /dev/null; 127 is the exit status when execve fails.
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDWR);
    if (fdDisplay >= 0 && fdDisplay != 3) ::dup2(fdDisplay, 3);
    ::dup2(nulo, 0);
    ::dup2(nulo, 1);
    ::dup2(nulo, 2);
    ::execve(programa.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

TTelaVirtual::TTelaVirtual(bool comBandeja, int largura, int altura)
    : largura_(largura), altura_(altura) {
  // Xvfb picks a free display number itself and writes it to the pipe.
  int canal[2];
  if (::pipe(canal) != 0) throw std::runtime_error("pipe failed");
  xvfb_ = Iniciar({"Xvfb", "-displayfd", "3", "-screen", "0",
                   std::to_string(largura) + "x" + std::to_string(altura) + "x24", "-nolisten",
                   "tcp", "-noreset"},
                  canal[1]);
  ::close(canal[1]);
  // Closing the parent's write end above lets read return 0 if Xvfb exits without writing.
  std::string numero;
  pollfd p{canal[0], POLLIN, 0};
  // Reads until a newline arrives; each wait lasts up to 20 seconds, and a timeout or end of input
  // stops the loop.
  while (numero.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
    char c[32];
    const ssize_t n = ::read(canal[0], c, sizeof c);
    if (n <= 0) break;
    numero.append(c, static_cast<size_t>(n));
  }
  ::close(canal[0]);
  if (numero.find('\n') == std::string::npos) {
    Encerrar(xvfb_);
    throw std::runtime_error("Xvfb did not start");
  }
  // Xvfb writes the number and then a newline, so "1\n" gives display ":1".
  display_ = ":" + numero.substr(0, numero.find('\n'));
  conexao_ = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(conexao_)) {
    Encerrar(xvfb_);
    throw std::runtime_error("cannot connect to " + display_);
  }
  raiz_ = xcb_setup_roots_iterator(xcb_get_setup(conexao_)).data->root;

  gerenciador_ = Iniciar({"openbox", "--sm-disable"});
  // openbox counts as running once it sets _NET_SUPPORTING_WM_CHECK on the root, checked for up to
  // 20 seconds.
  if (!AguardarAte(
          [this] {
            return !Propriedade32(raiz_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
          },
          20))
    throw std::runtime_error("openbox did not start on " + display_);
  if (comBandeja) {
    bandeja_ = Iniciar({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                        "request", "--height", "24", "--SetDockType", "true", "--transparent",
                        "false", "--tint", "0xdddddd"});
    const uint32_t selecao = Atomo("_NET_SYSTEM_TRAY_S0");
    // The tray is ready when something owns the _NET_SYSTEM_TRAY_S0 selection; the wait's result
    // is ignored, so a tray that never appears does not stop construction.
    AguardarAte(
        [&] {
          std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
              xcb_get_selection_owner_reply(conexao_,
                                            xcb_get_selection_owner(conexao_, selecao), nullptr),
              &std::free);
          return r && r->owner != XCB_NONE;
        },
        20);
  }
}

TTelaVirtual::~TTelaVirtual() {
  if (conexao_) xcb_disconnect(conexao_);
  Encerrar(bandeja_);
  Encerrar(gerenciador_);
  Encerrar(xvfb_);
}

// Asks the server for the atom, creating it if new; gives 0 when there is no reply.
uint32_t TTelaVirtual::Atomo(const char* nome) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(
          conexao_, xcb_intern_atom(conexao_, 0, static_cast<uint16_t>(std::strlen(nome)), nome),
          nullptr),
      &std::free);
  return r ? r->atom : 0;
}

std::vector<uint32_t> TTelaVirtual::Propriedade32(uint32_t janela, const char* nome,
                                                  uint32_t tipo) {
  // Reads up to 4096 32-bit values and gives an empty list when the property is absent or not
  // 32-bit.
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
      xcb_get_property_reply(
          conexao_, xcb_get_property(conexao_, 0, janela, Atomo(nome), tipo, 0, 4096), nullptr),
      &std::free);
  if (!r || r->format != 32) return {};
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  // The value length is in bytes, hence the division by 4.
  return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

std::string TTelaVirtual::Texto(uint32_t janela, const char* nome) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
      xcb_get_property_reply(conexao_,
                             xcb_get_property(conexao_, 0, janela, Atomo(nome),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                             nullptr),
      &std::free);
  // Only 8-bit data counts as text, whatever its type.
  if (!r || r->format != 8) return "";
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

std::vector<TTelaVirtual::TJanelaX> TTelaVirtual::Janelas() {
  std::vector<TJanelaX> janelas;
  const uint32_t acima = Atomo("_NET_WM_STATE_ABOVE");
  // The stacking list runs bottom to top, so the last entry is the topmost window; windows that
  // are not viewable are skipped.
  for (uint32_t id : Propriedade32(raiz_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> atributos(
        xcb_get_window_attributes_reply(conexao_, xcb_get_window_attributes(conexao_, id),
                                        nullptr),
        &std::free);
    if (!atributos || atributos->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    TJanelaX j;
    j.Id = id;
    j.Nome = Texto(id, "_NET_WM_NAME");
    if (j.Nome.empty()) j.Nome = Texto(id, "WM_NAME");
    if (const auto pid = Propriedade32(id, "_NET_WM_PID", XCB_ATOM_CARDINAL); !pid.empty())
      j.Pid = pid[0];
    for (uint32_t estado : Propriedade32(id, "_NET_WM_STATE", XCB_ATOM_ATOM))
      j.Acima |= estado == acima;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(conexao_, xcb_get_geometry(conexao_, id), nullptr), &std::free);
    // Geometry's position is relative to the parent, which may be a manager frame, so the window's
    // origin is translated into root coordinates; if either reply fails, Geometria keeps its
    // default.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
        xcb_translate_coordinates_reply(
            conexao_, xcb_translate_coordinates(conexao_, id, raiz_, 0, 0), nullptr),
        &std::free);
    if (g && t) j.Geometria = QRect(t->dst_x, t->dst_y, g->width, g->height);
    janelas.push_back(std::move(j));
  }
  return janelas;
}

uint32_t TTelaVirtual::JanelaAtiva() {
  const auto v = Propriedade32(raiz_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  return v.empty() ? 0 : v[0];
}

void TTelaVirtual::Fechar(uint32_t id) {
  // Sends WM_DELETE_WINDOW as a WM_PROTOCOLS message, the same request a close button makes; the
  // window decides whether to close, and the flush sends the message at once.
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = id;
  e.type = Atomo("WM_PROTOCOLS");
  e.data.data32[0] = Atomo("WM_DELETE_WINDOW");
  e.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(conexao_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  xcb_flush(conexao_);
}

QImage TTelaVirtual::Capturar() {
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> r(
      xcb_get_image_reply(conexao_,
                          xcb_get_image(conexao_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, 0, 0,
                                        static_cast<uint16_t>(largura_),
                                        static_cast<uint16_t>(altura_), ~0u),
                          nullptr),
      &std::free);
  if (!r) return {};
  // 24-bit depth comes as 32 bits a pixel, blue first.
  const QImage imagem(xcb_get_image_data(r.get()), largura_, altura_, largura_ * 4,
                      QImage::Format_RGB32);
  // The QImage only wraps the reply's buffer, which is freed when r goes out of scope, so a deep
  // copy is returned.
  return imagem.copy();
}

}  // namespace nfe::teste

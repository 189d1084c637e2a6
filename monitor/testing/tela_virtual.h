#pragma once
// A desktop of the test's own, for what only a desktop shows: how windows
// stack, which one has the focus, what a tray icon looks like. A virtual X
// display (Xvfb) on a free display number with a window manager (openbox)
// and, when asked, a tray panel (trayer); the test reads the windows through
// its own connection to that display and takes pictures of the screen.
#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace nfe::teste {

class TTelaVirtual {
 public:
  // Why no such desktop (with a tray panel, when asked) can start here;
  // empty when it can.
  static std::string MotivoIndisponivel(bool comBandeja = false);

  explicit TTelaVirtual(bool comBandeja = false, int largura = 1024, int altura = 768);
  ~TTelaVirtual();
  TTelaVirtual(const TTelaVirtual&) = delete;
  TTelaVirtual& operator=(const TTelaVirtual&) = delete;

  // ":N", for the DISPLAY of a program shown there.
  const std::string& Display() const { return display_; }

  struct TJanelaX {
    uint32_t Id = 0;
    std::string Nome;
    int64_t Pid = 0;
    bool Acima = false;  // kept above the others (_NET_WM_STATE_ABOVE)
    QRect Geometria;     // on the screen, without the frame
  };
  // The managed windows on screen, from the bottom of the stack to its top.
  std::vector<TJanelaX> Janelas();
  // The window that has the focus; 0 when none.
  uint32_t JanelaAtiva();
  // Asks the window to close, as its title bar's close button does.
  void Fechar(uint32_t id);
  QImage Capturar();

 private:
  uint32_t Atomo(const char* nome);
  std::vector<uint32_t> Propriedade32(uint32_t janela, const char* nome, uint32_t tipo);
  std::string Texto(uint32_t janela, const char* nome);
  pid_t Iniciar(const std::vector<std::string>& argumentos, int fdDisplay = -1);

  std::string display_;
  pid_t xvfb_ = -1;
  pid_t gerenciador_ = -1;
  pid_t bandeja_ = -1;
  xcb_connection_t* conexao_ = nullptr;
  uint32_t raiz_ = 0;
  int largura_, altura_;
};

}  // namespace nfe::teste

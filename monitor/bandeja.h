#pragma once
// The tray icon: the program's icon marked with the state of sending, a
// tooltip that says that state and the last error, and a click that brings
// the window back.
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <string>

#include "platform/date_time.h"

class QIcon;
class QMenu;
class QTimer;

namespace nfe {

// What the window shows that the tray repeats: the send switch, the internet
// lamp and the error panel.
struct TEstadoBandeja {
  bool Enviando = false;
  bool ComInternet = false;
  std::string Erro;  // the error panel's text; blank when it shows none
  // False once the shared database's connection is lost (or never made).
  bool ComBancoDeDados = true;
  // Why the authority is out of reach while the network is up (its address
  // does not answer, or its TLS handshake fails); blank when the computer
  // has no network or the authority answers.
  std::string MotivoSemConexao;
};

// The mark on the icon, the most urgent first.
enum class TSituacaoBandeja { SemInternet, Erro, Enviando, Parado };

TSituacaoBandeja SituacaoBandeja(const TEstadoBandeja& estado);
// The error panel's text as the tray tells it: "" when it holds only the
// empty "<  > " frame that a cleared error leaves.
std::string ErroDoPainel(const std::string& painel);

// The program's icon, for the window, the task bar and the desktop entry.
QIcon IconePrograma();
// The program's icon marked for the situation.
QIcon IconeBandeja(TSituacaoBandeja situacao);

class TBandeja : public QObject {
  Q_OBJECT
 public:
  explicit TBandeja(QObject* pai = nullptr);

  // The icon exists even where the desktop has no tray, so that its state
  // can be followed; it is shown only where there is one.
  QSystemTrayIcon* Icone() const { return icone_; }
  bool Disponivel() const { return disponivel_; }

  // Whether the desktop has a tray now; tests answer it themselves.
  std::function<bool()> TemBandeja;
  // Asks again: a tray panel may start after the program (a login that runs
  // the autostart entry first) or go away. The icon is shown once there is a
  // tray. Its timer calls it every few seconds in the first minutes after
  // the start and every minute afterwards.
  void VerificarBandeja();
  QTimer* TimerVerificacao() const { return verificacao_; }
  static constexpr int kIntervaloInicialMs = 5000;
  static constexpr int kIntervaloMs = 60000;
  static constexpr int kMinutosIniciais = 2;
  // The tray came (true) or went (false).
  std::function<void(bool disponivel)> OnDisponibilidade;
  // Tooltip and icon for the window's state; the last error and its time
  // stay in the tooltip after the panel has been cleared.
  void Atualizar(const TEstadoBandeja& estado);
  TSituacaoBandeja Situacao() const { return situacao_; }
  const std::string& Dica() const { return dica_; }
  // How many times the icon or its tooltip was changed: each change makes
  // the desktop's tray draw it again.
  int Mudancas() const { return mudancas_; }

  // A click or a double click on the icon.
  std::function<void()> OnRestaurar;

 private:
  QSystemTrayIcon* icone_;
  bool disponivel_;
  QTimer* verificacao_;
  TDateTime inicio_;
  TSituacaoBandeja situacao_ = TSituacaoBandeja::Parado;
  bool iconeDefinido_ = false;
  std::string dica_;
  std::string erroNoPainel_;
  std::string motivoAnterior_;
  std::string ultimoErro_;
  TDateTime horaUltimoErro_ = 0;
  int mudancas_ = 0;
};

}  // namespace nfe

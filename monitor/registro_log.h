#pragma once
// The rolling in-memory log of the window and the texts its status line and
// log lines are made of.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nfe {

// Before a line is added the oldest are dropped while more than this many
// are held, so a log never holds more than LimiteLinhasLog + 1 lines.
inline constexpr size_t LimiteLinhasLog = 2000;
inline constexpr size_t LimiteLinhaStatus = 85;
// Why the authority is out of reach stands on the status line whole, its
// address and cause being what the technician needs: up to this many
// characters, for which the line is sized.
inline constexpr size_t LimiteMotivoSemConexao = 120;

class TRegistroLog {
 public:
  // aoRemover runs after each dropped line (the window lets messages run).
  void Adicionar(std::string linha, const std::function<void()>& aoRemover = {});
  // The same in steps, for a pane that announces each change: how many of the
  // oldest lines go before the next one is added.
  size_t Excesso() const {
    return linhas_.size() > LimiteLinhasLog ? linhas_.size() - LimiteLinhasLog : 0;
  }
  void RemoverPrimeira() { linhas_.pop_front(); }
  void Acrescentar(std::string linha) { linhas_.push_back(std::move(linha)); }
  void Limpar() { linhas_.clear(); }
  size_t Count() const { return linhas_.size(); }
  const std::deque<std::string>& Linhas() const { return linhas_; }

 private:
  std::deque<std::string> linhas_;
};

// The status line: the first 85 characters and "..." for a longer text.
std::string TextoLinhaStatus(const std::string& txt);
// "<short date> <long time> : txt" at the program's clock.
std::string LinhaDeLog(const std::string& txt);
// The text cut into lines at every ";" (history and XML texts for the database).
std::vector<std::string> strtotstr(const std::string& str);

}  // namespace nfe

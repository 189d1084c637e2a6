#include "monitor/processo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/text.h"

namespace nfe {

namespace {

namespace fs = std::filesystem;

bool EhNumero(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string PastaExecucaoUsuario() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return xdg;
  const std::string pasta =
      (fs::temp_directory_path() / ("nfce-monitor-" + std::to_string(getuid()))).string();
  ::mkdir(pasta.c_str(), 0700);
  // Somebody else's folder (or a link planted under our name) is not ours
  // to lock in.
  struct stat st {};
  if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 0077) != 0)
    return "";
  return pasta;
}

TInstanciaUnica::TInstanciaUnica(const std::string& nome) {
  const std::string pasta = PastaExecucaoUsuario();
  if (pasta.empty()) return;
  const std::string arquivo = pasta + "/" + nome + ".lock";
  arquivo_ = std::make_unique<FileDescriptor>(
      ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (arquivo_->Get() >= 0 && ::flock(arquivo_->Get(), LOCK_EX | LOCK_NB) != 0)
    arquivo_ = std::make_unique<FileDescriptor>(-1);
}

int KillTask(const std::string& ExeFileName) {
  struct stat proprio {};
  if (::stat("/proc/self/exe", &proprio) != 0) return 0;
  const uid_t usuario = getuid();
  const pid_t eu = getpid();
  const std::string nome = UpperCase(ExeFileName);
  int pedidos = 0;
  std::error_code ec;
  for (const fs::directory_entry& entrada : fs::directory_iterator("/proc", ec)) {
    const std::string pidTexto = entrada.path().filename().string();
    if (!EhNumero(pidTexto)) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pidTexto));
    if (pid == eu) continue;
    struct stat processo {};
    if (::stat(entrada.path().c_str(), &processo) != 0 || processo.st_uid != usuario) continue;
    // The same file, not just the same name: stat follows the link to the
    // executable the process runs.
    const std::string exe = entrada.path().string() + "/exe";
    struct stat arquivo {};
    if (::stat(exe.c_str(), &arquivo) != 0 || arquivo.st_dev != proprio.st_dev ||
        arquivo.st_ino != proprio.st_ino)
      continue;
    std::error_code erroLink;
    const fs::path alvo = fs::read_symlink(exe, erroLink);
    if (erroLink) continue;
    if (UpperCase(alvo.filename().string()) != nome && UpperCase(alvo.string()) != nome) continue;
    if (::kill(pid, SIGTERM) == 0) ++pedidos;
  }
  return pedidos;
}

int CountFilesInFolder(const std::string& path, const std::string& ext) {
  const std::string extensao = ext.empty() ? "*" : ext;
  int total = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
    if (e.is_directory(ec)) continue;
    const std::string nome = e.path().filename().string();
    if (extensao == "*" || (nome.size() > extensao.size() &&
                             SameText(nome.substr(nome.size() - extensao.size() - 1),
                                      "." + extensao)))
      ++total;
  }
  return total;
}

}  // namespace nfe

#include "monitor/processo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// A folder of the user's own below the temporary folder, readable by nobody
// else; '' when it cannot be had.
std::string PastaTemporariaDoUsuario() {
  std::error_code erro;
  const fs::path temporaria = fs::temp_directory_path(erro);
  if (erro) return "";  // TMPDIR names no folder
  const std::string pasta = (temporaria / ("nfce-monitor-" + std::to_string(getuid()))).string();
  ::mkdir(pasta.c_str(), 0700);
  // Somebody else's folder (or a link planted under our name) is not ours
  // to lock in.
  struct stat st {};
  if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 0077) != 0)
    return "";
  return pasta;
}

// The lock file in the folder, open; -1 when it cannot be opened there, with
// the reason added to `falhas`.
int AbrirTrava(const std::string& pasta, const std::string& nome, std::string& falhas) {
  if (!falhas.empty()) falhas += "; ";
  if (pasta.empty()) {
    falhas += "pasta temporária do usuário indisponível";
    return -1;
  }
  const std::string arquivo = pasta + "/" + nome + ".lock";
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int erro = errno;
    falhas += arquivo + ": " + std::strerror(erro);
  }
  return fd;
}

}  // namespace

std::string PastaExecucaoUsuario() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return xdg;
  return PastaTemporariaDoUsuario();
}

TInstanciaUnica::TInstanciaUnica(const std::string& nome) {
  std::string falhas;
  const std::string execucao = PastaExecucaoUsuario();
  int fd = AbrirTrava(execucao, nome, falhas);
  // A runtime folder that is set but gone still leaves one place to lock.
  if (fd < 0) {
    const std::string temporaria = PastaTemporariaDoUsuario();
    if (temporaria != execucao) fd = AbrirTrava(temporaria, nome, falhas);
  }
  arquivo_ = std::make_unique<FileDescriptor>(fd);
  if (fd < 0) {
    erro_ = "Não foi possível criar o arquivo de trava do programa (" + falhas + ").";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK is another copy holding it; anything else is not.
    const int erro = errno;
    if (erro != EWOULDBLOCK)
      erro_ = "Não foi possível travar o arquivo de trava do programa: " +
              std::string(std::strerror(erro)) + ".";
    arquivo_ = std::make_unique<FileDescriptor>(-1);
  }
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
    if (extensao == "*" ||
        (nome.size() > extensao.size() &&
         SameText(nome.substr(nome.size() - extensao.size() - 1), "." + extensao)))
      ++total;
  }
  return total;
}

}  // namespace nfe

#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_descriptor.h"
#include "platform/text.h"

namespace nfe {

namespace fs = std::filesystem;

namespace {


std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ComBarraFinal(std::string_view path) {
  std::string p = Trim(path);
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p.push_back('/');
  return p;
}

std::string CaminhoDoPrograma() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string PastaDoPrograma() {
  const std::string exe = CaminhoDoPrograma();
  return exe.empty() ? "./" : ComBarraFinal(FolderOf(exe));
}

void CriarPastas(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec && !PastaExiste(folder)) {
    throw EVEVuException("Não foi possível criar a pasta: " + folder + " (" + ec.message() + ")");
  }
}

void GravarEmArquivo(const std::string& file, std::string_view bytes, bool append, bool lineBreak,
                     bool createFolder, unsigned mode) {
  if (file.empty()) throw EVEVuException("Nome de arquivo não informado");
  if (createFolder) CriarPastas(FolderOf(file));
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  FileDescriptor fd(::open(file.c_str(), flags, mode));
  // An older file of the same name keeps its bits on open: narrow them
  // before a byte of the new content goes in.
  if (fd.Get() < 0 || (mode != 0644 && ::fchmod(fd.Get(), mode) != 0)) {
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(errno) + ")");
  }
  std::string data(bytes);
  if (lineBreak) data += "\r\n";
  if (!WriteAll(fd.Get(), data) || ::close(fd.Release()) != 0) {
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(errno) + ")");
  }
}

void GravarArquivo(const std::string& file, std::string_view bytes) {
  GravarEmArquivo(file, bytes, false, false, false);
}

void AnexarAoLog(const std::string& file, std::string_view line) {
  try {
    GravarEmArquivo(file, line, true, true, true);
  } catch (...) {
    // A log that cannot be written must not stop the program.
  }
}

std::string LerArquivo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in || !ArquivoExiste(file)) throw EVEVuException("Arquivo: " + file + " não encontrado.");
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw EVEVuException("Erro ao ler o arquivo: " + file);
  return data.str();
}

bool ArquivoExiste(const std::string& file) {
  std::error_code ec;
  return !file.empty() && fs::is_regular_file(file, ec);
}

bool PastaExiste(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

std::vector<std::string> ListarArquivos(const std::string& mask) {
  std::vector<std::string> files;
  const size_t slash = mask.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : mask.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  if (pattern.empty()) return files;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
    const std::string path =
        slash == std::string::npos ? std::string(entry->d_name) : folder + entry->d_name;
    if (ArquivoExiste(path)) files.push_back(path);
  }
  return files;
}

bool ExistemArquivos(const std::string& mask) {
  return ArquivoExiste(mask) || !ListarArquivos(mask).empty();
}

void GravarArquivoAtomico(const std::string& file, std::string_view bytes, unsigned mode) {
  if (file.empty()) throw EVEVuException("Nome de arquivo não informado");
  const std::string folder = FolderOf(file);
  CriarPastas(folder);
  std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.tmp_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor fd(::mkstemp(name.data()));
  if (fd.Get() < 0) {
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(errno) + ")");
  }
  const std::string tmp(name.data());
  const bool ok = ::fchmod(fd.Get(), static_cast<mode_t>(mode)) == 0 && WriteAll(fd.Get(), bytes) &&
                  ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0 &&
                  ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(err) + ")");
  }
}

}  // namespace nfe

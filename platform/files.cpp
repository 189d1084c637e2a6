/*
 * File and folder helpers built on POSIX calls and std::filesystem. Whole-file writes go through
 * GravarSubstituindo, which writes a temporary file in the target's folder and renames it over the
 * target; appends open the file with O_APPEND instead. Failures become EVEVuException carrying the
 * path and the system's message. AnexarAoLog is the exception: it drops every error. The existence
 * and listing checks answer false or empty instead of throwing. Paths are split at the last "/"
 * only.
 */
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


// Returns the text before the last "/", or empty text for a bare file name.
std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

// write() may write fewer bytes than asked, so the loop resumes at done. A signal interruption
// (EINTR) retries; any other error returns false with errno set.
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

// Replaces the file through a temporary one in its folder and a rename.
void GravarSubstituindo(const std::string& file, std::string_view bytes, unsigned mode) {
  const std::string folder = FolderOf(file);
  // The temporary file lives in the target's own folder, so rename() stays within one file system
  // and replaces the target in a single step.
  std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.tmp_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp fills in the six X's and creates the file with owner-only permissions. FileDescriptor
  // closes it on every early exit.
  FileDescriptor fd(::mkstemp(name.data()));
  if (fd.Get() < 0) {
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(errno) + ")");
  }
  const std::string tmp(name.data());
  // The process's creation mask narrows the bits, as it would for open().
  const mode_t bits = static_cast<mode_t>(mode & ~MascaraDeCriacao() & 07777);
  // Each step runs only if the one before it succeeded. fchmod comes before writing because the
  // mkstemp file starts as owner-only. fsync comes before rename so the new content is on disk
  // before it takes the name. close(Release()) takes the descriptor away from the destructor, so
  // it is not closed a second time.
  const bool ok = ::fchmod(fd.Get(), bits) == 0 && WriteAll(fd.Get(), bytes) &&
                  ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0 &&
                  ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    // errno is copied before unlink, which may change it.
    const int err = errno;
    ::unlink(tmp.c_str());
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(err) + ")");
  }
}

}  // namespace

// Both "/" and "\\" count as a final separator, so a Windows-style path gets no extra "/".
std::string ComBarraFinal(std::string_view path) {
  std::string p = Trim(path);
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p.push_back('/');
  return p;
}

// Reads the /proc/self/exe link, so this works only where /proc is mounted; it gives empty text on
// any error.
std::string CaminhoDoPrograma() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string PastaDoPrograma() {
  const std::string exe = CaminhoDoPrograma();
  // Falls back to "./" when the program's own path cannot be read.
  return exe.empty() ? "./" : ComBarraFinal(FolderOf(exe));
}

void CriarPastas(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An error is ignored when the folder exists anyway; only a folder that is still missing counts
  // as a failure.
  if (ec && !PastaExiste(folder)) {
    throw EVEVuException("Não foi possível criar a pasta: " + folder + " (" + ec.message() + ")");
  }
}

void GravarEmArquivo(const std::string& file, std::string_view bytes, bool append, bool lineBreak,
                     bool createFolder, unsigned mode) {
  if (file.empty()) throw EVEVuException("Nome de arquivo não informado");
  if (createFolder) CriarPastas(FolderOf(file));
  // The bytes are copied so that CR LF can be added and the whole line written in one call.
  std::string data(bytes);
  if (lineBreak) data += "\r\n";
  // A whole file is replaced at once: a full disk or a crash never leaves
  // half of it under its name.
  if (!append) return GravarSubstituindo(file, data, mode);
  // With O_APPEND every write lands at the current end of the file. mode applies only when the
  // file is created, narrowed by the creation mask.
  FileDescriptor fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, static_cast<mode_t>(mode)));
  if (fd.Get() < 0 || !WriteAll(fd.Get(), data) || ::close(fd.Release()) != 0) {
    throw EVEVuException("Erro ao gravar o arquivo: " + file + " (" + std::strerror(errno) + ")");
  }
}

void GravarArquivo(const std::string& file, std::string_view bytes) {
  GravarEmArquivo(file, bytes, false, false, false);
}

// Writes with append, line break and folder creation all on, and drops every exception.
void AnexarAoLog(const std::string& file, std::string_view line) {
  try {
    GravarEmArquivo(file, line, true, true, true);
  } catch (...) {
    // A log that cannot be written must not stop the program.
  }
}

std::string LerArquivo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Opening a folder as a stream can succeed, so ArquivoExiste also requires a regular file. A
  // folder is thus reported as not found.
  if (!in || !ArquivoExiste(file)) throw EVEVuException("Arquivo: " + file + " não encontrado.");
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw EVEVuException("Erro ao ler o arquivo: " + file);
  return data.str();
}

// The error_code form makes a missing or unreadable path give false instead of throwing.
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
    // fnmatch with no flags matches case-sensitively, and "*" also matches "." and "..".
    if (::fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
    const std::string path =
        slash == std::string::npos ? std::string(entry->d_name) : folder + entry->d_name;
    // Only regular files are kept, so "." and ".." and subfolders that match the pattern are left
    // out.
    if (ArquivoExiste(path)) files.push_back(path);
  }
  return files;
}

// The mask is first tried as a plain file name, then as a pattern.
bool ExistemArquivos(const std::string& mask) {
  return ArquivoExiste(mask) || !ListarArquivos(mask).empty();
}

// Reads the "Umask:" line of /proc/self/status as an octal number.
unsigned MascaraDeCriacao() {
  // Read, never set: setting the mask to read it would open a moment in
  // which another thread creates files without it.
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha))
    if (linha.rfind("Umask:", 0) == 0)
      return static_cast<unsigned>(std::stoul(linha.substr(6), nullptr, 8));
  // 022 is assumed when no "Umask:" line is found.
  return 022;
}

// Unlike GravarEmArquivo, this always creates missing folders before replacing the file.
void GravarArquivoAtomico(const std::string& file, std::string_view bytes, unsigned mode) {
  if (file.empty()) throw EVEVuException("Nome de arquivo não informado");
  CriarPastas(FolderOf(file));
  GravarSubstituindo(file, bytes, mode);
}

}  // namespace nfe

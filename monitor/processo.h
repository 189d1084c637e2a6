#pragma once
// The program's process: one running copy per user, and the other copies it
// ends when it closes.
#include <memory>
#include <string>

#include "platform/file_descriptor.h"

namespace nfe {

// The name every copy of the program locks.
inline constexpr char NomeInstanciaUnica[] = "{AD12094Q-7301-4068-8CAF-565A1FA3ADDE}";

// The user's runtime folder ($XDG_RUNTIME_DIR); without it, a folder of the
// user's own below the temporary folder, readable by nobody else.
std::string PastaExecucaoUsuario();

// Holds the lock file "<name>.lock" of the user's runtime folder while it
// lives. The lock goes with the process, however it ends.
class TInstanciaUnica {
 public:
  explicit TInstanciaUnica(const std::string& nome = NomeInstanciaUnica);
  // False when another copy holds the lock or the lock file cannot be made.
  bool Adquirida() const { return arquivo_ && arquivo_->Get() >= 0; }
  // Why the lock could not be had, when not for another copy holding it;
  // '' otherwise.
  const std::string& Erro() const { return erro_; }

 private:
  std::unique_ptr<FileDescriptor> arquivo_;
  std::string erro_;
};

// Asks (SIGTERM) every other process of this user whose executable is the
// same file as this program's, and whose file name is ExeFileName (any letter
// case), to end. Processes of other users, and programs that only share the
// name, are left alone. The result is the number of processes asked.
int KillTask(const std::string& ExeFileName);

// The entries other than folders in path whose name ends with "." + ext
// ("*" or empty: every such entry).
int CountFilesInFolder(const std::string& path, const std::string& ext);

}  // namespace nfe

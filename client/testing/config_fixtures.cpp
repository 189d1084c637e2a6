/*
 * Creates a temporary folder and, for the object's lifetime, points XDG_CONFIG_HOME at its config
 * subfolder. On destruction it restores the previous value, or unsets the variable if there was
 * none, and then deletes the folder with everything in it.
 */
#include "client/testing/config_fixtures.h"

#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"

namespace nfe::teste {

TPastaConfiguracao::TPastaConfiguracao() {
  std::string modelo = (std::filesystem::temp_directory_path() / "nfe_conf_XXXXXX").string();
  if (!mkdtemp(modelo.data())) throw EVEVuException("mkdtemp failed");
  caminho_ = modelo + "/";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
    tinhaXdg_ = true;
    xdgAnterior_ = xdg;
  }
  setenv("XDG_CONFIG_HOME", (caminho_ + "config").c_str(), 1);
}

TPastaConfiguracao::~TPastaConfiguracao() {
  if (tinhaXdg_)
    setenv("XDG_CONFIG_HOME", xdgAnterior_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  std::filesystem::remove_all(caminho_, ec);
}

}  // namespace nfe::teste

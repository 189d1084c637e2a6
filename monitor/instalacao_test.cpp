// "cmake --install" puts the program where a shop's desktop finds it: its own
// folder with the schemas and the trusted roots it reads, a command, the
// desktop entry and the icon.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/testing/test_database.h"
#include "platform/files.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;

// Stdout is thrown away and stderr still shows; the result is std::system's raw status, which is 0
// only when the command exits with 0, so callers compare it with 0.
int Executar(const std::string& comando) { return std::system((comando + " >/dev/null").c_str()); }

TEST(InstalacaoTest, InstallsTheProgramItsEntryAndItsIcon) {
  teste::TPastaTemporaria pasta;
  const std::string prefixo = pasta.Caminho() + "prefixo";
  // Installs only the monitor component of the already built tree into a fresh temporary prefix,
  // with the cmake and build folder the build hands in as NFE_CMAKE and NFE_BUILD_DIR.
  ASSERT_EQ(Executar(std::string("\"") + NFE_CMAKE + "\" --install \"" + NFE_BUILD_DIR +
                     "\" --component monitor --prefix \"" + prefixo + "\""),
            0);

  const std::string programa = prefixo + "/lib/quelvane/Quelvane";
  EXPECT_EQ(fs::status(programa).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // canonical resolves links on both sides, so this holds whether the command is a link to the
  // program or the same file.
  EXPECT_EQ(fs::canonical(prefixo + "/bin/quelvane"), fs::canonical(programa));
  // What the program reads beside itself.
  EXPECT_TRUE(ArquivoExiste(prefixo + "/lib/quelvane/NFCe/Schemas/400/nfe_v4.00.xsd"));
  bool raizConfiavel = false;
  // exists follows links, so a dangling entry named with ".0" does not count as a root.
  for (const auto& item : fs::directory_iterator(prefixo + "/lib/quelvane/trust"))
    raizConfiavel |= item.path().extension() == ".0" && fs::exists(item.path());
  EXPECT_TRUE(raizConfiavel);

  const std::string entrada = prefixo + "/share/applications/quelvane.desktop";
  const std::string texto = LerArquivo(entrada);
  // The entry must run the installed program by its quoted absolute path.
  EXPECT_NE(texto.find("\nExec=\"" + programa + "\"\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("\nIcon=quelvane\n"), std::string::npos);
  // The validator runs only where the system has it.
  if (Executar("command -v desktop-file-validate") == 0) {
    EXPECT_EQ(Executar("desktop-file-validate \"" + entrada + "\""), 0);
  }

  // Each raster icon must have exactly its folder's size.
  for (int tamanho : {16, 48, 256}) {
    const std::string lado = std::to_string(tamanho);
    const QImage icone(QString::fromStdString(prefixo + "/share/icons/hicolor/" + lado + "x" +
                                              lado + "/apps/quelvane.png"));
    EXPECT_EQ(icone.size(), QSize(tamanho, tamanho));
  }
  EXPECT_TRUE(ArquivoExiste(prefixo + "/share/icons/hicolor/scalable/apps/quelvane.svg"));
}

}  // namespace
}  // namespace nfe

/*
 * Tests the file helpers in a per-process folder under the system temp directory, which is removed
 * before and after each test. It covers writing, appending, the mode and the creation mask,
 * whole-or-nothing replacement under a forced write failure, listing by mask, the log writer, and
 * atomic writes.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/exceptions.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel runs of the test program apart.
    folder_ = fs::temp_directory_path() / ("nfe_files_test_" + std::to_string(::getpid()));
    // Removing the folder first clears leftovers from an earlier run that stopped before TearDown.
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(FilesTest, ComBarraFinal) {
  EXPECT_EQ(ComBarraFinal(" /tmp/a "), "/tmp/a/");
  EXPECT_EQ(ComBarraFinal("/tmp/a/"), "/tmp/a/");
  EXPECT_EQ(ComBarraFinal(""), "");
  EXPECT_EQ(PastaDoPrograma().back(), '/');
  EXPECT_TRUE(ArquivoExiste(CaminhoDoPrograma()));
}

TEST_F(FilesTest, WritesAppendsAndCreatesFolders) {
  const std::string file = Path("a/b/nota.xml");
  GravarEmArquivo(file, "<a/>");
  EXPECT_EQ(LerArquivo(file), "<a/>");
  GravarEmArquivo(file, "x", true, true);
  EXPECT_EQ(LerArquivo(file), "<a/>x\r\n");
  GravarEmArquivo(file, std::string("\0\xFF", 2));
  EXPECT_EQ(LerArquivo(file), std::string("\0\xFF", 2));
  // With createFolder off, the missing folder "c" makes the write fail.
  EXPECT_THROW(GravarEmArquivo(Path("c/d.txt"), "x", false, false, false), EVEVuException);
  EXPECT_THROW(GravarEmArquivo("", "x"), EVEVuException);
  EXPECT_THROW(LerArquivo(Path("missing")), EVEVuException);
  // A folder is not a file, so reading it throws just as a missing file does.
  EXPECT_THROW(LerArquivo(folder_.string()), EVEVuException);
  EXPECT_TRUE(PastaExiste(Path("a/b")));
  EXPECT_FALSE(ArquivoExiste(Path("a/b")));
}

TEST_F(FilesTest, AnOwnerOnlyModeAlsoNarrowsAnOlderFile) {
  const std::string file = Path("segredo.xml");
  GravarEmArquivo(file, "antigo");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // The old file has 0644. Replacing it with mode 0600 must give 0600, because the content arrives
  // in a new temporary file, not in the old one.
  GravarEmArquivo(file, "novo", false, false, true, 0600);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(LerArquivo(file), "novo");
}

TEST_F(FilesTest, AFileIsReplacedWholeOrNotAtAllWithTheCreationMask) {
  const std::string file = Path("nfe/nota.xml");
  GravarEmArquivo(file, "<antigo/>");
  // The disk fills in the middle of the new content (the file size limit
  // stands in for it): the old file stays whole and no piece is left behind.
  struct sigaction ignorar {
  }, anterior{};
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal ignored,
  // the write fails with an error instead.
  ignorar.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignorar, &anterior), 0);
  rlimit limite{}, original{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
  limite = original;
  // A 4-byte limit lets the write start but stops it partway through the new content.
  limite.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  const std::string erro = [&] {
    try {
      GravarEmArquivo(file, "<novo>bem maior que o limite</novo>");
    } catch (const EVEVuException& e) {
      return std::string(e.what());
    }
    return std::string("(nada)");
  }();
  ::setrlimit(RLIMIT_FSIZE, &original);
  ::sigaction(SIGXFSZ, &anterior, nullptr);
  // The message must start with the fixed prefix followed by the path.
  EXPECT_EQ(erro.rfind("Erro ao gravar o arquivo: " + file, 0), 0u) << erro;
  EXPECT_EQ(LerArquivo(file), "<antigo/>");
  // Only the old file remains; the temporary file was removed after the failed write.
  EXPECT_EQ(ListarArquivos(Path("nfe/*")), std::vector<std::string>{file});

  // Invoice files carry the consumer's data: the process's mask decides who
  // else may read them, for a new file and a replaced one alike.
  const mode_t mascara = ::umask(027);
  // MascaraDeCriacao must see the mask just set, read without changing it.
  EXPECT_EQ(MascaraDeCriacao(), 027u);
  GravarEmArquivo(file, "<novo/>");
  GravarArquivoAtomico(Path("nfe/outra.xml"), "<outra/>");
  ::umask(mascara);
  for (const std::string& f : {file, Path("nfe/outra.xml")}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // 0644 under the mask 027 gives 0640, for the new file and the replaced one alike.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << f;
  }
}

TEST_F(FilesTest, ListsFilesByMask) {
  GravarEmArquivo(Path("out/a.xml"), "1");
  GravarEmArquivo(Path("out/b.XML"), "2");
  GravarEmArquivo(Path("out/c.txt"), "3");
  // d.xml is a folder, so its name matches "*.xml" but it is left out of the list.
  CriarPastas(Path("out/d.xml"));  // a folder is no file
  // Matching is case-sensitive, so b.XML does not match "*.xml".
  std::vector<std::string> files = ListarArquivos(Path("out/*.xml"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], Path("out/a.xml"));
  // "*" gives a.xml, b.XML and c.txt, but not the folder d.xml.
  EXPECT_EQ(ListarArquivos(Path("out/*")).size(), 3u);
  EXPECT_TRUE(ListarArquivos(Path("missing/*.xml")).empty());
  // A mask ending in "/" has an empty pattern and lists nothing.
  EXPECT_TRUE(ListarArquivos(Path("out/")).empty());
  EXPECT_TRUE(ExistemArquivos(Path("out/c.txt")));
  EXPECT_TRUE(ExistemArquivos(Path("out/?.txt")));
  EXPECT_FALSE(ExistemArquivos(Path("out/*.tmp")));
  GravarArquivo(Path("out/c.txt"), "novo");
  EXPECT_EQ(LerArquivo(Path("out/c.txt")), "novo");
  // GravarArquivo does not create folders, so a missing folder makes it throw.
  EXPECT_THROW(GravarArquivo(Path("nova/x.txt"), "x"), EVEVuException);  // no folder made
}

TEST_F(FilesTest, LogAppendsLinesAndNeverThrows) {
  const std::string log = Path("log/monitor.log");
  AnexarAoLog(log, "um");
  AnexarAoLog(log, "dois");
  EXPECT_EQ(LerArquivo(log), "um\r\ndois\r\n");
  // This path passes through a file as if it were a folder, so the write fails and the failure is
  // dropped.
  EXPECT_NO_THROW(AnexarAoLog(Path("log/monitor.log/impossible"), "x"));
  EXPECT_NO_THROW(AnexarAoLog("", "x"));
}

TEST_F(FilesTest, AtomicWriteReplacesWithTheGivenMode) {
  const std::string file = Path("cfg/settings.ini");
  GravarArquivoAtomico(file, "old");
  GravarArquivoAtomico(file, "new", 0600);
  EXPECT_EQ(LerArquivo(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  size_t entries = 0;
  // Counting the folder's entries checks that the temporary file was renamed away.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Path("cfg"))) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
  // A folder part of the target is a regular file, so creating the folders fails and the call
  // throws.
  EXPECT_THROW(GravarArquivoAtomico(Path("cfg/settings.ini/x"), "x"), EVEVuException);
}

}  // namespace
}  // namespace nfe

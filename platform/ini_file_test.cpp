/*
 * Checks TMemIniFile and CarregarIni through gtest, using text held in memory and temporary files
 * named after the process id. It covers the rules for loading lines, typed reads and writes, and
 * round trips through GetText. It also checks the indexes after deletions, erased sections and
 * growth, files in Windows-1252, and how CarregarIni tells INI text from a file name.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format_settings.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;

TEST(MemIniFileTest, LoadsWithTheLineRules) {
  TMemIniFile ini;
  ini.SetText(
      "orphan=1\r\n"
      "  [ Geral ]  \r\n"
      "; comment\r\n"
      "\r\n"
      "  Chave  =  valor com = sinal  \n"
      "vazio=\n"
      "semigual\n"
      "[Outra]\r"
      "x=1\r\n"
      "[geral]\n"
      "depois=2\n");
  // "[geral]" merges into "Geral", which keeps the first spelling; "orphan=1" comes before any
  // header and is dropped.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Geral", "Outra"}));
  EXPECT_EQ(ini.ReadString("GERAL", "chave"), "valor com = sinal");
  EXPECT_TRUE(ini.ValueExists("geral", "VAZIO"));
  // A key that is present with an empty value differs from an absent key.
  EXPECT_EQ(ini.ReadString("geral", "vazio", "def"), "");  // present, even empty
  EXPECT_EQ(ini.ReadString("geral", "falta", "def"), "def");
  EXPECT_EQ(ini.ReadString("nenhuma", "x", "def"), "def");
  // "semigual" has no "=", so it is a kept line but not a key.
  EXPECT_FALSE(ini.ValueExists("geral", "semigual"));
  EXPECT_EQ(ini.ReadSection("Geral"), (std::vector<std::string>{"Chave", "vazio", "depois"}));
  EXPECT_EQ(ini.ReadString("Geral", "depois"), "2");  // a repeated section merges
  EXPECT_FALSE(ini.SectionExists(""));
}

TEST(MemIniFileTest, TypedReadsAndWrites) {
  TMemIniFile ini;
  ini.SetText(
      "[s]\nhex=0x1F\nhex2=$ff\nbad=12a\nshort=0x\nneg=-5\n"
      "t=1\nf=0\nb=sim\nr1=1,5\nr2=1.234,5\n");
  // "0x1F" reads as 31 and "$ff" as 255.
  EXPECT_EQ(ini.ReadInteger("s", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("s", "hex2", 0), 255);
  EXPECT_EQ(ini.ReadInteger("s", "bad", 9), 9);
  // "0x" is shorter than three characters, so it is not read as hex, and it fails as a decimal
  // number.
  EXPECT_EQ(ini.ReadInteger("s", "short", 9), 9);
  EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -5);
  EXPECT_EQ(ini.ReadInteger("s", "missing", 3), 3);
  EXPECT_TRUE(ini.ReadBool("s", "t", false));
  EXPECT_FALSE(ini.ReadBool("s", "f", true));
  // Any non-zero number is true, -5 included.
  EXPECT_TRUE(ini.ReadBool("s", "neg", false));
  // "sim" is not a number, so each call returns its own default.
  EXPECT_TRUE(ini.ReadBool("s", "b", true));
  EXPECT_FALSE(ini.ReadBool("s", "b", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "r1", 0), 1.5);
  // "." separates thousands and "," marks the decimals here.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "r2", 0), 1234.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "bad", -1), -1);

  ini.WriteBool("s", "T", false);
  ini.WriteInteger("S", "novo", 42);
  ini.WriteFloat("s", "r1", 2.25);
  EXPECT_EQ(ini.ReadString("s", "t"), "0");
  EXPECT_EQ(ini.ReadString("s", "r1"), "2,25");  // regional decimal separator
  const std::vector<std::string> values = ini.ReadSectionValues("s");
  // Index 5 is the sixth line (hex, hex2, bad, short, neg, t), still at its original place.
  EXPECT_EQ(values[5], "t=0");  // replaced in place, first spelling kept
  EXPECT_EQ(values.back(), "novo=42");
}

TEST(MemIniFileTest, RoundTripKeepsOrderAndCaseInsensitiveNames) {
  TMemIniFile ini;
  ini.WriteString("Identificacao", "tpemis", "1");
  ini.WriteString("Emitente", "CNPJCPF", "123");
  ini.WriteString("identificacao", "tpEmis", "9");
  ini.WriteString("IDENTIFICACAO", "natOp", "VENDA");
  ini.WriteString("Produto001", "xProd", "Café ç");
  // The key keeps its first spelling "tpemis" but takes the new value 9.
  EXPECT_EQ(ini.GetText(),
            "[Identificacao]\r\ntpemis=9\r\nnatOp=VENDA\r\n\r\n"
            "[Emitente]\r\nCNPJCPF=123\r\n\r\n"
            "[Produto001]\r\nxProd=Café ç\r\n\r\n");
  TMemIniFile back;
  back.SetText(ini.GetText());
  EXPECT_EQ(back.GetText(), ini.GetText());
  EXPECT_EQ(back.ReadString("produto001", "XPROD"), "Café ç");

  back.DeleteKey("identificacao", "TPEMIS");
  back.EraseSection("emitente");
  EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"Identificacao", "Produto001"}));
  EXPECT_EQ(back.ReadSection("Identificacao"), std::vector<std::string>{"natOp"});
  back.Clear();
  EXPECT_EQ(back.GetText(), "");
}

TEST(MemIniFileTest, LookupsFollowErasedSectionsAndRepeatedKeys) {
  TMemIniFile ini;
  ini.SetText("[A]\nk=1\nK=2\n[B]\nx=b\n[C]\nx=c\n");
  // "K" repeats "k" without regard to case, so the first line answers.
  EXPECT_EQ(ini.ReadString("a", "k"), "1");  // the first line of a repeated key answers
  ini.DeleteKey("A", "k");
  EXPECT_EQ(ini.ReadString("a", "k"), "2");  // then the next one
  ini.WriteString("a", "k", "3");
  // Only "K=2" remained, so the rewrite keeps that spelling.
  EXPECT_EQ(ini.ReadSectionValues("A"), std::vector<std::string>{"K=3"});

  ini.EraseSection("b");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadString("c", "x"), "c");  // sections after the erased one still found
  ini.WriteString("B", "y", "novo");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(ini.ReadString("b", "Y"), "novo");
  EXPECT_EQ(ini.ReadString("C", "X"), "c");
  // A section large enough to outgrow its index several times over.
  std::string texto = "[Grande]\n";
  for (int i = 0; i < 300; ++i) texto += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  texto += "K7=repetida\n";
  // 300 distinct keys grow the table 16, 32 and so on up to 1024, since the 257th key gives
  // (256+1)*2 = 514 > 512.
  ini.SetText(texto);
  for (int i = 0; i < 300; i += 37)
    EXPECT_EQ(ini.ReadInteger("grande", "K" + std::to_string(i), -1), i);
  EXPECT_EQ(ini.ReadString("grande", "k7"), "7");
  ini.DeleteKey("grande", "k7");
  // Reindexing after the delete exposes the repeated "K7" line.
  EXPECT_EQ(ini.ReadString("grande", "k7"), "repetida");
  EXPECT_FALSE(ini.ValueExists("grande", "k300"));
}

TEST(MemIniFileTest, FileRoundTripAndWindows1252Files) {
  const fs::path folder =
      fs::temp_directory_path() / ("nfe_ini_test_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::string file = (folder / "Quelvane_NFCE.ini").string();
  {
    TMemIniFile ini(file);  // missing file: empty document
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("Geral", "Razão", "Ação");
    ini.UpdateFile();
  }
  TMemIniFile reread(file);
  EXPECT_EQ(reread.ReadString("geral", "razão"), "Ação");

  GravarEmArquivo(file, "[Geral]\r\nNome=Jo\xE3o\r\n");  // written by an older installation
  EXPECT_EQ(TMemIniFile(file).ReadString("Geral", "Nome"), "João");
  // Saving a document without a file name throws.
  EXPECT_THROW(TMemIniFile().UpdateFile(), EVEVuException);
  fs::remove_all(folder);
}

TEST(CarregarIniTest, TellsTextFromFileName) {
  TMemIniFile ini;
  // "\xE9" and "\x41" are decoded, while "\xZZ" and the cut-off "\x4" stay as written.
  CarregarIni(ini, "[Emitente]\nxNome=Caf\\xE9 \\x41\\xZZ\\x4\nCNPJ=1");
  EXPECT_EQ(ini.ReadString("emitente", "xNome"), "Café A\\xZZ\\x4");
  EXPECT_EQ(ini.ReadString("emitente", "CNPJ"), "1");

  const fs::path file =
      fs::temp_directory_path() / ("nfe_carregar_" + std::to_string(::getpid()) + ".ini");
  GravarEmArquivo(file.string(), "[A]\r\nk=v\r\n");
  CarregarIni(ini, file.string());
  EXPECT_EQ(ini.ReadString("a", "K"), "v");
  fs::remove(file);

  try {
    // Without "[" this is taken as a file name, and the file is missing.
    CarregarIni(ini, "/nao/existe.ini");
    FAIL();
  } catch (const EVEVuException& e) {
    EXPECT_STREQ(e.what(), "Arquivo: /nao/existe.ini não encontrado.");
  }
  // The first text holds both "<" and ">", and the second is at least 255 characters long.
  for (const std::string& bad : {std::string("<a>x</a>"), std::string(300, 'a')}) {
    try {
      CarregarIni(ini, bad);
      FAIL();
    } catch (const EVEVuException& e) {
      EXPECT_STREQ(e.what(), "String INI informada não é válida.");
    }
  }
}

}  // namespace
}  // namespace nfe

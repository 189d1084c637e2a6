/*
 * Looks up municipalities in a semicolon-separated cache file held by one process-wide ZOZIrORUV,
 * and builds the CSRT hash. Every search first calls CarregarLista, which parses the file into
 * FLista and a parallel list of normalized names, but only when CacheArquivo names a file other
 * than the one last loaded. The free functions reach the table through TabelaDeMunicipios and read
 * their result from Cidades.
 */
#include "model/municipalities.h"

#include <filesystem>
#include <memory>
#include <string>

#include "model/fiscal_text.h"
#include "platform/code_page.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Upper case without accents, blanks trimmed: the form names are compared in.
std::string NomeNormalizado(std::string_view nome) {
  return UpperCase(Trim(TextoSemAcentos(nome)));
}

}  // namespace

void ZOZIrORUV::CarregarLista() {
  // The empty check keeps a blank CacheArquivo from counting as already loaded.
  if (!FArquivoCarregado.empty() && FArquivoCarregado == CacheArquivo) return;
  if (!ArquivoExiste(CacheArquivo))
    throw EVEVuException("Arquivo de municípios não encontrado: " + CacheArquivo);

  // Rows are built in locals and moved in only after every line has passed. A malformed file
  // therefore raises and leaves the previous list and FArquivoCarregado unchanged, so the next
  // search tries the file again.
  std::vector<ZOZIrORUVCidade> lista;
  std::vector<std::string> nomes;
  const std::vector<std::string> linhas = SplitLines(LerArquivo(CacheArquivo));
  for (size_t n = 0; n < linhas.size(); ++n) {
    const std::string linha = Trim(linhas[n]);
    if (linha.empty() || linha.front() == '#') continue;
    const std::vector<std::string> campos = Split(linha, ';');
    int64_t codigo = 0;
    // n + 1 counts blank and comment lines too, so the message names the line as it stands in the
    // file.
    if (campos.size() != 3 || !TryStrToInt(campos[0], codigo) || codigo <= 0 ||
        Trim(campos[1]).empty())
      throw EVEVuException("Linha " + std::to_string(n + 1) +
                           " inválida no arquivo de municípios " + CacheArquivo);
    ZOZIrORUVCidade cidade;
    cidade.CodMunicipio = static_cast<int>(codigo);
    cidade.Municipio = Trim(campos[1]);
    cidade.UF = UpperCase(Trim(campos[2]));
    nomes.push_back(NomeNormalizado(cidade.Municipio));
    lista.push_back(std::move(cidade));
  }
  FLista = std::move(lista);
  FNomesNormalizados = std::move(nomes);
  FArquivoCarregado = CacheArquivo;
}

int ZOZIrORUV::BuscarPorCodigo(int ACodMun) {
  Cidades.clear();
  CarregarLista();
  for (const ZOZIrORUVCidade& cidade : FLista) {
    // Stops at the first match, so when a code is listed twice the earlier line wins.
    if (cidade.CodMunicipio == ACodMun) {
      Cidades.push_back(cidade);
      break;
    }
  }
  return static_cast<int>(Cidades.size());
}

int ZOZIrORUV::BuscarPorNome(std::string_view ACidade, std::string_view AUF, bool Exata) {
  Cidades.clear();
  CarregarLista();
  const std::string procurado = NomeNormalizado(ACidade);
  // This check comes after CarregarLista, so a blank name with a missing file still raises.
  if (procurado.empty()) return 0;
  const std::string uf = UpperCase(Trim(AUF));
  std::vector<ZOZIrORUVCidade> parciais;
  for (size_t i = 0; i < FLista.size(); ++i) {
    if (!uf.empty() && FLista[i].UF != uf) continue;
    // Whole-name matches go straight into Cidades and containing ones wait in parciais. For
    // example, "sao paulo" (normalized "SAO PAULO") lists the row named São Paulo before any row
    // whose name only contains it.
    if (FNomesNormalizados[i] == procurado)
      Cidades.push_back(FLista[i]);
    else if (!Exata && FNomesNormalizados[i].find(procurado) != std::string::npos)
      parciais.push_back(FLista[i]);
  }
  Cidades.insert(Cidades.end(), parciais.begin(), parciais.end());
  return static_cast<int>(Cidades.size());
}

ZOZIrORUV& TabelaDeMunicipios(const std::string& Pasta) {
  // Created on first use; lives until the program ends.
  static std::unique_ptr<ZOZIrORUV> tabela;
  if (!tabela) tabela = std::make_unique<ZOZIrORUV>();
  // The first call finds CacheArquivo empty and takes the default name. Later calls keep the file
  // name CacheArquivo then holds and change only its folder.
  std::string nomeArquivo = std::filesystem::path(tabela->CacheArquivo).filename().string();
  if (nomeArquivo.empty()) nomeArquivo = "VEVuIBGE.txt";
  const std::string pasta = ComBarraFinal(Pasta.empty() ? PastaDoPrograma() : Pasta);
  tabela->CacheArquivo = pasta + nomeArquivo;
  return *tabela;
}

std::string NomeMunicipioPorCodigo(int Codigo, std::string& UF, const std::string& Pasta,
                                   bool LevantarErro) {
  std::string resultado;
  UF.clear();
  // The code's first two digits are its state part: 3550308 gives "35", and -3550308 gives "-3".
  if (!CodigoUFValido(static_cast<int>(StrToIntDef(Copy(std::to_string(Codigo), 1, 2), 0))))
    return resultado;
  ZOZIrORUV& tabela = TabelaDeMunicipios(ValorOuPadrao(Pasta, PastaDoPrograma()));
  try {
    if (tabela.BuscarPorCodigo(Codigo) > 0) {
      UF = tabela.Cidades.front().UF;
      resultado = tabela.Cidades.front().Municipio;
    }
  } catch (const std::exception& e) {
    if (LevantarErro) throw RUROdUZiZarivadev(e.what());
  }
  return resultado;
}

int CodigoMunicipioPorNome(const std::string& Nome, const std::string& UF,
                           const std::string& Pasta) {
  ZOZIrORUV& tabela = TabelaDeMunicipios(ValorOuPadrao(Pasta, PastaDoPrograma()));
  if (tabela.BuscarPorNome(Nome, UF, false) > 0) return tabela.Cidades.front().CodMunicipio;
  return 0;
}

std::string MontarHashCSRT(const std::string& CSRT, const std::string& Chave) {
  // The text is converted to the system code page before hashing. SHA-1's 20 bytes always encode
  // to 28 Base64 characters.
  return CodificarBase64(ResumoSHA1(Utf8ParaAnsi(CSRT + Chave)));
}

}  // namespace nfe

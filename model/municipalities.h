#pragma once
// Municipality lookup through the process-wide city table, and the hash of
// the technical responsible's CSRT code.
//
// The city table reads the statistics institute's municipality list from a
// local cache file: UTF-8 text, one municipality per line as
//   code;name;UF        e.g. 3550308;São Paulo;SP
// Blank lines and lines starting with "#" are ignored. The list is read on
// the first search and again whenever CacheArquivo names another file.
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

class ZOZIrORUVCidade {
 public:
  int CodMunicipio = 0;
  std::string Municipio;
  std::string UF;
};

class ZOZIrORUV {
 public:
  std::string CacheArquivo;              // full path of the cache file
  std::vector<ZOZIrORUVCidade> Cidades;  // what the last search found

  // Number of municipalities found (0 or 1). A missing or malformed cache
  // file raises EVEVuException.
  int BuscarPorCodigo(int ACodMun);
  // Names compare without regard to case and accents; AUF (when not blank)
  // must match too. Exata asks for the whole name; otherwise a name holding
  // ACidade is found as well, whole-name matches first. A blank name finds
  // nothing.
  int BuscarPorNome(std::string_view ACidade, std::string_view AUF = "", bool Exata = false);

 private:
  void CarregarLista();

  std::string FArquivoCarregado;
  std::vector<ZOZIrORUVCidade> FLista;
  std::vector<std::string> FNomesNormalizados;  // parallel to FLista
};

// The process-wide city table with its cache file moved to Pasta (blank: the
// program's folder); the first call fixes the file name "VEVuIBGE.txt".
ZOZIrORUV& TabelaDeMunicipios(const std::string& Pasta);
// Name of the municipality (UF receives its state); empty when the code's
// state part is not a state or the code is not found. A lookup error is
// raised as RUROdUZiZarivadev when LevantarErro, else swallowed.
std::string NomeMunicipioPorCodigo(int Codigo, std::string& UF, const std::string& Pasta,
                                   bool LevantarErro);
// Seven-digit code of the municipality, 0 when not found; lookup errors pass.
int CodigoMunicipioPorNome(const std::string& Nome, const std::string& UF,
                           const std::string& Pasta);
// Base64 of the SHA-1 of CSRT followed by the access key, in the system code
// page: always 28 characters.
std::string MontarHashCSRT(const std::string& CSRT, const std::string& Chave);

}  // namespace nfe

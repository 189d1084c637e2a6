#pragma once
// TIndiceDeTags: where the tags of one text are, found in one pass, so that
// the reader's searches cost a lookup instead of a scan. The answers are the
// positions the plain text searches give: the first occurrence at or after
// a position of "<tag>", "<tag ", "<tag:", "</tag>" or "</tag:" (names
// matched exactly), or of "<TAG>" and "</TAG>" with letters of any case.
#include <cstdint>
#include <string_view>
#include <vector>

namespace nfe {

class TIndiceDeTags {
 public:
  static constexpr size_t npos = std::string_view::npos;
  static constexpr size_t kMaiorNome = 64;  // longer names are searched in the text

  // The text must outlive the index, which keeps a view of it.
  void Indexar(std::string_view texto);
  std::string_view Texto() const { return FTexto; }

  // "<" + nome + forma, forma '>', ' ' or ':'.
  size_t Abertura(std::string_view nome, char forma, size_t de) const;
  // "</" + nome + forma, forma '>' or ':'.
  size_t Fechamento(std::string_view nome, char forma, size_t de) const;
  // "<" + nome + ">" and "</" + nome + ">", ASCII letters of any case.
  size_t CampoAbertura(std::string_view nome, size_t de) const;
  size_t CampoFechamento(std::string_view nome, size_t de) const;

 private:
  // Positions of each key, in text order, in one flat array.
  class TTabela {
   public:
    void Limpar();
    void Anotar(uint64_t chave, uint32_t pos) { FBrutas.push_back({chave, pos}); }
    void Montar();
    // Positions at or after `de` with this key, in order.
    const uint32_t* Primeira(uint64_t chave, size_t de, const uint32_t*& fim) const;

   private:
    struct TBruta {
      uint64_t chave;
      uint32_t pos;
    };
    struct TFaixa {  // one key's positions: FPosicoes[ini, fim)
      uint64_t chave;
      uint32_t ini;
      uint32_t fim;
    };
    TFaixa& Faixa(uint64_t chave);  // open addressing; a new key gets an empty range
    const TFaixa* Achar(uint64_t chave) const;

    std::vector<TBruta> FBrutas;
    std::vector<TFaixa> FFaixas;  // power-of-two size, chave 0 marks a free slot
    std::vector<uint32_t> FPosicoes;
  };

  size_t Procurar(std::string_view nome, bool fecho, char forma, size_t de) const;
  size_t ProcurarCampo(std::string_view nome, bool fecho, size_t de) const;

  std::string_view FTexto;
  bool FIndexado = false;
  TTabela FExatas;    // the exact forms
  TTabela FSemCaixa;  // "<NAME>" and "</NAME>" in any case
};

}  // namespace nfe

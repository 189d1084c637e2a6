/*
 * Records, in one pass, the position of every '<' under a key made from the tag name that follows
 * it, so that tag searches become lookups. Indexar feeds each TTabela raw (key, position) pairs,
 * and Montar groups them into one position array with an open-addressed table of ranges. Searches
 * hash the wanted name the same way, take that key's positions from de on, and confirm each one
 * against the text, since different names can share a key.
 */
#include "formats/nfe_reader_index.h"

#include <algorithm>
#include <string>

namespace nfe {

namespace {

constexpr size_t npos = std::string_view::npos;

char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Mixes each byte into h, case-folded when semCaixa is set, and then the mark, so one name gives a
// different key for each form. Indexing and lookup must pass the same arguments for a match to be
// found.
uint64_t Chave(std::string_view nome, bool semCaixa, unsigned marca) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : nome) {
    h ^= static_cast<unsigned char>(semCaixa ? Maiuscula(c) : c);
    h *= 1099511628211ULL;
  }
  h ^= marca;
  h *= 1099511628211ULL;
  return h;
}

// The form goes in the low 8 bits and the closing flag in bit 8: Marca(true, '>') is 0x13E, while
// Marca(false, '>') is 0x3E.
unsigned Marca(bool fecho, char forma) {
  return static_cast<unsigned char>(forma) | (fecho ? 0x100u : 0u);
}

bool IgualSemCaixa(std::string_view texto, size_t pos, std::string_view padrao) {
  if (pos > texto.size() || texto.size() - pos < padrao.size()) return false;
  for (size_t i = 0; i < padrao.size(); ++i)
    if (Maiuscula(texto[pos + i]) != Maiuscula(padrao[i])) return false;
  return true;
}

}  // namespace

void TIndiceDeTags::TTabela::Limpar() {
  FBrutas.clear();
  FFaixas.clear();
  FPosicoes.clear();
}

TIndiceDeTags::TTabela::TFaixa& TIndiceDeTags::TTabela::Faixa(uint64_t chave) {
  // The size is a power of two, so masking wraps the probe; the loop ends because Montar keeps at
  // most a quarter of the slots in use.
  const size_t mascara = FFaixas.size() - 1;
  for (size_t i = (chave * 0x9E3779B97F4A7C15ULL) >> 40 & mascara;; i = (i + 1) & mascara) {
    TFaixa& f = FFaixas[i];
    if (f.chave == chave) return f;
    if (f.chave == 0) {
      f.chave = chave;
      return f;
    }
  }
}

const TIndiceDeTags::TTabela::TFaixa* TIndiceDeTags::TTabela::Achar(uint64_t chave) const {
  if (FFaixas.empty() || chave == 0) return nullptr;
  const size_t mascara = FFaixas.size() - 1;
  for (size_t i = (chave * 0x9E3779B97F4A7C15ULL) >> 40 & mascara;; i = (i + 1) & mascara) {
    const TFaixa& f = FFaixas[i];
    if (f.chave == chave) return &f;
    if (f.chave == 0) return nullptr;
  }
}

void TIndiceDeTags::TTabela::Montar() {
  // Count per key, then place every position in its key's range, keeping
  // the text order: no sort. The table grows with the distinct names, which
  // are few whatever the size of the text.
  FFaixas.assign(256, TFaixa{0, 0, 0});
  size_t distintas = 0;
  for (TBruta& b : FBrutas) {
    // Key 0 is remapped to 1, and Primeira remaps it the same way, so such a name is still found.
    if (b.chave == 0) b.chave = 1;  // 0 marks a free slot
    TFaixa& f = Faixa(b.chave);
    if (f.fim++ == 0) ++distintas;
    // Once more than a quarter of the slots are used, the table doubles and every range is
    // re-inserted with its count. With 256 slots, the 65th distinct key grows the table to 512.
    if (4 * distintas > FFaixas.size()) {  // short probes
      std::vector<TFaixa> antigas(2 * FFaixas.size(), TFaixa{0, 0, 0});
      antigas.swap(FFaixas);
      for (const TFaixa& a : antigas)
        if (a.chave != 0) Faixa(a.chave) = a;
    }
  }
  uint32_t inicio = 0;
  // Counts become ranges. A key with 3 positions, placed after 5 others, gets ini = fim = 5, and
  // fim then marks where its next position goes.
  for (TFaixa& f : FFaixas) {
    if (f.chave == 0) continue;
    const uint32_t quantidade = f.fim;
    f.ini = f.fim = inicio;
    inicio += quantidade;
  }
  FPosicoes.resize(FBrutas.size());
  // Walking the raw list in text order keeps each range ascending, which the binary search in
  // Primeira needs.
  for (const TBruta& b : FBrutas) FPosicoes[Faixa(b.chave).fim++] = b.pos;
  FBrutas.clear();
}

const uint32_t* TIndiceDeTags::TTabela::Primeira(uint64_t chave, size_t de,
                                                 const uint32_t*& fim) const {
  const TFaixa* f = Achar(chave == 0 ? 1 : chave);
  if (f == nullptr) {
    fim = nullptr;
    return nullptr;
  }
  const uint32_t* ini = FPosicoes.data() + f->ini;
  fim = FPosicoes.data() + f->fim;
  return std::lower_bound(ini, fim, de, [](uint32_t p, size_t d) { return p < d; });
}

void TIndiceDeTags::Indexar(std::string_view texto) {
  FTexto = texto;
  FExatas.Limpar();
  FSemCaixa.Limpar();
  // Positions are stored as uint32_t, so a longer text is left unindexed and each search scans it
  // instead.
  FIndexado = texto.size() < UINT32_MAX;
  if (!FIndexado) return;
  for (size_t i = texto.find('<'); i != npos; i = texto.find('<', i + 1)) {
    const auto pos = static_cast<uint32_t>(i);
    const bool fecho = i + 1 < texto.size() && texto[i + 1] == '/';
    const size_t inicio = std::min(i + (fecho ? 2 : 1), texto.size());
    // kMaiorNome + 1 leaves room for the character that ends a name of the longest length. Longer
    // names find no end here and are not recorded, just as searches for them scan the text.
    const std::string_view resto = texto.substr(inicio, kMaiorNome + 1);
    // Exact forms: the name runs to the first character that can end one.
    const size_t fim =
        resto.find_first_of(fecho ? std::string_view(">:") : std::string_view("> :"));
    // Every form of one name shares a key; the lookup tells them apart.
    if (fim != npos) FExatas.Anotar(Chave(resto.substr(0, fim), false, Marca(fecho, 0)), pos);
    // Field forms: up to the first '>', with no '<' inside.
    const size_t gt = fim != npos && resto[fim] == '>' ? fim : resto.find('>');
    // Skips "<>" and any candidate that holds a '<'; that later '<' gets its own entry on a
    // following turn of the loop.
    if (gt != npos && gt > 0 && resto.substr(0, gt).find('<') == npos)
      FSemCaixa.Anotar(Chave(resto.substr(0, gt), true, Marca(fecho, '>')), pos);
  }
  FExatas.Montar();
  FSemCaixa.Montar();
}

size_t TIndiceDeTags::Procurar(std::string_view nome, bool fecho, char forma, size_t de) const {
  std::string padrao(fecho ? "</" : "<");
  padrao.append(nome).push_back(forma);
  if (!FIndexado || nome.size() > kMaiorNome) return FTexto.find(padrao, de);
  const uint32_t* fim = nullptr;
  // The key ignores forma, so "<det>", "<det " and "<det:" share one range, and the text
  // comparison keeps only the form asked for.
  for (const uint32_t* p = FExatas.Primeira(Chave(nome, false, Marca(fecho, 0)), de, fim); p != fim;
       ++p) {
    // Other forms and names that share the key are told apart on the text.
    if (FTexto.compare(*p, padrao.size(), padrao) == 0) return *p;
  }
  return npos;
}

size_t TIndiceDeTags::ProcurarCampo(std::string_view nome, bool fecho, size_t de) const {
  std::string padrao(fecho ? "</" : "<");
  padrao.append(nome).push_back('>');
  if (!FIndexado || nome.size() > kMaiorNome) {
    for (size_t p = FTexto.find('<', de); p != npos; p = FTexto.find('<', p + 1))
      if (IgualSemCaixa(FTexto, p, padrao)) return p;
    return npos;
  }
  const uint32_t* fim = nullptr;
  for (const uint32_t* p = FSemCaixa.Primeira(Chave(nome, true, Marca(fecho, '>')), de, fim);
       p != fim; ++p) {
    if (IgualSemCaixa(FTexto, *p, padrao)) return *p;
  }
  return npos;
}

size_t TIndiceDeTags::Abertura(std::string_view nome, char forma, size_t de) const {
  return Procurar(nome, false, forma, de);
}

size_t TIndiceDeTags::Fechamento(std::string_view nome, char forma, size_t de) const {
  return Procurar(nome, true, forma, de);
}

size_t TIndiceDeTags::CampoAbertura(std::string_view nome, size_t de) const {
  return ProcurarCampo(nome, false, de);
}

size_t TIndiceDeTags::CampoFechamento(std::string_view nome, size_t de) const {
  return ProcurarCampo(nome, true, de);
}

}  // namespace nfe

#pragma once
// TNFeR: reads the XML text of one NF-e (a bare NFe or an nfeProc around it)
// from Leitor.Arquivo back into a TNFe. The reader fills the model without
// validating it: absent groups keep the model's values, absent fields read
// as empty, and only the few documented errors are raised. The frame,
// identification and parties are read in nfe_reader.cpp, the items in
// nfe_reader_items.cpp and the closing groups in nfe_reader_closing.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nfe_reader_index.h"
#include "model/conversions.h"
#include "model/leitor.h"
#include "model/nfe.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

class TNFeR {
 public:
  explicit TNFeR(TNFe& owner);

  // Reads Leitor.Arquivo, the document's text as stored (character entities
  // not yet decoded: each value is decoded once, after it is cut out), into
  // NFe. True when it gets to the end. Raises EVEVuException with
  // "Não encontrei o atributo: Id" or "Não encontrei o atributo: versao",
  // for an item number that is not an integer, for a malformed date or
  // time, and for an amount beyond what Currency holds; the model then
  // holds what was read before.
  bool LerXml();

  TLeitor Leitor;
  TNFe& NFe;

  // The five XML entities and numeric character references decoded in one
  // pass, so "&amp;lt;" gives "&lt;"; a CDATA section loses its markers and
  // keeps its content as written. Trimmed.
  static std::string DecodificarUmaVez(std::string_view texto);

 private:
  // Frame, identification and parties.
  void LerIde();
  void LerNFref();
  void LerEmit();
  void LerEndereco(TEndereco& ender);
  void LerAvulsa();
  void LerDest();
  void LerRetirada();
  void LerEntrega();
  void LerLocal(TLocal& local);
  void LerAutXML();
  // Items.
  void LerDet();
  void LerItem(TDetCollectionItem& item);
  void LerProd(TProd& prod);
  void LerDetalhesProd(TProd& prod);
  void LerComb(TComb& comb);
  void LerImposto(TDetCollectionItem& item);
  void LerICMS(TICMS& icms);
  // Closing groups, signature and protocol.
  void LerTotal();
  void LerTransp();
  void LerCobr();
  void LerPag();
  void LerInfIntermed();
  void LerInfAdic();
  void LerExporta();
  void LerCompra();
  void LerCana();
  void LerInfRespTec();
  void LerAssinatura();
  void LerInfNFeSupl();
  void LerProtNFe();

  // Group and field reads; fields are read in the current group.
  bool Extrair(int nivel, std::string_view tag, int item = 1);
  std::string Str(std::string_view tag);  // decoded once
  std::string Esp(std::string_view tag);  // as written, trimmed
  int Int(std::string_view tag);
  double Dec(std::string_view tag, TpcnTipoCampo tipo = TpcnTipoCampo::tcDe2);
  Currency Cur(std::string_view tag, TpcnTipoCampo tipo = TpcnTipoCampo::tcDe2);
  TDateTime Dat(std::string_view tag);
  TDateTime DatHor(std::string_view tag);
  TDateTime Hor(std::string_view tag);
  std::string CNPJCPF();
  // An attribute's value as rAtributo finds it, decoded once.
  std::string Atributo(std::string_view atributo, std::string_view tag);
  // A coded field: the conversion of its text; the success flag is ignored.
  template <typename E>
  E Codigo(E (*conversao)(const std::string&, bool&), std::string_view tag) {
    bool ok = false;
    return conversao(Str(tag), ok);
  }
  template <typename E>
  static E Converter(E (*conversao)(const std::string&, bool&), const std::string& codigo) {
    bool ok = false;
    return conversao(codigo, ok);
  }
  // A double stored in the four-decimal type: nearest, halves to even.
  static Currency ParaCurrency(double valor);

  bool VersaoAoMenos(double versao) const { return NFe.infNFe.Versao() >= versao; }

  // The groups are found as TLeitor::rExtrai finds them and the fields as
  // TLeitor::rCampo finds them, but through one index of the whole text:
  // TLeitor scans its text on every call, and with some 200 calls per item
  // that made reading several times slower than allowed. The levels and the
  // current group are views of Leitor.Arquivo, which is not changed while
  // reading.
  void ReiniciarNiveis(std::string_view nivel0);
  size_t Posicao(std::string_view parte) const {
    return static_cast<size_t>(parte.data() - FIndice.Texto().data());
  }
  // The trimmed, undecoded content of a field of the current group.
  std::string_view Conteudo(std::string_view tag);
  TValorLido Campo(TpcnTipoCampo tipo, std::string_view tag);

  static constexpr int kNiveis = 11;
  TIndiceDeTags FIndice;
  std::array<std::string_view, kNiveis> FNiveis;
  std::array<uint64_t, kNiveis> FVersaoNivel{};
  uint64_t FProximaVersao = 1;
  struct TRetomada {  // where the last list read stopped, per parent level
    uint64_t versaoPai = 0;
    std::string tag;
    int pulados = 0;
    size_t inicio = 0;
  };
  std::array<TRetomada, kNiveis> FRetomadas;
  std::string_view FGrupo;  // the current group
  TLeitor FConversor;       // converts dates and times exactly as TLeitor does

  char FAspas = '"';  // the quote character around versao, used for nItem
};

// Reads an XML text into the document through a reader of its own. The text
// goes to the reader as stored: the reader decodes each value once, so a
// value written as "&amp;lt;" reads back as "&lt;". Bytes that are not UTF-8
// are taken as Windows-1252. The reader's exceptions pass to the caller.
void SetXMLString(TNFe& NFe, std::string_view AValue);

}  // namespace nfe

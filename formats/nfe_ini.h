#pragma once
// TNFeIni: the INI text form of one whole document, both ways. Sections have
// names of their own ("Identificacao", "Emitente", "Produto001" ...), keys are
// the layout's tag names; the reader also accepts the older key and section
// names. Numbers and dates use the process's regional settings
// (platform/format_settings.h), which are fixed to the Brazilian form, so a
// text reads back alike on every machine.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/codes.h"
#include "model/nfe.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"

namespace nfe {

// The few configuration values of the invoice component that the INI form
// reads; the caller copies them from its configuration.
struct TNFeIniConfiguracao {
  TpcnModeloDF ModeloDF = TpcnModeloDF::moNFe;  // names the document in the export error
  TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;  // default layout version of the import
  int FormaEmissaoCodigo = 1;                   // default emission type of the import
  TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;  // default environment
};

class TNFeIni {
 public:
  TNFeIni(TNFe& nfe, TNFeIniConfiguracao configuracoes = {});

  // The document as INI text (CR LF lines, no blank lines). Raises
  // EVEVuNFeException when the document's access key is not valid.
  std::string GerarNFeIni();

  // Fills the document from INI text or from the name of an INI file. The
  // lists the text carries replace those of the document, so reading a text
  // twice gives the same document; the head fields are overwritten and the
  // fields the text does not touch keep their values. Every failure raises;
  // what was read up to it stays in the document. The caller generates the
  // XML afterwards.
  void LerArqIni(std::string_view AIniString);

 private:
  using Chaves = std::initializer_list<std::string_view>;

  // --- writing -------------------------------------------------------------
  void Gravar(std::string_view secao, std::string_view chave, std::string_view valor);
  void GravarInt(std::string_view secao, std::string_view chave, int64_t valor);
  void GravarDec(std::string_view secao, std::string_view chave, Currency valor);
  void GravarDbl(std::string_view secao, std::string_view chave, double valor);
  void GravarData(std::string_view secao, std::string_view chave, TDateTime valor);
  void GravarDataHora(std::string_view secao, std::string_view chave, TDateTime valor);
  void GravarEndereco(std::string_view secao, const TEndereco& ender);
  // Composes the current section name of a list entry.
  // Three digits per number; SecaoCurta writes the last number with two.
  const std::string& Secao(std::string_view palavra, int64_t n1);
  const std::string& Secao(std::string_view palavra, int64_t n1, int64_t n2);
  const std::string& Secao(std::string_view palavra, int64_t n1, int64_t n2, int64_t n3);
  const std::string& SecaoCurta(std::string_view palavra, int64_t n1);
  const std::string& SecaoCurta(std::string_view palavra, int64_t n1, int64_t n2);

  void GerarInfNFe();
  void GerarIde();
  void GerarNFref();
  void GerarEmit();
  void GerarAvulsa();
  void GerarDest();
  void GerarRetirada();
  void GerarEntrega();
  void GerarAutXML();
  void GerarDet(int i);
  void GerarProd(int i);
  void GerarDetalhesProd(int i);
  void GerarComb(int i);
  void GerarImposto(int i);
  // PIS and COFINS, and their ST groups, share one layout: the same fields
  // under each tax's own key names ("pPIS", "vCOFINS" ...).
  template <class C>  // Currency when read, const Currency when written
  struct TContribuicao {
    C& vBC;
    C& pAliquota;
    C& qBCProd;
    C& vAliqProd;
    C& valor;
  };
  // nome: "PIS" or "COFINS"; cst: the tax's own code ("01" ...).
  void GravarContribuicao(std::string_view secao, std::string_view nome, std::string_view cst,
                          TContribuicao<const Currency> c);
  // chaveBase and chaveAliquota as each ST group has always spelled them.
  void GravarContribuicaoST(std::string_view secao, std::string_view nome,
                            std::string_view chaveBase, std::string_view chaveAliquota,
                            TContribuicao<const Currency> c, std::string_view indSoma);
  void GerarTotal();
  void GerarTransp();
  void GerarCobr();
  void GerarPag();
  void GerarInfAdic();
  void GerarFechamento();
  void GerarProcNFe();

  // --- reading -------------------------------------------------------------
  bool Presente(std::string_view secao, std::string_view chave) const;
  // The value of the first present key, else def.
  std::string Ler(std::string_view secao, Chaves chaves, std::string_view def = "") const;
  // The first present key whose value is an integer, else def.
  int64_t LerInt(std::string_view secao, Chaves chaves, int64_t def) const;
  Currency LerDec(std::string_view secao, Chaves chaves, double def = 0) const;
  double LerDbl(std::string_view secao, Chaves chaves, double def = 0) const;
  TDateTime LerData(std::string_view secao, Chaves chaves) const;
  // The first of the keys whose value is not empty; empty when none.
  std::string LerPreenchido(std::string_view secao, Chaves chaves) const;
  // name1 when the text has that section, else name2.
  std::string SecaoOu(std::string nome1, std::string nome2) const;

  void LerInfNFe();
  void LerIde();
  void LerNFref();
  void LerEmit();
  void LerEndereco(const std::string& s, TEndereco& ender);
  void LerAvulsa();
  void LerDest();
  void LerRetirada();
  void LerEntrega();
  // The pick-up or delivery place of a section, when it names a CNPJ/CPF.
  void LerLocalDaSecao(const std::string& s, TLocal& local);
  void LerAutXML();
  bool LerDet(int i);
  void LerDetalhesProd(int i, TDetCollectionItem& item);
  void LerComb(int i, TProd& prod);
  void LerImposto(int i, TDetCollectionItem& item);
  void LerContribuicao(std::string_view secao, std::string_view nome, TContribuicao<Currency> c);
  void LerContribuicaoST(std::string_view secao, std::string_view nome, TContribuicao<Currency> c);
  void LerTotal();
  void LerTransp();
  void LerCobr();
  void LerPag();
  void LerInfAdic();
  void LerFechamento();

  TNFe& NFe;
  TNFeIniConfiguracao Configuracoes;
  TMemIniFile FIni;
  std::string FSecao;  // the current list section's name
};

}  // namespace nfe

#pragma once
// The invoice list as the window shows it: the display texts of the state
// columns, the row colours, and table models over the data module's list and
// history datasets.
#include <QAbstractTableModel>
#include <QColor>
#include <optional>
#include <string>
#include <vector>

#include "database/fb_value.h"

namespace nfe {

class TFbQuery;

std::string TextoStatusEnvio(int valor);
std::string TextoStatusNFCe(int valor);
std::string TextoFinalidadeNFe(int valor);

// How every cell of a row is drawn; colours as 0xRRGGBB.
struct TEstiloLinha {
  uint32_t Fonte = 0x000000;
  std::optional<uint32_t> Fundo;  // unset: the grid's own background
  bool FundoBotao = false;        // the system's button-face colour
  bool Negrito = false;
  bool Italico = false;
  bool operator==(const TEstiloLinha&) const = default;
};
// semDocumento: a voided number that had been a sale (a document was made
// for it), which leaves the sale without one.
TEstiloLinha EstiloLinha(int statusEnvio, int statusNfce, bool semDocumento = false);

// Columns of the list kept per row: the grid's and the detail pane's.
enum class TCampoLista {
  ID,
  DATA_EMISSAO,
  NUMERO_NF,
  STATUS_ENVIO,
  STATUS_NFCE,
  CHAVE_NFCE,
  SERIE_DF,
  VERSAO_DF,
  LOTE_NF,
  TIPO_AMBIENTE,
  NUMERO_RECIBO,
  NUMERO_PROTOCOLO,
  HORARIO_ULTIMA_CONSULTA_NFCE,
  CANCELAMENTO_PROTOCOLO,
  CANCELAMENTO_DATAHORA,
  CONTINGENCIA_DATA,
  CONTINGENCIA_MOTIVO,
  ULTIMA_MSGERRO,
  FINALIDADE_NFE,
  Quantidade
};
const char* NomeCampoLista(TCampoLista campo);
// A stored value as the detail pane shows it (dates as "DD/MM/YYYY hh:nn:ss").
std::string TextoDoValor(const TFbValue& valor);

class TModeloListaNFCe : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The grid's visible columns, in order.
  enum Coluna { colDataEmissao, colNumero, colStatusEnvio, colStatusNFCe, colChave, colQuantidade };
  static const char* Titulo(int coluna);
  static int Largura(int coluna);

  using QAbstractTableModel::QAbstractTableModel;

  // Takes the rows of the open list dataset and leaves it on its first row.
  void Carregar(TFbQuery& lista);
  void Limpar();

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

  const TFbValue& Valor(int linha, TCampoLista campo) const;
  std::string Texto(int linha, int coluna) const;
  TEstiloLinha Estilo(int linha) const;
  int LinhaDoId(int64_t id) const;  // -1 when not listed
  // The invoice the point of sale wrote last (the highest ID), whatever the
  // list's order; -1 when the list is empty.
  int LinhaDaUltima() const;

 private:
  std::vector<std::vector<TFbValue>> linhas_;
};

// The selected invoice's history: "Histórico / Log", "Data/Hora", "Log".
class TModeloHistorico : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void Carregar(TFbQuery& historico);
  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

 private:
  struct TLinha {
    std::string Descricao;
    TDateTime DataHora = 0;
    std::string Log;
    int Status = 0;
  };
  std::vector<TLinha> linhas_;
};

}  // namespace nfe

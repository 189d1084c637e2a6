/*
 * Turns the invoice-list and history queries into Qt table models and decides how each invoice row
 * is coloured and lettered. Carregar copies every row into memory once, each value in the fixed
 * field order of kNomesCampos, and leaves the query on its first row, so the view reads that copy,
 * not the cursor. Texto and Estilo work on the copy, and data hands their results to Qt by role.
 * Status and purpose codes become text through small code tables, falling back to the number. The
 * history model keeps description, time, log and status per row, sorted by time.
 */
#include "monitor/lista_nfce.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <array>

#include "database/fb_query.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace nfe {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Linear search; a code not in the table, such as 7 for the send status, comes back as "7".
std::string TextoDaTabela(int valor, std::initializer_list<std::pair<int, const char*>> tabela) {
  for (const auto& [codigo, texto] : tabela)
    if (codigo == valor) return texto;
  return std::to_string(valor);
}

// The order must match TCampoLista, since an enumerator's value indexes both this array and each
// stored row.
constexpr std::array<const char*, static_cast<size_t>(TCampoLista::Quantidade)> kNomesCampos = {
    "ID",
    "DATA_EMISSAO",
    "NUMERO_NF",
    "STATUS_ENVIO",
    "STATUS_NFCE",
    "CHAVE_NFCE",
    "SERIE_DF",
    "VERSAO_DF",
    "LOTE_NF",
    "TIPO_AMBIENTE",
    "NUMERO_RECIBO",
    "NUMERO_PROTOCOLO",
    "HORARIO_ULTIMA_CONSULTA_NFCE",
    "CANCELAMENTO_PROTOCOLO",
    "CANCELAMENTO_DATAHORA",
    "CONTINGENCIA_DATA",
    "CONTINGENCIA_MOTIVO",
    "ULTIMA_MSGERRO",
    "FINALIDADE_NFE"};

struct TColunaGrade {
  const char* titulo;
  int largura;
  TCampoLista campo;
};
// Each grid column's index is used by Titulo, Largura and Texto to pick its title, width and the
// field it shows.
constexpr TColunaGrade kColunas[] = {
    {"Data Emissão ", 121, TCampoLista::DATA_EMISSAO},
    {"Número  NFC-e", 113, TCampoLista::NUMERO_NF},
    {"Status Envio", 154, TCampoLista::STATUS_ENVIO},
    {"Status NFC-e", 164, TCampoLista::STATUS_NFCE},
    {"Chave NFC-e", 434, TCampoLista::CHAVE_NFCE},
};

QColor Cor(uint32_t rgb) { return QColor::fromRgb(rgb); }

// Handed out by Valor for a row outside the list, so callers read a default value instead of past
// the vector.
const TFbValue kNulo{};

}  // namespace

std::string TextoStatusEnvio(int valor) {
  return TextoDaTabela(valor, {{0, "Aguardando Envio"},
                               {1, "Enviando"},
                               {2, "Aguardando Retorno"},
                               {3, "Enviado SUCESSO"},
                               {4, "*** ERRO ***"}});
}

std::string TextoStatusNFCe(int valor) {
  return TextoDaTabela(valor, {{0, "Não Gerada"},
                               {1, "Gerada com ERRO"},
                               {2, "Gerada com SUCESSO"},
                               {3, "Cancelada"},
                               {4, "Inutilizada"},
                               {5, "Contingência"},
                               {6, "Contingência OFFLINE"},
                               {10, "<< SUCESSO >>"},
                               {11, "CANCELADA"},
                               {12, "INUTILIZADA"},
                               {13, "Sem Retorno SEFAZ"},
                               {14, "Retorno SEFAZ"},
                               {15, "Cancelamento por Substituição"}});
}

std::string TextoFinalidadeNFe(int valor) {
  return TextoDaTabela(valor, {{1, "NFC-e normal"},
                               {2, "NFC-e complementar"},
                               {3, "NFC-e de ajuste"},
                               {4, "Devolução/Retorno"}});
}

// The send status picks the case, and only for 0 and 3 does the invoice status matter; Estilo
// passes true for the last argument when the row carries a key, so send 3 with invoice 12 and a
// key is red and bold, without a key teal.
TEstiloLinha EstiloLinha(int statusEnvio, int statusNfce, bool semDocumento) {
  constexpr uint32_t verde = 0x008000, vermelho = 0xFF0000, laranja = 0xFFC68C, prata = 0xC0C0C0,
                     verdeAzulado = 0x008080, preto = 0x000000;
  TEstiloLinha e;
  switch (statusEnvio) {
    case 0:
      switch (statusNfce) {
        case 0:
          e.Fonte = verde;
          e.Italico = true;
          break;
        case 3:
          e.Fonte = vermelho;
          break;
        case 4:
          e.Fonte = laranja;
          e.Negrito = true;
          break;
        case 5:
          e.Fonte = prata;
          e.Negrito = true;
          break;
        case 6:
          e.Fonte = preto;
          e.Negrito = true;
          break;
        default:
          break;
      }
      break;
    case 1:
      e.FundoBotao = true;
      break;
    case 2:
      e.Fundo = 0x00FFFF;
      break;
    case 3:
      switch (statusNfce) {
        case 10:
          e.Fonte = verde;
          break;
        case 11:
          e.Fonte = prata;
          break;
        case 12:
          // A voiding asked for a number never used is a success; a sale
          // voided because the authority never received it is a failure
          // the shop must see: the point of sale issues it anew.
          e.Fonte = semDocumento ? vermelho : verdeAzulado;
          e.Negrito = semDocumento;
          break;
        case 13:
          e.Fonte = vermelho;
          break;
        case 15:
          e.Fonte = verdeAzulado;
          break;
        default:
          break;
      }
      break;
    case 4:
      e.Fonte = vermelho;
      e.Negrito = true;
      break;
    default:
      break;
  }
  return e;
}

const char* NomeCampoLista(TCampoLista campo) {
  // at() throws std::out_of_range for Quantidade or any value past it.
  return kNomesCampos.at(static_cast<size_t>(campo));
}

std::string TextoDoValor(const TFbValue& valor) {
  if (valor.Tipo() == TFbTipoValor::DataHora) return FormatarDataHoraBr(valor.AsDateTime());
  return valor.AsString();
}

// --- invoice list -------------------------------------------------------------

const char* TModeloListaNFCe::Titulo(int coluna) { return kColunas[coluna].titulo; }
// No bounds check: the column must be one of the five in kColunas.
int TModeloListaNFCe::Largura(int coluna) { return kColunas[coluna].largura; }

void TModeloListaNFCe::Carregar(TFbQuery& lista) {
  beginResetModel();
  linhas_.clear();
  if (lista.Active()) {
    // FindField gives null for a field the query lacks; that slot stays a default value in every
    // row, so such a query still loads.
    std::array<TFbField*, kNomesCampos.size()> campos{};
    for (size_t i = 0; i < campos.size(); ++i) campos[i] = lista.FindField(kNomesCampos[i]);
    linhas_.reserve(static_cast<size_t>(lista.RecordCount()));
    for (lista.First(); !lista.Eof(); lista.Next()) {
      std::vector<TFbValue>& linha = linhas_.emplace_back(campos.size());
      for (size_t i = 0; i < campos.size(); ++i)
        if (campos[i]) linha[i] = campos[i]->Valor;
    }
    // The loop leaves the cursor at Eof; it is put back on the first row.
    lista.First();
  }
  endResetModel();
}

void TModeloListaNFCe::Limpar() {
  beginResetModel();
  linhas_.clear();
  endResetModel();
}

int TModeloListaNFCe::rowCount(const QModelIndex& pai) const {
  // A flat table: a valid parent has no children.
  return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int TModeloListaNFCe::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : colQuantidade;
}

const TFbValue& TModeloListaNFCe::Valor(int linha, TCampoLista campo) const {
  if (linha < 0 || linha >= static_cast<int>(linhas_.size())) return kNulo;
  return linhas_[static_cast<size_t>(linha)][static_cast<size_t>(campo)];
}

std::string TModeloListaNFCe::Texto(int linha, int coluna) const {
  // Status columns show the code's text and a null status as blank, not as a number.
  const TFbValue& v = Valor(linha, kColunas[coluna].campo);
  switch (coluna) {
    case colStatusEnvio:
      return v.IsNull() ? "" : TextoStatusEnvio(v.AsInteger());
    case colStatusNFCe:
      return v.IsNull() ? "" : TextoStatusNFCe(v.AsInteger());
    default:
      return TextoDoValor(v);
  }
}

TEstiloLinha TModeloListaNFCe::Estilo(int linha) const {
  // Only a number the monitor made a document for carries a key.
  return EstiloLinha(Valor(linha, TCampoLista::STATUS_ENVIO).AsInteger(),
                     Valor(linha, TCampoLista::STATUS_NFCE).AsInteger(),
                     !Trim(Valor(linha, TCampoLista::CHAVE_NFCE).AsString()).empty());
}

// Linear scan returning the first row with that ID, or -1.
int TModeloListaNFCe::LinhaDoId(int64_t id) const {
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i][static_cast<size_t>(TCampoLista::ID)].AsInt64() == id)
      return static_cast<int>(i);
  return -1;
}

// The row with the highest ID, the earliest on ties, -1 when empty: IDs 5, 9, 7 give row 1.
int TModeloListaNFCe::LinhaDaUltima() const {
  int ultima = -1;
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (ultima < 0 ||
        linhas_[i][static_cast<size_t>(TCampoLista::ID)].AsInt64() >
            linhas_[static_cast<size_t>(ultima)][static_cast<size_t>(TCampoLista::ID)].AsInt64())
      ultima = static_cast<int>(i);
  return ultima;
}

QVariant TModeloListaNFCe::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= colQuantidade)
    return {};
  switch (papel) {
    case Qt::DisplayRole:
      return Q(Texto(indice.row(), indice.column()));
    case Qt::ForegroundRole:
      // Estilo is worked out again for each cell and role.
      return QBrush(Cor(Estilo(indice.row()).Fonte));
    case Qt::BackgroundRole: {
      const TEstiloLinha e = Estilo(indice.row());
      if (e.FundoBotao) return QApplication::palette().brush(QPalette::Button);
      if (e.Fundo) return QBrush(Cor(*e.Fundo));
      return {};
    }
    case Qt::FontRole: {
      const TEstiloLinha e = Estilo(indice.row());
      // Without bold or italic no font is returned, so the view's own applies.
      if (!e.Negrito && !e.Italico) return {};
      QFont fonte;
      fonte.setBold(e.Negrito);
      fonte.setItalic(e.Italico);
      return fonte;
    }
    default:
      return {};
  }
}

QVariant TModeloListaNFCe::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 &&
      secao < colQuantidade)
    return QString::fromUtf8(Titulo(secao));
  // Vertical headers and other roles are left to the base class.
  return QAbstractTableModel::headerData(secao, orientacao, papel);
}

// --- history ------------------------------------------------------------------

void TModeloHistorico::Carregar(TFbQuery& historico) {
  beginResetModel();
  linhas_.clear();
  if (historico.Active()) {
    for (historico.First(); !historico.Eof(); historico.Next()) {
      TLinha l;
      // A field the query lacks leaves that member at its default.
      if (TFbField* f = historico.FindField("DESCRICAO")) l.Descricao = f->AsString();
      if (TFbField* f = historico.FindField("DATA_HORA")) l.DataHora = f->AsDateTime();
      if (TFbField* f = historico.FindField("LOG_EVENTO")) l.Log = f->AsString();
      if (TFbField* f = historico.FindField("STATUS")) l.Status = f->AsInteger();
      linhas_.push_back(std::move(l));
    }
    historico.First();
  }
  // The stable sort keeps query order among entries of the same time.
  std::stable_sort(linhas_.begin(), linhas_.end(),
                   [](const TLinha& a, const TLinha& b) { return a.DataHora < b.DataHora; });
  endResetModel();
}

int TModeloHistorico::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int TModeloHistorico::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : 3; }

QVariant TModeloHistorico::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= rowCount()) return {};
  const TLinha& l = linhas_[static_cast<size_t>(indice.row())];
  if (papel == Qt::DisplayRole) {
    switch (indice.column()) {
      case 0:
        return Q(l.Descricao);
      case 1:
        // A zero time shows blank.
        return l.DataHora == 0 ? QString() : Q(FormatarDataHoraBr(l.DataHora));
      case 2:
        return Q(l.Log);
      default:
        return {};
    }
  }
  if (papel == Qt::ToolTipRole && indice.column() == 2) return Q(l.Log);
  // The qApp check keeps the style call away when no application object exists.
  if (papel == Qt::DecorationRole && indice.column() == 0 && qApp) {
    // Started, failed, or done (success and the "no state" of -1 alike).
    const QStyle* estilo = QApplication::style();
    switch (l.Status) {
      case 0:
        return estilo->standardIcon(QStyle::SP_MessageBoxInformation);
      case 2:
        return estilo->standardIcon(QStyle::SP_MessageBoxCritical);
      case 1:
      case -1:
        return estilo->standardIcon(QStyle::SP_DialogApplyButton);
      default:
        return {};
    }
  }
  return {};
}

QVariant TModeloHistorico::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  static const char* const titulos[] = {"Histórico / Log", "Data/Hora", "Log"};
  if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < 3)
    return QString::fromUtf8(titulos[secao]);
  return QAbstractTableModel::headerData(secao, orientacao, papel);
}

}  // namespace nfe

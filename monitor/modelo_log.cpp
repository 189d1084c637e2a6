/*
 * Appends text to the log pane's list model line by line, trimming the oldest rows first and
 * telling attached views of each removal, insertion or reset as it happens.
 */
#include "monitor/modelo_log.h"

#include "platform/text.h"

namespace nfe {

void TModeloLog::Adicionar(const std::string& texto) {
  std::vector<std::string> partes = SplitLines(texto);
  // An empty text still becomes one blank row.
  if (partes.empty()) partes.emplace_back();
  for (std::string& parte : partes) {
    // Whatever Excesso reports is dropped from the front in one removal, and removidas_ adds it to
    // its running total.
    if (const size_t n = linhas_.Excesso(); n > 0) {
      beginRemoveRows({}, 0, static_cast<int>(n) - 1);
      for (size_t i = 0; i < n; ++i) linhas_.RemoverPrimeira();
      endRemoveRows();
      removidas_ += n;
    }
    const int linha = rowCount();
    beginInsertRows({}, linha, linha);
    linhas_.Acrescentar(std::move(parte));
    endInsertRows();
  }
}

void TModeloLog::Limpar() {
  beginResetModel();
  linhas_.Limpar();
  endResetModel();
}

int TModeloLog::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(linhas_.Count());
}

QVariant TModeloLog::data(const QModelIndex& indice, int papel) const {
  if (papel != Qt::DisplayRole || !indice.isValid() || indice.row() >= rowCount()) return {};
  return QString::fromStdString(linhas_.Linhas()[static_cast<size_t>(indice.row())]);
}

}  // namespace nfe

#pragma once
// The log pane's lines as a list model: adding a line costs the same however
// full the pane is, and only the lines on screen are ever laid out.
#include <QAbstractListModel>
#include <string>

#include "monitor/registro_log.h"

namespace nfe {

class TModeloLog : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // Each line of the text becomes one line of the pane; the oldest go first
  // while more than LimiteLinhasLog are held.
  void Adicionar(const std::string& texto);
  void Limpar();
  const TRegistroLog& Registro() const { return linhas_; }
  // How many of the oldest lines have been dropped since the pane began.
  size_t Removidas() const { return removidas_; }

  int rowCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;

 private:
  TRegistroLog linhas_;
  size_t removidas_ = 0;
};

}  // namespace nfe

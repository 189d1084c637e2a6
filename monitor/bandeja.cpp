/*
 * Shows the state of NFC-e sending as a system tray icon with a tooltip. SituacaoBandeja reduces a
 * TEstadoBandeja to one of four situations. IconeBandeja draws each situation as a colored mark
 * over the program icon at every size in kTamanhos and caches the result. Atualizar rebuilds the
 * tooltip, keeps the latest failure with its time, and only touches the icon or tooltip when it
 * changes. A single-shot timer rechecks whether a tray exists and shows or hides the icon to
 * match. A click or double click calls OnRestaurar.
 */
#include "monitor/bandeja.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <array>

#include "database/dm_principal.h"
#include "platform/text.h"

// The icons are compiled into the program; a static library's resources are
// registered by name.
static void RegistrarIcones() { Q_INIT_RESOURCE(icones); }

namespace nfe {

namespace {

// Both the program icon files and the drawn marks come in exactly these sizes.
constexpr int kTamanhos[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Longer errors are cut in the tooltip; the log keeps them whole.
constexpr size_t kLimiteErroDica = 200;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The mark sits where the program's icon has its round badge.
QPixmap IconeMarcado(int tamanho, TSituacaoBandeja situacao) {
  QPixmap imagem = IconePrograma().pixmap(tamanho, tamanho);
  QPainter p(&imagem);
  p.setRenderHint(QPainter::Antialiasing);
  // In a panel's few pixels the mark is drawn larger, in the corner.
  const bool pequeno = tamanho <= 32;
  // Marks are laid out in a 256-pixel frame. At 32 px, s = 32/256*1.5 = 0.1875, so the radius is
  // 9.75 px and the centre sits at (22.25, 22.25), touching the corner.
  const double s = tamanho / 256.0 * (pequeno ? 1.5 : 1.0);
  const double raio = 52 * s;
  const QPointF centro =
      pequeno ? QPointF(tamanho - raio, tamanho - raio) : QPointF(188 * s, 178 * s);
  QColor cor;
  switch (situacao) {
    case TSituacaoBandeja::Enviando:
      cor = QColor("#2e9e44");
      break;
    case TSituacaoBandeja::Parado:
      cor = QColor("#7f8c8d");
      break;
    case TSituacaoBandeja::SemInternet:
      cor = QColor("#e67e22");
      break;
    case TSituacaoBandeja::Erro:
      cor = QColor("#c0392b");
      break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(centro, raio, raio);
  p.setBrush(cor);
  // The smaller colored disc leaves a white ring 8*s wide around it.
  p.drawEllipse(centro, raio - 8 * s, raio - 8 * s);

  // The 1.5 px floor keeps strokes visible at 16 px, where 12*s is only 0.75.
  QPen traco(Qt::white, std::max(1.5, 12 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(traco);
  p.setBrush(Qt::NoBrush);
  const auto ponto = [&](double dx, double dy) { return centro + QPointF(dx * s, dy * s); };
  switch (situacao) {
    case TSituacaoBandeja::Enviando: {  // on its way
      QPainterPath seta(ponto(-22, 0));
      seta.lineTo(ponto(14, 0));
      seta.moveTo(ponto(2, -16));
      seta.lineTo(ponto(20, 0));
      seta.lineTo(ponto(2, 16));
      p.drawPath(seta);
      break;
    }
    case TSituacaoBandeja::Parado:  // paused
      p.drawLine(ponto(-10, -16), ponto(-10, 16));
      p.drawLine(ponto(10, -16), ponto(10, 16));
      break;
    case TSituacaoBandeja::SemInternet:  // cut off
      p.drawLine(ponto(-15, -15), ponto(15, 15));
      p.drawLine(ponto(15, -15), ponto(-15, 15));
      break;
    case TSituacaoBandeja::Erro:  // "!"
      p.drawLine(ponto(0, -20), ponto(0, 6));
      p.drawPoint(ponto(0, 20));
      break;
  }
  return imagem;
}

}  // namespace

// The checks run in priority order: database, then connection, then panel error. A non-empty
// MotivoSemConexao counts as no internet even when ComInternet is true.
TSituacaoBandeja SituacaoBandeja(const TEstadoBandeja& estado) {
  // Without its database nothing is sent or recorded at all.
  if (!estado.ComBancoDeDados) return TSituacaoBandeja::Erro;
  if (!estado.ComInternet || !estado.MotivoSemConexao.empty()) return TSituacaoBandeja::SemInternet;
  if (!ErroDoPainel(estado.Erro).empty()) return TSituacaoBandeja::Erro;
  return estado.Enviando ? TSituacaoBandeja::Enviando : TSituacaoBandeja::Parado;
}

// Trims the text and returns it unless it holds only '<', '>' and spaces. For example, "<< >>"
// gives "", and so does empty input.
std::string ErroDoPainel(const std::string& painel) {
  const std::string texto = Trim(painel);
  for (char c : texto)
    if (c != '<' && c != '>' && c != ' ') return texto;
  return "";
}

QIcon IconePrograma() {
  // The static is initialised once, on the first call, so the resources are registered and the
  // files loaded only once.
  static const QIcon icone = [] {
    RegistrarIcones();
    QIcon i;
    for (int t : kTamanhos) i.addFile(QString(":/icones/quelvane-%1.png").arg(t), QSize(t, t));
    return i;
  }();
  return icone;
}

QIcon IconeBandeja(TSituacaoBandeja situacao) {
  static std::array<QIcon, 4> icones;
  // The enum value indexes a four-slot cache. A slot is filled the first time its situation is
  // asked for.
  QIcon& icone = icones[static_cast<size_t>(situacao)];
  if (icone.isNull())
    for (int t : kTamanhos) icone.addPixmap(IconeMarcado(t, situacao));
  return icone;
}

// TemBandeja defaults to asking Qt, but it can be replaced. VerificarBandeja treats an empty
// TemBandeja as no tray.
TBandeja::TBandeja(QObject* pai)
    : QObject(pai),
      TemBandeja([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      icone_(new QSystemTrayIcon(this)),
      disponivel_(TemBandeja()),
      verificacao_(new QTimer(this)),
      inicio_(Now()) {
  icone_->setObjectName("trayIcone");
  verificacao_->setObjectName("TimerVerificacaoBandeja");
  verificacao_->setSingleShot(true);
  verificacao_->setInterval(kIntervaloInicialMs);
  connect(verificacao_, &QTimer::timeout, this, &TBandeja::VerificarBandeja);
  verificacao_->start();
  connect(icone_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason motivo) {
            if ((motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick) &&
                OnRestaurar)
              OnRestaurar();
          });
  // An empty state gives the first tooltip and icon before the icon is shown.
  Atualizar({});
  if (disponivel_) icone_->show();
}

void TBandeja::VerificarBandeja() {
  const bool disponivel = TemBandeja && TemBandeja();
  if (disponivel != disponivel_) {
    disponivel_ = disponivel;
    icone_->setVisible(disponivel_);
    if (OnDisponibilidade) OnDisponibilidade(disponivel_);
  }
  // Now() is measured in days here, so minutes are divided by 1440. Checks use the initial
  // interval only during the first kMinutosIniciais minutes after construction.
  const bool inicial = Now() - inicio_ < kMinutosIniciais / (24.0 * 60.0);
  verificacao_->start(inicial ? kIntervaloInicialMs : kIntervaloMs);
}

void TBandeja::Atualizar(const TEstadoBandeja& estado) {
  // The latest failure: a new reason why the authority is out of reach,
  // which says more than the panel's no-connection notice beside it, or a
  // new error in the panel.
  const std::string erro = ErroDoPainel(estado.Erro);
  const std::string& motivo = estado.MotivoSemConexao;
  // The time is taken only when the reason changes, so repeated updates with the same reason keep
  // the moment it first appeared.
  if (!motivo.empty() && motivo != motivoAnterior_) {
    ultimoErro_ = motivo;
    horaUltimoErro_ = Now();
  } else if (motivo.empty() && !erro.empty() && erro != erroNoPainel_) {
    ultimoErro_ = erro;
    horaUltimoErro_ = Now();
  }
  erroNoPainel_ = erro;
  motivoAnterior_ = motivo;

  std::string dica = QApplication::applicationDisplayName().toStdString();
  dica += estado.Enviando ? "\nEnvio das NFC-e: ativo" : "\nEnvio das NFC-e: parado";
  if (!estado.ComBancoDeDados) dica += "\nSem conexão com o banco de dados";
  if (!estado.ComInternet || !estado.MotivoSemConexao.empty())
    dica += "\nComputador Sem Conexão Com Internet";
  if (!estado.MotivoSemConexao.empty()) dica += "\n" + estado.MotivoSemConexao;
  if (!ultimoErro_.empty()) {
    std::string texto = PrimeirosCaracteres(ultimoErro_, kLimiteErroDica);
    // The ellipsis is added only when PrimeirosCaracteres actually shortened the text.
    if (texto.size() < ultimoErro_.size()) texto += "...";
    dica +=
        "\nÚltimo erro (" + FormatDateTime("dd/mm/yyyy hh:nn:ss", horaUltimoErro_) + "): " + texto;
  }
  // The tooltip is set, and mudancas_ counted, only when the text differs.
  if (dica != dica_) {
    dica_ = dica;
    icone_->setToolTip(Q(dica_));
    ++mudancas_;
  }

  const TSituacaoBandeja situacao = SituacaoBandeja(estado);
  // iconeDefinido_ forces the first call to set an icon even if the situation equals situacao_'s
  // initial value.
  if (situacao != situacao_ || !iconeDefinido_) {
    situacao_ = situacao;
    iconeDefinido_ = true;
    icone_->setIcon(IconeBandeja(situacao_));
    ++mudancas_;
  }
}

}  // namespace nfe

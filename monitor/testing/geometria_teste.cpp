/*
 * Walks a window's visible widget tree and reports, as readable lines, four kinds of fault:
 * children that leave their parent's rectangle, siblings that overlap, controls over a group box
 * title, and captions too small for their text. Conferir recurses from the window down, enters
 * only the current page of tab and stacked widgets, and stops at leaf controls; ConferirTexto
 * checks each child's caption. ProblemasDeGeometriaEmTodasAsAbas repeats the walk with each tab
 * page current, and GuardarImagem saves a screenshot.
 */
#include "monitor/testing/geometria_teste.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <set>

namespace nfe::teste {

namespace {

// Gives the class name, then the object name, then up to 40 characters of caption in quotes, e.g.
// QPushButton ok "Salvar"; no widget is both a label, a button and a group box, so the order of
// the casts does not matter.
std::string Nome(const QWidget* w) {
  QString texto;
  if (auto* l = qobject_cast<const QLabel*>(w)) texto = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) texto = b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) texto = g->title();
  std::string nome = w->metaObject()->className();
  if (!w->objectName().isEmpty()) nome += " " + w->objectName().toStdString();
  if (!texto.isEmpty()) nome += " \"" + texto.left(40).toStdString() + "\"";
  return nome;
}

// Prints as "(x,y wxh)", e.g. "(10,20 100x30)".
std::string Ret(const QRect& r) {
  return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
         std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

// Controls Qt puts inside its own widgets (splitter handles, the tab
// control's bar and pages, the tool bar's extension) are looked at through
// their owner.
bool Interno(const QWidget* w) { return w->objectName().startsWith("qt_"); }

// Widgets whose insides are their own business: lists, editors, buttons.
bool Folha(const QWidget* w) {
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QTabBar*>(w);
}

// Removes every '&' so the shortcut marker is not measured.
QString SemAtalho(QString texto) { return texto.remove('&'); }

void ConferirTexto(const QWidget* w, std::vector<std::string>& problemas) {
  const QFontMetrics fm = w->fontMetrics();
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    // Empty labels and picture labels have no text to cut.
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    // A wrapped label is cut only when it is shorter than the height it needs at its width; an
    // unwrapped one is cut when it is narrower than its size hint or shorter than one line of its
    // font.
    const bool cortado = l->wordWrap() ? l->height() < l->heightForWidth(l->width())
                                       : l->width() < l->sizeHint().width() ||
                                             l->height() < fm.height();
    if (cortado)
      problemas.push_back(Nome(w) + " corta o texto: " + Ret(w->geometry()) + ", precisa de " +
                          std::to_string(l->sizeHint().width()) + "x" +
                          std::to_string(l->wordWrap() ? l->heightForWidth(l->width())
                                                       : l->sizeHint().height()));
    return;
  }
  // Checked before QAbstractButton because check boxes and radio buttons are buttons too, and
  // their size hint covers the box beside the text.
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    if (w->width() < w->sizeHint().width() || w->height() < fm.height())
      problemas.push_back(Nome(w) + " corta o texto: " + Ret(w->geometry()) + ", precisa de " +
                          std::to_string(w->sizeHint().width()));
    return;
  }
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
    const QString texto = SemAtalho(b->text());
    if (texto.isEmpty()) return;
    // Text width plus 6 pixels of margin; a caption measuring 40 needs 46.
    const int largura = fm.horizontalAdvance(texto) + 6;
    if (w->width() < largura || w->height() < fm.height())
      problemas.push_back(Nome(w) + " corta o texto: " + Ret(w->geometry()) + ", precisa de " +
                          std::to_string(largura));
  }
}

// Where a group box's title is drawn: its controls must stay below it.
QRect TituloDoGrupo(const QGroupBox* g) {
  // An untitled group gives an invalid rect, which turns the title check off in Conferir.
  if (g->title().isEmpty()) return {};
  QStyleOptionGroupBox opcao;
  opcao.initFrom(g);
  opcao.text = g->title();
  opcao.lineWidth = 1;
  opcao.textAlignment = g->alignment();
  opcao.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (g->isFlat()) opcao.features |= QStyleOptionFrame::Flat;
  return g->style()->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxLabel, g);
}

void Conferir(const QWidget* pai, std::vector<std::string>& problemas) {
  std::vector<const QWidget*> filhos;
  for (const QObject* o : pai->children()) {
    auto* w = qobject_cast<const QWidget*>(o);
    // Windows, hidden widgets and zero-sized ones are skipped, as are Qt's own parts.
    if (!w || w->isWindow() || !w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
    if (Interno(w)) continue;
    filhos.push_back(w);
  }

  // The tool bar still goes through the general checks below.
  if (auto* barra = qobject_cast<const QToolBar*>(pai)) {
    // Qt hides what does not fit behind an extension button.
    if (auto* extensao = barra->findChild<QToolButton*>("qt_toolbar_ext_button");
        extensao && extensao->isVisible())
      problemas.push_back(Nome(pai) + " não cabe: parte dela fica escondida");
  }
  if (auto* abas = qobject_cast<const QTabWidget*>(pai)) {
    const QTabBar* barra = abas->tabBar();
    // Tab rects are in the bar's coordinates, so each must lie inside the bar's own rect.
    for (int i = 0; i < barra->count(); ++i)
      if (!barra->rect().contains(barra->tabRect(i)))
        problemas.push_back(Nome(pai) + ": a aba \"" + barra->tabText(i).toStdString() +
                            "\" não cabe");
    if (QWidget* pagina = abas->currentWidget()) {
      // The page sits inside the tab control's internal stack, so its origin is mapped to the tab
      // control before comparing.
      const QRect naJanela(pagina->mapTo(pai, QPoint(0, 0)), pagina->size());
      if (!pai->rect().contains(naJanela))
        problemas.push_back(Nome(pagina) + " sai de " + Nome(pai));
      Conferir(pagina, problemas);
    }
    // Skips the general checks; only the current page is looked into.
    return;
  }
  if (auto* pilha = qobject_cast<const QStackedWidget*>(pai)) {
    if (QWidget* pagina = pilha->currentWidget()) Conferir(pagina, problemas);
    return;
  }

  const auto* grupo = qobject_cast<const QGroupBox*>(pai);
  const QRect titulo = grupo ? TituloDoGrupo(grupo) : QRect();
  for (size_t i = 0; i < filhos.size(); ++i) {
    const QWidget* w = filhos[i];
    // Geometry is in the parent's coordinates and rect() starts at 0,0, so the two compare
    // directly.
    if (!pai->rect().contains(w->geometry()))
      problemas.push_back(Nome(w) + " " + Ret(w->geometry()) + " sai de " + Nome(pai) + " " +
                          Ret(pai->rect()));
    if (titulo.isValid() && w->geometry().intersects(titulo))
      problemas.push_back(Nome(w) + " cobre o título de " + Nome(pai));
    // Each pair is compared once, starting after i: five children make ten comparisons.
    for (size_t j = i + 1; j < filhos.size(); ++j)
      if (w->geometry().intersects(filhos[j]->geometry()))
        problemas.push_back(Nome(w) + " " + Ret(w->geometry()) + " sobrepõe " + Nome(filhos[j]) +
                            " " + Ret(filhos[j]->geometry()));
    ConferirTexto(w, problemas);
    // Leaf controls have their caption checked but are not entered.
    if (!Folha(w)) Conferir(w, problemas);
  }
}

}  // namespace

std::vector<std::string> ProblemasDeGeometria(const QWidget& janela) {
  std::vector<std::string> problemas;
  Conferir(&janela, problemas);
  return problemas;
}

std::vector<std::string> ProblemasDeGeometriaEmTodasAsAbas(QWidget& janela) {
  // The same fault seen with every page is told once.
  std::set<std::string> problemas;
  const auto olhar = [&] {
    // Lets pending layout and show events run so the newly current page has its geometry.
    QApplication::processEvents();
    for (std::string& p : ProblemasDeGeometria(janela)) problemas.insert(std::move(p));
  };
  olhar();
  // Every tab control found, nested ones included, is cycled through and then put back on the page
  // it showed.
  for (QTabWidget* abas : janela.findChildren<QTabWidget*>()) {
    const int atual = abas->currentIndex();
    for (int i = 0; i < abas->count(); ++i) {
      abas->setCurrentIndex(i);
      olhar();
    }
    abas->setCurrentIndex(atual);
  }
  // The set also sorts the lines.
  return {problemas.begin(), problemas.end()};
}

bool GuardarImagem(QWidget& janela, const std::string& pasta, const std::string& nome) {
  QApplication::processEvents();
  const char* escolhida = std::getenv("NFE_IMAGENS_TESTE");
  // A non-empty NFE_IMAGENS_TESTE wins over pasta; a slash is appended when missing, and an empty
  // result leaves the bare name.
  std::string destino = escolhida && *escolhida ? escolhida : pasta;
  if (!destino.empty() && destino.back() != '/') destino += '/';
  return janela.grab().save(QString::fromStdString(destino + nome), "PNG");
}

}  // namespace nfe::teste

#include "monitor/traducoes_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>
#include <memory>

namespace nfe {

namespace {

// Texts of Qt that its Brazilian catalogue lacks: the file dialogs' kinds
// of entry, which Qt 6 moved to a class the catalogue does not know yet.
struct TTraducao {
  const char* contexto;
  const char* original;
  const char* traducao;
};
constexpr TTraducao kTraducoesProprias[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "File Folder", "Pasta de arquivos"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "Shortcut", "Atalho"},
    {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
};

class TTraducoesProprias : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* contexto, const char* original, const char*, int) const override {
    if (!contexto || !original) return {};
    for (const TTraducao& t : kTraducoesProprias)
      if (std::strcmp(t.contexto, contexto) == 0 && std::strcmp(t.original, original) == 0)
        return QString::fromUtf8(t.traducao);
    return {};
  }
};

}  // namespace

QTranslator* InstalarTraducoesQt(QCoreApplication& aplicacao) {
  auto traducao = std::make_unique<QTranslator>();
  if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(traducao.get()))
    return nullptr;
  // They live as long as the application that uses them; the texts Qt's
  // catalogue lacks are looked up first, then the catalogue.
  auto proprias = std::make_unique<TTraducoesProprias>(traducao.get());
  if (QCoreApplication::installTranslator(proprias.get())) proprias.release();
  traducao->setParent(&aplicacao);
  return traducao.release();
}

}  // namespace nfe

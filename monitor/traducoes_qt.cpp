#include "monitor/traducoes_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace nfe {

QTranslator* InstalarTraducoesQt(QCoreApplication& aplicacao) {
  auto traducao = std::make_unique<QTranslator>();
  if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(traducao.get()))
    return nullptr;
  // It lives as long as the application that uses it.
  traducao->setParent(&aplicacao);
  return traducao.release();
}

}  // namespace nfe

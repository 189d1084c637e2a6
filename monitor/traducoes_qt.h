#pragma once
// Qt's own texts (the Yes/No/Cancel buttons, the file dialogs) in Brazilian
// Portuguese, like the rest of the program, whatever the desktop's language.
class QCoreApplication;
class QTranslator;

namespace nfe {

// Loads Qt's pt_BR translations from Qt's translations folder into the
// application, which owns them; null when they are not installed (Debian
// package qt6-translations-l10n), and Qt's texts stay in English.
QTranslator* InstalarTraducoesQt(QCoreApplication& aplicacao);

}  // namespace nfe

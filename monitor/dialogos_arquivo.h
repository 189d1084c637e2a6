#pragma once
// The file dialogs of the options window: the folder browser, and a picture
// chooser that shows the picture under the cursor beside the list.
#include <QFileDialog>
#include <QString>
#include <string>

class QLabel;

namespace nfe {

// A folder chooser with its title and the label of its path field.
class TShellDiretorios {
 public:
  QString Titulo = QString::fromUtf8("Escolha o diretório do Arquivo");
  QString RotuloCaminho = QString::fromUtf8("Caminho do Arquivo");

  // Opens on `pasta` (when it exists); the folder chosen, or '' when cancelled.
  std::string Executar(QWidget* pai, const std::string& pasta) const;
};

// JPEG pictures only, with a preview of the one under the cursor.
class TOpenPictureDialog : public QFileDialog {
 public:
  explicit TOpenPictureDialog(QWidget* pai = nullptr);

  QLabel* Previa;  // empty when the file under the cursor is no picture

 private:
  void MostrarPrevia(const QString& arquivo);
};

}  // namespace nfe

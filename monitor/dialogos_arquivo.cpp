/*
 * Builds two file dialogs. One is a directory-only chooser that returns the picked path as a
 * std::string. The other is a JPEG chooser that adds a fixed-size preview label to the dialog's
 * grid and refreshes it from currentChanged. Both force the Qt-drawn dialog rather than the
 * platform one, and the preview is added only when that dialog's layout is a grid.
 */
#include "monitor/dialogos_arquivo.h"

#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "controls/dialogs.h"
#include "monitor/texto_qt.h"
#include "platform/files.h"

namespace nfe {

namespace {

constexpr int kLadoPrevia = 160;

}  // namespace

// Returns "" when cancelled or nothing was selected. A missing or empty pasta leaves Qt's default
// start folder.
std::string TShellDiretorios::Executar(QWidget* pai, const std::string& pasta) const {
  QFileDialog dialogo(pai, Titulo);
  dialogo.setObjectName("ShellDiretorios");
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setFileMode(QFileDialog::Directory);
  dialogo.setOption(QFileDialog::ShowDirsOnly);
  dialogo.setLabelText(QFileDialog::FileName, RotuloCaminho);
  if (!pasta.empty() && PastaExiste(pasta)) dialogo.setDirectory(Q(pasta));
  if (ExecutarDialogo(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return "";
  return S(dialogo.selectedFiles().first());
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* pai) : QFileDialog(pai) {
  setObjectName("OpenPictureDialog");
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setNameFilter(Q("JPEG Image File (*.jpg *.jpeg)"));
  // Parented to the dialog, so Qt deletes it with the dialog.
  Previa = new QLabel(this);
  Previa->setObjectName("Previa");
  Previa->setFixedSize(kLadoPrevia, kLadoPrevia);
  Previa->setAlignment(Qt::AlignCenter);
  Previa->setFrameShape(QFrame::StyledPanel);
  // The preview takes a column of its own to the right of the list.
  if (auto* grade = qobject_cast<QGridLayout*>(layout()))
    grade->addWidget(Previa, 1, grade->columnCount(), 1, 1);
  // The preview follows the entry under the cursor as it changes, not only the accepted file.
  connect(this, &QFileDialog::currentChanged, this, &TOpenPictureDialog::MostrarPrevia);
}

void TOpenPictureDialog::MostrarPrevia(const QString& arquivo) {
  QImageReader leitor(arquivo);
  // Applies the orientation stored in the image's metadata before scaling.
  leitor.setAutoTransform(true);
  const QImage imagem = leitor.read();
  // Folders, non-images and unreadable files leave the preview empty.
  if (imagem.isNull()) {
    Previa->clear();
    return;
  }
  // Fits within the square keeping proportions, so an 800×400 picture shows as 160×80.
  Previa->setPixmap(QPixmap::fromImage(imagem).scaled(kLadoPrevia, kLadoPrevia, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
}

}  // namespace nfe

#pragma once
// Text editors of the family: the plain editor and the masked editor.
#include <QLineEdit>
#include <string>
#include <vector>

#include "controls/mc_control.h"

namespace nfe {

class TmcEdit : public TmcControl<QLineEdit> {
  Q_OBJECT
 public:
  explicit TmcEdit(QWidget* parent = nullptr);

  using TmcControl::AutoLabelDentro;
  using TmcControl::SetAutoLabelDentro;

  // On leaving, raise the first letter of the text and of its words.
  bool Capilalize() const { return FCapilalize; }
  void SetCapilalize(bool capitalizar) { FCapilalize = capitalizar; }

 protected:
  void DoExit() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool FCapilalize = false;
};

// An edit mask in the form "mask;save literals;blank" ("!999.999.999-99;0;_"),
// turned into the line editor's own mask language.
struct TMascaraEdicao {
  QString MascaraQt;          // empty: no mask
  std::vector<bool> Entrada;  // per shown position: typed (true) or literal
  bool SalvarLiterais = true;
  QChar Branco = '_';
};
TMascaraEdicao ConverterMascara(const std::string& editMask);

class TmcMaskEdit : public TmcControl<QLineEdit> {
  Q_OBJECT
 public:
  explicit TmcMaskEdit(QWidget* parent = nullptr);

  using TmcControl::AutoLabelDentro;
  using TmcControl::SetAutoLabelDentro;

  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& editMask);

  // Blanks and literals of the mask shown even while the control is empty
  // and not focused.
  bool AlwaysShowBlanksAndLiterals() const { return FMostrarSempre; }
  void SetAlwaysShowBlanksAndLiterals(bool mostrar);

  // The value as the mask keeps it: the typed positions (blanks as spaces),
  // with the literals only when the mask saves them. The plain text without a mask.
  std::string Valor() const;
  // Fills the control; digits are spread over the mask's typed positions.
  void SetValor(const std::string& valor);

 protected:
  QString TextoDoPlaceholder() const override;
  void AtualizarPlaceholder() override;
  void DoEnter() override;
  void DoExit() override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void AplicarMascara();

  std::string FEditMask;
  TMascaraEdicao FMascara;
  bool FMostrarSempre = false;
  bool FMostrarSempreAntesDoPlaceholder = false;
  bool FPlaceholderVisivel = false;
};

}  // namespace nfe

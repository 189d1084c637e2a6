/*
 * Line editors with Enter and arrow keys routed through NavegarComoTab, plus a converter from a
 * semicolon-separated edit mask to Qt input-mask syntax. TmcEdit optionally capitalizes its text
 * when focus leaves. TmcMaskEdit keeps the converted mask (FMascara) and installs it on the
 * QLineEdit only while it has focus, holds a non-blank value, or must always show its blanks;
 * otherwise the mask is removed so the empty control can show its placeholder. Valor reads the
 * value back by pairing displayText with the per-position Entrada flags, so every path that
 * changes the mask goes through AplicarMascara afterwards.
 */
#include "controls/mc_edit.h"

#include "platform/text.h"

namespace nfe {

TmcEdit::TmcEdit(QWidget* parent) : TmcControl(parent) {
  // Keeps the inside label in step with every change of text, typed or set by code.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (AutoLabelDentro()) AtualizarPlaceholder();
  });
}

void TmcEdit::DoExit() {
  // The text is capitalized before the base exit handling runs, so that handling sees the changed
  // text; an empty text is left untouched.
  if (FCapilalize && !text().isEmpty())
    setText(QString::fromStdString(Capitalizar(text().toStdString())));
  TmcControl::DoExit();
}

void TmcEdit::keyPressEvent(QKeyEvent* event) {
  // A key that NavegarComoTab reports as handled never reaches the editor or the dialog, so Enter
  // cannot fire the dialog's default button.
  if (!NavegarComoTab(this, event)) TmcControl::keyPressEvent(event);
}

void TmcEdit::keyReleaseEvent(QKeyEvent* event) {
  TmcControl::keyReleaseEvent(event);
  // F9 is checked only after the base key-up handling has run.
  TratarF9(event);
}

// Worked example: "!999.999.999-99;0;_" gives MascaraQt "000.000.000-00;_", fourteen Entrada flags
// (eleven true, three false), SalvarLiterais false and Branco '_'.
TMascaraEdicao ConverterMascara(const std::string& editMask) {
  TMascaraEdicao r;
  const std::vector<std::string> campos = Split(editMask, ';');
  const std::string mascara = campos.empty() ? std::string() : campos[0];
  // An empty second field keeps the default true; any text other than "0" also means true.
  if (campos.size() > 1 && !campos[1].empty()) r.SalvarLiterais = campos[1] != "0";
  // Only the first byte of the third field is used.
  if (campos.size() > 2 && !campos[2].empty()) r.Branco = QChar(campos[2][0]);
  // An empty mask returns MascaraQt empty, which means no mask, even when the other fields were
  // given.
  if (mascara.empty()) return r;

  // Characters that carry a meaning in Qt's mask syntax; a literal equal to one of them is escaped
  // so Qt shows it as is.
  static const std::string kEspeciaisQt = "AaNnXx90Dd#HhBb><!\\";
  auto entrada = [&r](char qt) {
    r.MascaraQt += QChar(qt);
    r.Entrada.push_back(true);
  };
  auto literal = [&r](char c) {
    if (kEspeciaisQt.find(c) != std::string::npos) r.MascaraQt += '\\';
    r.MascaraQt += QChar(c);
    r.Entrada.push_back(false);
  };
  for (size_t i = 0; i < mascara.size(); ++i) {
    const char c = mascara[i];
    switch (c) {
      case '0':
        entrada('9');
        break;  // required digit
      case '9':
        entrada('0');
        break;  // optional digit
      case '#':
        entrada('#');
        break;
      // Letters map as L to A (required letter), l to a, A to N (required letter or digit), a to
      // n, C to X (required any character) and c to x.
      case 'L':
        entrada('A');
        break;
      case 'l':
        entrada('a');
        break;
      case 'A':
        entrada('N');
        break;
      case 'a':
        entrada('n');
        break;
      case 'C':
        entrada('X');
        break;
      case 'c':
        entrada('x');
        break;
      // '!', '>' and '<' push no Entrada flag because they take no displayed position, which keeps
      // Entrada aligned with displayText.
      case '!':
        break;  // leading blanks: the line editor keeps blanks where they are
      case '>':
        // The pair "><" becomes Qt's '!', which turns case conversion off; a lone '>' means upper
        // case.
        if (i + 1 < mascara.size() && mascara[i + 1] == '<') {
          r.MascaraQt += '!';
          ++i;
        } else {
          r.MascaraQt += '>';
        }
        break;
      case '<':
        r.MascaraQt += '<';
        break;
      case '\\':
        // A trailing backslash with nothing after it is dropped.
        if (i + 1 < mascara.size()) literal(mascara[++i]);
        break;
      default:
        literal(c);
        break;
    }
  }
  // The ";" plus Branco tells Qt which character to show in empty input positions.
  r.MascaraQt += ';';
  r.MascaraQt += r.Branco;
  return r;
}

TmcMaskEdit::TmcMaskEdit(QWidget* parent) : TmcControl(parent) {
  FPlaceholderAoMostrar = true;
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Left alone while typing: it comes back when the control is left.
    if (AutoLabelDentro() && !hasFocus()) AtualizarPlaceholder();
  });
}

// The old value is read before FMascara changes, because Valor interprets the display through the
// current mask's flags.
void TmcMaskEdit::SetEditMask(const std::string& editMask) {
  const std::string valor = Valor();
  FEditMask = editMask;
  FMascara = ConverterMascara(editMask);
  // Clearing both the mask and the text lets AplicarMascara start from the unmasked state.
  setInputMask(QString());
  setText(QString());
  AplicarMascara();
  // A value that is only blanks is not put back, so an unfocused control stays unmasked and empty.
  if (!Trim(valor).empty()) SetValor(valor);
}

void TmcMaskEdit::SetAlwaysShowBlanksAndLiterals(bool mostrar) {
  FMostrarSempre = mostrar;
  AplicarMascara();
}

std::string TmcMaskEdit::Valor() const {
  if (inputMask().isEmpty()) {
    // The mask is off while an empty control shows nothing.
    return FMascara.MascaraQt.isEmpty() || !text().isEmpty() ? text().toStdString() : std::string();
  }
  // displayText is used instead of text() because it keeps the blanks, so each index lines up with
  // Entrada. Example: "123.456.78_-__" with literals not saved gives "12345678" followed by three
  // spaces.
  const QString mostrado = displayText();
  QString r;
  for (qsizetype i = 0; i < mostrado.size() && i < static_cast<qsizetype>(FMascara.Entrada.size());
       ++i) {
    if (FMascara.Entrada[static_cast<size_t>(i)])
      r += mostrado[i] == FMascara.Branco ? QChar(' ') : mostrado[i];
    else if (FMascara.SalvarLiterais)
      r += mostrado[i];
  }
  return r.toStdString();
}

void TmcMaskEdit::SetValor(const std::string& valor) {
  // The mask is installed first so that setText spreads the value over the typed positions rather
  // than storing it as plain text.
  if (!FMascara.MascaraQt.isEmpty() && inputMask().isEmpty() && !Trim(valor).empty())
    setInputMask(FMascara.MascaraQt);
  setText(QString::fromStdString(valor));
  // If the value is blank and the control unfocused, this removes the mask again.
  AplicarMascara();
  if (AutoLabelDentro() && !hasFocus()) AtualizarPlaceholder();
}

void TmcMaskEdit::AplicarMascara() {
  if (FMascara.MascaraQt.isEmpty()) {
    if (!inputMask().isEmpty()) setInputMask(QString());
    return;
  }
  // The mask stays on whenever the control is focused, always shows its blanks, or holds a
  // non-blank value.
  const bool vazio = Trim(Valor()).empty();
  const bool aplicar = FMostrarSempre || hasFocus() || !vazio;
  // The text is saved before the mask goes on and restored only when there was a value to keep.
  if (aplicar && inputMask().isEmpty()) {
    const QString texto = text();
    setInputMask(FMascara.MascaraQt);
    if (!vazio) setText(texto);
  } else if (!aplicar && !inputMask().isEmpty()) {
    // Clearing the text after removing the mask leaves nothing on screen, so the placeholder can
    // show.
    setInputMask(QString());
    setText(QString());
  }
}

// The value is trimmed, so a mask showing only blanks counts as empty.
QString TmcMaskEdit::TextoDoPlaceholder() const { return QString::fromStdString(Trim(Valor())); }

void TmcMaskEdit::AtualizarPlaceholder() {
  const bool mostrar = TextoDoPlaceholder().isEmpty();
  if (mostrar && !FPlaceholderVisivel) {
    // The blanks of the mask would show through the placeholder.
    FMostrarSempreAntesDoPlaceholder = FMostrarSempre;
    FMostrarSempre = false;
  } else if (!mostrar && FPlaceholderVisivel) {
    // Without a mask the saved flag is not restored, so FMostrarSempre keeps the value it was
    // given while the placeholder showed.
    if (!FMascara.MascaraQt.isEmpty()) FMostrarSempre = FMostrarSempreAntesDoPlaceholder;
  }
  FPlaceholderVisivel = mostrar;
  AplicarMascara();
  MostrarPlaceholder(mostrar);
}

void TmcMaskEdit::DoEnter() {
  TmcControl::DoEnter();
  // Entering drops the placeholder state and restores the saved flag; because of focus,
  // AplicarMascara then always installs the mask.
  if (FPlaceholderVisivel) {
    FPlaceholderVisivel = false;
    if (!FMascara.MascaraQt.isEmpty()) FMostrarSempre = FMostrarSempreAntesDoPlaceholder;
  }
  AplicarMascara();
}

void TmcMaskEdit::DoExit() {
  TmcControl::DoExit();
  // On leaving, an empty control loses its mask unless FMostrarSempre is set.
  AplicarMascara();
}

void TmcMaskEdit::keyPressEvent(QKeyEvent* event) {
  if (!NavegarComoTab(this, event)) TmcControl::keyPressEvent(event);
}

void TmcMaskEdit::keyReleaseEvent(QKeyEvent* event) {
  // The editor's own key-up handling is left out on purpose; only F9 counts.
  TratarF9(event);
}

}  // namespace nfe

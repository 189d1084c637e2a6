/*
 * Implements the document-number editor and its checks. A table indexed by TPropTipoDoc gives each
 * kind its caption and mask, and SetDocumento applies them. On leaving, DoExit reads the value and
 * ConferirNumero picks the check for the current kind: two mod-11 check digits for CPF and CNPJ,
 * one for PIS, ValidarInscricaoEstadual for a state registration, and MotivoEmailInvalido for
 * e-mail. A state registration is checked against the linked drop-down's state or FUF. A failed
 * check puts the focus back, or clears the text when the editor is hidden or disabled. A
 * wrong-length exception is shown as an error and the text is kept.
 */
#include "controls/mc_documentos.h"

#include <array>

#include "controls/dialogs.h"
#include "model/access_key.h"
#include "model/state_registration.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// SiglaDaUF indexes this table by TUF's value, so its order must follow the enum.
constexpr std::array<const char*, kQuantidadeUF> kSiglas = {
    "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

struct TDadosDocumento {
  const char* Legenda;
  const char* Mascara;
};

// In the order of TPropTipoDoc.
constexpr std::array<TDadosDocumento, 9> kDocumentos = {{
    {"CPF", "!999.999.999-99;0;_"},
    {"CNPJ", "!99.999.999/9999-99;0;_"},
    {"Inscrição Estadual", ""},
    {"RG", ""},
    {"PIS/CI", "!999.99999.99-9;0;_"},
    {"Certificado Militar", "!99.999.999.999-9;0;_"},
    {"Habilitação", "!99.999.999-9;0;_"},
    {"CEI", "!99.999.99999-99;0;_"},
    {"E-mail", ""},
}};

// Indexes by enum value, so TPropTipoDoc and kDocumentos must stay in the same order. An empty
// mask leaves the kind as free text.
const TDadosDocumento& Dados(TPropTipoDoc tipo) { return kDocumentos[static_cast<size_t>(tipo)]; }

// The 36 characters allowed beside "@" and the last dot.
bool Permitido(const std::string& s, int64_t i) {
  // A position outside the string counts as not allowed. This covers the position before a leading
  // "@" and the one after a trailing dot. Only lowercase letters and digits pass; uppercase
  // letters do not.
  if (i < 0 || i >= static_cast<int64_t>(s.size())) return false;
  const char c = s[static_cast<size_t>(i)];
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// Returns '\0' outside the string, so neighbour checks at either end need no separate bounds test.
char Em(const std::string& s, int64_t i) {
  return i < 0 || i >= static_cast<int64_t>(s.size()) ? '\0' : s[static_cast<size_t>(i)];
}

// The length test throws before CalculaCNPJCPF runs, so that function always gets a length it
// handles. The warning shows the last two computed digits. Example: 12345678900 computes
// 12345678909, so the warning shows "09".
bool ValidaCPFouCNPJ(const std::string& Numero, size_t tamanho, const char* nome) {
  if (Numero.empty()) return true;
  if (Numero.size() != tamanho)
    throw EVEVuException(std::string("Número do ") + nome + " inválido: " + Numero);
  const std::string calculado = TmcDocumentos::CalculaCNPJCPF(Numero);
  // A blank or other non-digit among the digits is never a valid number.
  if (EhSoDigitos(Numero) && calculado == Numero) return true;
  MostrarAviso(nullptr, std::string("Número do ") + nome + " inválido. O digito provavél é: " +
                            calculado.substr(calculado.size() - 2));
  return false;
}

}  // namespace

std::string SiglaDaUF(TUF uf) { return kSiglas[static_cast<size_t>(uf)]; }

std::string LegendaDoDocumento(TPropTipoDoc tipo) { return Dados(tipo).Legenda; }

std::string MascaraDoDocumento(TPropTipoDoc tipo) { return Dados(tipo).Mascara; }

// Every check runs in turn, and a later failing check overwrites motivo. The returned reason is
// therefore the last one found, and the dot checks, which run last, take precedence. Example: ""
// fails the "@" check and then the dot count, so it reports that no dots were typed.
std::string MotivoEmailInvalido(const std::string& email) {
  // Longer addresses were never kept whole; refusing them keeps nothing cut.
  if (email.size() > 50) return "E-mail com mais de 50 caracteres.";
  const std::string& e = email;
  const int64_t n = static_cast<int64_t>(e.size());
  std::string motivo;

  if (n > 0 && (e[0] == '@' || e[0] == '.' || e[0] == '-'))
    motivo = "Caracteres inválidos no início do e-mail.";

  // Every "@" is counted and the last one remembered. When the count is one, the last is the only
  // one.
  int64_t arrobas = 0, ultimaArroba = -1;
  for (int64_t i = 0; i < n; ++i)
    if (e[static_cast<size_t>(i)] == '@') {
      ++arrobas;
      ultimaArroba = i;
    }
  if (arrobas == 0) {
    motivo = "Símbolo @ não foi encontrado.";
  } else if (arrobas > 1) {
    motivo = "Excesso do símbolo @. Encontrado(s): " + std::to_string(arrobas) + ".";
  } else if (!Permitido(e, ultimaArroba - 1)) {
    motivo = "Caracteres inválidos antes do símbolo @.";
  } else if (!Permitido(e, ultimaArroba + 1)) {
    motivo = "Caracteres inválidos depois do símbolo @.";
  }

  // A "-" or "." directly after another "." or "-" is refused, at any position in the address.
  for (int64_t i = 0; i < n; ++i) {
    const char c = e[static_cast<size_t>(i)];
    const char antes = Em(e, i - 1);
    if ((c == '-' || c == '.') && (antes == '.' || antes == '-'))
      motivo = "Agrupamento de caracteres inválidos a esqueda do @.";
  }

  // Without "@", the first character stands where it would be.
  const int64_t divisa = ultimaArroba >= 0 ? ultimaArroba : 0;
  int64_t antesDoArroba = 0, depoisDoArroba = 0, ultimoPonto = -1;
  // A dot at or before divisa counts as left of the "@"; a later dot counts as right of it.
  for (int64_t i = 0; i < n; ++i) {
    if (e[static_cast<size_t>(i)] != '.') continue;
    ultimoPonto = i;
    if (i > divisa)
      ++depoisDoArroba;
    else
      ++antesDoArroba;
  }
  const int64_t todos = antesDoArroba + depoisDoArroba;
  const int64_t aposUltimoPonto = ultimoPonto >= 0 ? n - 1 - ultimoPonto : 0;
  if (todos == 0) {
    motivo = "Não existem pontos digitados.";
  } else if (e.back() == '.') {
    motivo = "Ponto encontrado no final do e-mail.";
  } else if (n >= 2 && e[static_cast<size_t>(n - 2)] == '.') {
    motivo = "Ausência de caracteres após o último ponto.";
  } else if (depoisDoArroba > 2) {
    motivo = "Excesso de pontos a direita do @. Encontrado(s): " + std::to_string(todos) + "\n" +
             "Encontrado(s) a direita do @: " + std::to_string(depoisDoArroba) + ".";
  } else if (!((aposUltimoPonto == 3 && depoisDoArroba == 1) ||
               (aposUltimoPonto == 2 && depoisDoArroba == 2) ||
               (aposUltimoPonto == 2 && depoisDoArroba == 1))) {
    motivo = "Pontos dispostos de forma errada após o @.\nEncontrado(s) a esquerda do @: " +
             std::to_string(antesDoArroba) +
             "\nEncontrado(s) a direita do @: " + std::to_string(depoisDoArroba) + ".";
  } else if (!Permitido(e, ultimoPonto - 1)) {
    motivo = "Caracteres inválidos antes do ponto.";
  } else if (!Permitido(e, ultimoPonto + 1)) {
    motivo = "Caracteres inválidos depois do ponto.";
  }
  return motivo;
}

// The editor starts as a CPF editor, so the caption and mask are set from construction on.
TmcDocumentos::TmcDocumentos(QWidget* parent) : TmcMaskEdit(parent) {
  SetDocumento(TPropTipoDoc::tdCPF);
}

// The mask is reset before the new one is set, so a kind without a mask ends as free text. While
// AltCad or IgnorarLabelAutomatico is set, the caption is not changed.
void TmcDocumentos::SetDocumento(TPropTipoDoc tipo) {
  FTipoDoc = tipo;
  SetAlwaysShowBlanksAndLiterals(true);
  SetEditMask("");
  if (!AltCad() && !FIgnorarLabelAutomatico && AutoLabel())
    AutoLabel()->SetCaption(QString::fromStdString(LegendaDoDocumento(tipo)));
  const std::string mascara = MascaraDoDocumento(tipo);
  if (!mascara.empty()) {
    SetEditMask(mascara);
  } else {
    SetAlwaysShowBlanksAndLiterals(false);
    // Switching to tdIE drops any linked state drop-down. One must be linked again after each
    // switch.
    if (tipo == TPropTipoDoc::tdIE) FlkcUF = nullptr;
  }
}

// Only an IE editor keeps the drop-down. For any other kind the link is forgotten, and an error is
// shown if a drop-down was given.
void TmcDocumentos::SetDocumentoUF(TmcDbLookupComboBox* uf) {
  if (FTipoDoc == TPropTipoDoc::tdIE) {
    FlkcUF = uf;
    return;
  }
  FlkcUF = nullptr;
  if (uf) MostrarErro(this, "Campo UF reservado para o documento Inscrição Estadual");
}

// The base is the first 9 characters (CPF) or 12 (CNPJ). Each check digit is then computed over
// everything built so far, so the second digit also covers the first. Example: 11222333000100
// keeps 112223330001, then appends 8 and then 1.
std::string TmcDocumentos::CalculaCNPJCPF(const std::string& Numero) {
  // CPF weights run 2 to 11 without wrapping; CNPJ weights wrap after 9.
  size_t base = 0;
  int ultimoPeso = 0;
  if (Numero.size() == 11) {
    base = 9;
    ultimoPeso = 11;
  } else if (Numero.size() == 14) {
    base = 12;
    ultimoPeso = 9;
  } else {
    return {};
  }
  std::string r = Numero.substr(0, base);
  r += DigitoVerificadorModulo11(r, 2, ultimoPeso);
  r += DigitoVerificadorModulo11(r, 2, ultimoPeso);
  return r;
}

bool TmcDocumentos::ValidaCPF(const std::string& Numero) {
  return ValidaCPFouCNPJ(Numero, 11, "CPF");
}

bool TmcDocumentos::ValidaCNPJ(const std::string& Numero) {
  return ValidaCPFouCNPJ(Numero, 14, "CNPJ");
}

bool TmcDocumentos::ValidaPIS(const std::string& Dado) {
  const std::string pis = Trim(Dado);
  // A partly typed number (blanks among the digits) is refused here rather
  // than failing as an unreadable number.
  if (pis.size() != 11 || !EhSoDigitos(pis)) {
    MostrarAviso(nullptr, "Número do PIS inválido.");
    return false;
  }
  // The one PIS check digit is mod 11 over the first ten digits, with weights wrapping after 9.
  // For 12056412546 it computes 5, so the number is refused.
  const std::string digito = DigitoVerificadorModulo11(pis.substr(0, 10), 2, 9);
  if (digito == pis.substr(10, 1)) return true;
  MostrarAviso(nullptr, "Número do PIS inválido. O digito provavél é: " + digito);
  return false;
}

// A failed check asks the user, and a yes answer accepts the number.
bool TmcDocumentos::ValidaIE(const std::string& Numero, const std::string& Estado) {
  if (CalculaIE(Numero, Estado, true)) return true;
  return PerguntarSimNao(
      nullptr, "!!! Atenção !!!",
      "Inscrição Estadual inválida para UF: " + Estado + "\n" + "Deseja continuar assim mesmo ?");
}

// Exempt texts pass for any state, in any case and with surrounding blanks. For "EX", an empty
// text or fourteen zeros also pass. Only the digits of the first 30 characters are checked, so
// punctuation is ignored. The state is passed exactly as given.
bool TmcDocumentos::CalculaIE(const std::string& IE, const std::string& UF, bool ApenasDigitos) {
  const std::string ie = UpperCase(Trim(IE));
  if (ie == "ISENTO" || ie == "EM ANDAMENTO") return true;
  if (UF == "EX" && (ie.empty() || ie == "00000000000000")) return true;
  if (ie.empty()) return false;
  // The same state rules as the invoice's own validation, on the digits typed.
  TValidacaoIE validacao;
  validacao.Documento = SoDigitos(ie.substr(0, 30));
  validacao.UF = UF;
  validacao.ApenasDigitos = ApenasDigitos;
  ValidarInscricaoEstadual(validacao);
  return validacao.MsgErro.empty();
}

bool TmcDocumentos::ValidaEMAIL(const std::string& Email) {
  const std::string motivo = MotivoEmailInvalido(Email);
  if (motivo.empty()) return true;
  MostrarAviso(nullptr, "E-mail inválido.\n\n" + motivo);
  return false;
}

// The comparison is per QChar, so a non-ASCII mask character such as "ã" is removed whole.
std::string TmcDocumentos::RemoveCaracter(const std::string& Str, const std::string& Masc) {
  const QString mascara = QString::fromStdString(Masc);
  QString r;
  for (const QChar c : QString::fromStdString(Str))
    if (!mascara.contains(c)) r += c;
  return r.toStdString();
}

// A non-empty drop-down text takes precedence; otherwise FUF's code is used. Since FlkcUF is a
// QPointer, a deleted drop-down reads as null here.
std::string TmcDocumentos::UFDaInscricao() const {
  if (FlkcUF && !FlkcUF->currentText().isEmpty()) return FlkcUF->currentText().toStdString();
  return SiglaDaUF(FUF);
}

// Kinds without a rule accept any number.
bool TmcDocumentos::ConferirNumero(const std::string& numero) const {
  switch (FTipoDoc) {
    case TPropTipoDoc::tdCPF:
      return ValidaCPF(numero);
    case TPropTipoDoc::tdCNPJ:
      return ValidaCNPJ(numero);
    case TPropTipoDoc::tdIE:
      return ValidaIE(numero, UFDaInscricao());
    case TPropTipoDoc::tdPIS:
      return ValidaPIS(numero);
    case TPropTipoDoc::tdEMAIL:
      return ValidaEMAIL(numero);
    case TPropTipoDoc::tdRG:
    case TPropTipoDoc::tdRESERV:
    case TPropTipoDoc::tdHABILIT:
    case TPropTipoDoc::TdCEI:
      return true;
  }
  return true;
}

// The base exit runs first, then the value is read. A value of blanks only is never checked, so an
// empty CPF mask or a blank e-mail passes.
void TmcDocumentos::DoExit() {
  TmcMaskEdit::DoExit();
  const std::string numero = Valor();
  if (TrimRight(numero).empty()) return;
  bool valido = true;
  try {
    valido = ConferirNumero(numero);
  } catch (const EVEVuException& e) {
    // A number of the wrong length is reported and left as typed.
    MostrarErro(this, e.Message());
    return;
  }
  if (valido) return;
  // When the editor can take the focus, a refused number keeps it there for correction. A hidden
  // or disabled editor is cleared instead.
  if (isVisible() && isEnabled())
    setFocus(Qt::OtherFocusReason);
  else
    clear();
}

}  // namespace nfe

#pragma once
// Document-number editor: a masked editor whose kind (CPF, CNPJ, state
// registration, PIS, e-mail, ...) chooses its caption and mask, and whose
// number is checked by the rule of its kind when the control is left. A failed
// check puts the focus back. The checks can also be called on their own.
#include <QPointer>
#include <string>

#include "controls/mc_combo_box.h"
#include "controls/mc_edit.h"

namespace nfe {

enum class TPropTipoDoc { tdCPF, tdCNPJ, tdIE, tdRG, tdPIS, tdRESERV, tdHABILIT, TdCEI, tdEMAIL };

enum class TUF {
  ufAC_Acre,
  ufAL_Alagoas,
  ufAM_Amazonas,
  ufAP_Amapa,
  ufBA_Bahia,
  ufCE_Ceara,
  ufDF_Distrito_Federal,
  ufES_Espirito_Santo,
  ufGO_Goias,
  ufMA_Maranhao,
  ufMG_Minas_Gerais,
  ufMS_Mato_Grosso_Do_Sul,
  ufMT_Mato_Grosso,
  ufPA_Para,
  ufPB_Paraiba,
  PE_Pernambuco,
  ufPI_Piaui,
  ufPR_Parana,
  ufRJ_Rio_de_Janeiro,
  ufRN_Rio_Grande_Do_Norte,
  ufRO_Rondonia,
  ufRR_Roraima,
  ufRS_Rio_Grande_Do_Sul,
  ufSC_Santa_Catarina,
  ufSE_Sergipe,
  ufSP_Sao_Paulo,
  ufTO_Tocantis
};
constexpr int kQuantidadeUF = 27;

// The two-letter code of the state ("AC" ... "TO").
std::string SiglaDaUF(TUF uf);

// Caption and edit mask of a kind ("" when the kind has no mask).
std::string LegendaDoDocumento(TPropTipoDoc tipo);
std::string MascaraDoDocumento(TPropTipoDoc tipo);

// Why an e-mail address is refused; empty when it is accepted.
std::string MotivoEmailInvalido(const std::string& email);

class TmcDocumentos : public TmcMaskEdit {
  Q_OBJECT
 public:
  explicit TmcDocumentos(QWidget* parent = nullptr);

  // When set, changing the kind leaves the caption alone.
  bool IgnorarLabelAutomatico() const { return FIgnorarLabelAutomatico; }
  void SetIgnorarLabelAutomatico(bool ignorar) { FIgnorarLabelAutomatico = ignorar; }

  TPropTipoDoc Documento() const { return FTipoDoc; }
  void SetDocumento(TPropTipoDoc tipo);

  // The drop-down whose text gives the state of a state registration; taken
  // only while the kind is tdIE. Not owned.
  TmcDbLookupComboBox* DocumentoUF() const { return FlkcUF; }
  void SetDocumentoUF(TmcDbLookupComboBox* uf);

  // The state of a state registration when DocumentoUF gives none.
  TUF DocumentoUFInf() const { return FUF; }
  void SetDocumentoUFInf(TUF uf) { FUF = uf; }

  // The number's base followed by its two check digits; empty unless the
  // text has 11 (CPF) or 14 (CNPJ) characters.
  static std::string CalculaCNPJCPF(const std::string& Numero);
  // Empty is valid. A wrong length raises EVEVuException; a wrong number
  // shows the likely check digits and gives false.
  static bool ValidaCPF(const std::string& Numero);
  static bool ValidaCNPJ(const std::string& Numero);
  static bool ValidaPIS(const std::string& Dado);
  // True when valid, or when the user chooses to keep the invalid number.
  static bool ValidaIE(const std::string& Numero, const std::string& Estado);
  // Whether the number is valid for the state. "ISENTO" and "EM ANDAMENTO"
  // always are; with ApenasDigitos only the check digits count.
  static bool CalculaIE(const std::string& IE, const std::string& UF, bool ApenasDigitos);
  static bool ValidaEMAIL(const std::string& Email);
  // Str without every character that occurs in Masc.
  static std::string RemoveCaracter(const std::string& Str, const std::string& Masc);

 protected:
  void DoExit() override;

 private:
  // The state a state registration is checked against.
  std::string UFDaInscricao() const;
  bool ConferirNumero(const std::string& numero) const;

  bool FIgnorarLabelAutomatico = false;
  TPropTipoDoc FTipoDoc = TPropTipoDoc::tdCPF;
  QPointer<TmcDbLookupComboBox> FlkcUF;
  TUF FUF = TUF::ufAC_Acre;
};

}  // namespace nfe

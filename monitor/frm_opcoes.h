#pragma once
// "Opções...": the editor of the settings file "<program>_NFCE.ini". It fills
// its controls from the file when created and writes every key it shows back
// whenever it closes. The merchant's certificate is named by a PFX file or
// chosen from the certificate store.
#include <QDialog>
#include <memory>
#include <string>

#include "monitor/dialogos_arquivo.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace nfe {

class TmcCheckBox;
class TmcComboBox;
class TmcDocumentos;
class TmcEdit;
class TmcLookupComboBox;
class TmcRadioGroup;
class TmcRichEdit;
class TmcSpinEdit;
class TVEVuNFe;

class TfrmOpcoes : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOpcoes(std::string caminhoExecutavel, QWidget* pai = nullptr);
  ~TfrmOpcoes() override;

  std::string ArquivoIni() const;
  void CarregarOpcoesIni();
  // Throws EVEVuException when the file cannot be written.
  void GravarOpcoesIni();

  void btnOKClick();
  void btnBuscarNrSerieCertificadoClick();
  void btnBuscarCaminhoCertificadoClick();
  // "...": the backup folder chosen in the folder browser.
  void btnCaminhoXMLEnvioRetornoClick();
  // " ->": the backup folder opened in the desktop's file manager.
  void btnAbrirDiretorioXMLClick();
  void btnBuscarNrSerieCertificado_obsoletoClick();
  void lkcSSLLibPropertiesEditValueChanged();
  void rdgTipoInscricaoPropertiesChange();

  QTabWidget* pgcOpcoes;
  QWidget* tabAmbiente;
  QWidget* tabConfiguracoes;
  QWidget* tab1;
  QWidget* tabWebService;
  QPushButton* btnOK;

  TmcRadioGroup* rgpTipoAmbiente;
  TmcRichEdit* RichEditNotas;
  TmcSpinEdit* edtTempoVerificaNotas;
  TmcEdit* edtCaminhoXMLEnvioRetorno;
  QPushButton* btnCaminhoXMLEnvioRetorno;
  QPushButton* btnAbrirDiretorioXML;
  TmcCheckBox* chkSalvarXMLEnvioResposta;
  TmcRadioGroup* rgpOrdemNumeroNFe;
  TmcEdit* edtTokenHomologacao;
  TmcEdit* edtTokenProducao;
  TmcEdit* edtIDToken;
  TmcLookupComboBox* lkcSSLType;
  TmcLookupComboBox* lkcSSLLib;
  TmcEdit* edtCaminhoCertificado;
  TmcEdit* edtNrSerieCertificadoDigital;
  TmcEdit* edtSenhaCertificado;
  QPushButton* btnBuscarNrSerieCertificado;
  QPushButton* btnBuscarCaminhoCertificado;
  QPushButton* btnBuscarNrSerieCertificado_obsoleto;
  TmcRadioGroup* rdgTipoInscricao;
  TmcDocumentos* edtCNPJCPFAutorizado;
  QPushButton* lblConfigurarAmbienteDestinoNFe;

  TmcCheckBox* chkAtualizarXMLCancelado;
  TmcCheckBox* chkExibirErroSchema;
  TmcCheckBox* chkRetirarAcentos;
  TmcCheckBox* chkMostrarLog;
  TmcCheckBox* chkShowPopUp;
  TmcCheckBox* chkIconTray;
  TmcCheckBox* chkAutoIniciar;
  TmcSpinEdit* edtDBIntervalEnvioNFCe;
  TmcSpinEdit* edtDBNumRepetCheckNet;
  TmcSpinEdit* edtDBIntervalCheckNet;
  TmcSpinEdit* edtDBQtdeCheckTravaInt;
  TmcSpinEdit* edtIntervaloStatusON;

  TmcCheckBox* chkChecarWebService;
  TmcSpinEdit* seTimeOut;
  TmcComboBox* cbxUF;
  TmcCheckBox* chkEnviarReponsavelTecnico;
  TmcSpinEdit* spnQtdTentativasConsultaSEFAZ;
  TmcSpinEdit* spnIntervaloTentativasConsultaSEFAZ;
  QLabel* lblExplicacaoConsultaNFe;
  QPushButton* lblAguardoConsultaSEFAZ_RestaurarPadrao;
  QPushButton* lblPesquisarTempoRespostaSite;

  // The folder browser of the backup folder's "..." button.
  TShellDiretorios ShellDiretorios;
  // JPEG pictures with a preview; created on first use.
  TOpenPictureDialog& OpenPictureDialog();

  // The component that lists the store; created on first use.
  TVEVuNFe& VEVuNFe1();

 public slots:
  // Every way of closing writes the file first.
  void done(int resultado) override;

 private:
  void CriarAmbiente();
  void CriarConfiguracoes();
  void CriarOutras();
  void CriarWebService();
  // The chosen row's code, or the code loaded when no row is chosen.
  int CodigoEscolhido(const TmcLookupComboBox* lista, int carregado) const;

  std::string caminhoExe_;
  std::unique_ptr<TVEVuNFe> vevuNFe1_;
  TOpenPictureDialog* openPictureDialog_ = nullptr;
  int sslLibCarregado_ = 6;
  int sslTypeCarregado_ = 1;
  int ambienteCarregado_ = 1;
  int ordemCarregada_ = 1;
};

}  // namespace nfe

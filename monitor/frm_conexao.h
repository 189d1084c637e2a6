#pragma once
// "Banco de Dados": how the shared database is reached (local file or server,
// database file, user and password). Tests the settings on the data module's
// principal connection, stores them in BancoDados.ini, keeps the lists of the
// servers and files already used and opens or saves portable ".cfg" files.
#include <QDialog>
#include <string>

class QAction;
class QFileDialog;
class QPushButton;
class QLabel;
class QStatusBar;

namespace nfe {

class TDMPrincipal;
class TmcComboBox;
class TmcEdit;
struct TDadosConexao;

class TfrmConexao : public QDialog {
  Q_OBJECT
 public:
  TfrmConexao(TDMPrincipal& dm, std::string caminhoExecutavel, QWidget* pai = nullptr);

  // Section of BancoDados.ini; empty: the program's name.
  std::string NomeConfiguracao;
  // Stem of the default database file; empty: the program's name.
  std::string NomeBancoDadosPadrao;
  // Why the program could not connect, in the database's own words; shown
  // above the status bar when set before showing.
  std::string ErroConexao;

  // False when the test stopped at a check or the connection failed.
  bool btnVerificarConexaoClick() { return VerificarConexao(true); }
  void btnGravarClick();
  void btnPadraoClick();
  void btnAbrirClick();
  void btnSalvarClick();
  void btnArquivoClick();
  void lblRemoverNomeServidorClick();
  void lblRemoverArquivoClick();

  TmcComboBox* cbxSevidor;
  TmcComboBox* cbxNomeServidor;
  QPushButton* lblRemoverNomeServidor;
  TmcComboBox* cbxArquivo;
  QPushButton* btnArquivo;
  QPushButton* lblRemoverArquivo;
  TmcEdit* edtUsuario;
  TmcEdit* edtSenha;
  QPushButton* btnVerificarConexao;
  QPushButton* btnGravar2;
  QPushButton* btnCancelar2;
  QStatusBar* barStatus;
  QLabel* lblErroConexao;
  QAction* actAbrir;
  QAction* actSalvar;
  QAction* actPadrao;
  QAction* actGravar;
  QAction* actCancelar;

  std::string ArquivoServidores() const { return pastaExe_ + "Servidores.lst"; }
  std::string ArquivoBancos() const { return pastaExe_ + "Bancos.lst"; }
  std::string ArquivoBancoDadosIni() const { return pastaExe_ + "BancoDados.ini"; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* event) override;

 private:
  void FormShow();
  void cbxSevidorPropertiesChange();
  void AtualizarRemocao();
  bool VerificarConexao(bool avisarSucesso);
  // The reason under the fields, or none for an empty text.
  void MostrarErroConexao(const std::string& erro);
  void Status(const std::string& texto);
  // A check's message: warning with the window's caption, the status cleared,
  // the focus on `foco` (when given).
  void Recusar(const std::string& texto, QWidget* foco);
  TDadosConexao DadosDaTela() const;
  void MostrarDados(const TDadosConexao& d);
  std::string ArquivoPadrao() const;
  void AdicionarNaLista(TmcComboBox* lista, const std::string& arquivo);
  void RemoverDaLista(TmcComboBox* lista, const std::string& arquivo, const std::string& pergunta);
  // A file dialog prepared for a connection file.
  void PrepararDialogoCfg(QFileDialog& dialogo, bool salvar) const;

  TDMPrincipal& dm_;
  std::string caminhoExe_;
  std::string pastaExe_;
};

}  // namespace nfe

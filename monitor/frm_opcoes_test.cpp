/*
 * Exercises the options dialog end to end. Each test opens a TfrmOpcoes on an executable path
 * inside a temporary folder, drives its controls or button handlers, and checks the settings file
 * written beside it, either through the configuration reader or as a raw ini. Message dialogs are
 * recorded and answered Yes or No by the responses object. Other modal dialogs are answered by
 * callbacks registered with AoAbrirModal before the click that opens them. The store tests point
 * XDG_DATA_HOME at a folder of their own, so the certificate picker lists only the certificates
 * installed there, and they restore the variable afterwards.
 */
#include "monitor/frm_opcoes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/mc_buttons.h"
#include "controls/mc_combo_box.h"
#include "controls/mc_documentos.h"
#include "controls/mc_edit.h"
#include "controls/mc_spin_edit.h"
#include "database/testing/test_database.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/frm_selecionar_certificado.h"
#include "monitor/testing/dialogos_teste.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

// Each test gets a fresh temporary folder, so the settings file starts absent and nothing carries
// over from one test to the next.
class FrmOpcoesTest : public ::testing::Test {
 protected:
  // The path is derived from the executable path by the same function the monitor uses, so the
  // tests read the file where the dialog writes it.
  std::string Ini() const { return ArquivoConfiguracaoMonitor(exe); }
  // The dialog is shown before use so that isVisible can tell whether OK or the close box actually
  // closed it.
  std::unique_ptr<TfrmOpcoes> Abrir() {
    auto f = std::make_unique<TfrmOpcoes>(exe);
    f->show();
    return f;
  }

  teste::TRespostasDialogos respostas;
  teste::TPastaTemporaria pasta;
  // Declared after pasta because members are initialised in declaration order and this one reads
  // pasta's folder.
  std::string exe = pasta.Caminho() + "Quelvane";
};

TEST_F(FrmOpcoesTest, WithoutAFileShowsTheDefaultsAndClosingWritesThemAll) {
  auto f = Abrir();
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Opções..."));
  EXPECT_EQ(f->pgcOpcoes->currentWidget(), f->tabAmbiente);
  EXPECT_EQ(f->pgcOpcoes->tabText(1), QString::fromUtf8(" Configurações "));
  // Item 1 is homologation, the environment used when no file exists.
  EXPECT_EQ(f->rgpTipoAmbiente->ItemIndex(), 1);
  EXPECT_EQ(f->lkcSSLType->currentText(), "Todos");
  EXPECT_EQ(f->lkcSSLLib->currentText(), "libWinCrypt");
  EXPECT_EQ(f->seTimeOut->value(), 30);
  EXPECT_EQ(f->spnQtdTentativasConsultaSEFAZ->value(), 5);
  EXPECT_EQ(f->spnIntervaloTentativasConsultaSEFAZ->value(), 5);
  // The state list holds 27 entries, and the last one is TO.
  EXPECT_EQ(f->cbxUF->count(), 27);
  EXPECT_EQ(f->cbxUF->itemText(26), "TO");
  // The box that saves sent and returned XML is shown checked but cannot be changed.
  EXPECT_FALSE(f->chkSalvarXMLEnvioResposta->isEnabled());
  EXPECT_TRUE(f->chkSalvarXMLEnvioResposta->isChecked());
  EXPECT_EQ(f->edtSenhaCertificado->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f->edtTokenProducao->echoMode(), QLineEdit::Password);
  // Opening the dialog writes nothing; the file appears only when the dialog closes.
  EXPECT_FALSE(ArquivoExiste(Ini()));

  f->close();  // the close box: homologation without a CSC asks nothing here
  // Closing by the close box showed no message at all.
  EXPECT_TRUE(respostas.Dialogos.empty());
  TMemIniFile ini(Ini());
  // Every key the dialog owns, in its section. Each one must exist after closing, even when its
  // value is a default or empty.
  const std::pair<const char*, const char*> chaves[] = {{"Envio", "IntervaloStatus_ON"},
                                                        {"Envio", "INTERV_VERIF_NOVA_NFCE"},
                                                        {"Envio", "INTERV_ENVIO_NFCE"},
                                                        {"Envio", "NUM_REPET_CHEC_INTERNET"},
                                                        {"Envio", "INTERV_CHECK_INTERNET"},
                                                        {"Envio", "INTERV_CHECK_THREAD"},
                                                        {"Envio", "AUTO_INICIAR"},
                                                        {"Certificado", "SSLLib"},
                                                        {"Certificado", "SSLType"},
                                                        {"Certificado", "CaminhoCertificado"},
                                                        {"Certificado", "Senha"},
                                                        {"Certificado", "NumSerie"},
                                                        {"Autorizado", "CNPJCPF"},
                                                        {"Geral", "AtualizarXMLCancelado"},
                                                        {"Geral", "ExibirErroSchema"},
                                                        {"Geral", "RetirarAcentos"},
                                                        {"Geral", "MostrarLog"},
                                                        {"Geral", "MostrarPOPUP"},
                                                        {"Geral", "IconTray"},
                                                        {"Geral", "EnviarInfRespTec"},
                                                        {"Geral", "SalvarRetorno"},
                                                        {"Geral", "IdToken"},
                                                        {"Geral", "TokenProducao"},
                                                        {"Geral", "TokenHomologacao"},
                                                        {"Geral", "PathSalvar"},
                                                        {"Geral", "OrdemFiltroNumeracao"},
                                                        {"WebService", "Ambiente"},
                                                        {"WebService", "TimeOut"},
                                                        {"WebService", "UF"},
                                                        {"WebService", "Tentativas"},
                                                        {"WebService", "Intervalo"},
                                                        {"WebService", "ChecarWebService"}};
  for (const auto& [secao, chave] : chaves)
    EXPECT_TRUE(ini.ValueExists(secao, chave)) << secao << "/" << chave;
  // Defaults as written: environment 1, SSL library code 6 (the row shown as libWinCrypt), timeout
  // 30 and auto start on.
  EXPECT_EQ(ini.ReadString("WebService", "Ambiente"), "1");
  EXPECT_EQ(ini.ReadString("Certificado", "SSLLib"), "6");
  EXPECT_EQ(ini.ReadString("WebService", "TimeOut"), "30");
  EXPECT_EQ(ini.ReadString("Envio", "AUTO_INICIAR"), "1");
}

TEST_F(FrmOpcoesTest, LoadsEditsAndSavesWithSecretsSealed) {
  // A file written by the configuration writer with non-default and out-of-range values, then read
  // back by the dialog.
  TConfiguracaoMonitor cfg;
  cfg.Ambiente = 0;
  cfg.TokenProducao = TBytesSeguros("CSC-PRODUCAO-123");
  cfg.IdToken = "000001";
  cfg.Senha = TBytesSeguros("pin-do-certificado");
  cfg.NumSerie = "0A1B";
  cfg.SSLLib = 5;
  cfg.SSLType = 7;
  cfg.CNPJCPF = "12345678909";  // a CPF
  cfg.UF = "PR";
  cfg.radioCores = 3;
  cfg.Tentativas = 9;  // outside the spin edit's bounds
  cfg.Intervalo = 1;
  cfg.TimeOut = 500;
  GravarConfiguracaoMonitor(Ini(), cfg);

  auto f = Abrir();
  EXPECT_EQ(f->rgpTipoAmbiente->ItemIndex(), 0);
  EXPECT_EQ(f->edtTokenProducao->text(), "CSC-PRODUCAO-123");
  // Library code 5 shows the row libOpenSSL, which the next test reaches with index 4. Likewise,
  // index 5 set below is saved as code 6.
  EXPECT_EQ(f->lkcSSLLib->currentText(), "libOpenSSL");
  EXPECT_EQ(f->lkcSSLType->currentText(), "SSH 2.0");
  // An 11-digit document selects the second inscription type and the CPF document kind.
  EXPECT_EQ(f->rdgTipoInscricao->ItemIndex(), 1);
  EXPECT_EQ(f->edtCNPJCPFAutorizado->Documento(), TPropTipoDoc::tdCPF);
  EXPECT_EQ(f->cbxUF->currentText(), "PR");
  // Out-of-range attempts (9) and interval (1) are both shown as 5, while a timeout of 500 is
  // shown as 120.
  EXPECT_EQ(f->spnQtdTentativasConsultaSEFAZ->value(), 5);
  EXPECT_EQ(f->spnIntervaloTentativasConsultaSEFAZ->value(), 5);
  EXPECT_EQ(f->seTimeOut->value(), 120);

  // Switching to environment 1 with a homologation CSC filled in means that OK asks nothing.
  f->edtTokenHomologacao->setText("CSC-HOMOLOG");
  f->rgpTipoAmbiente->SetItemIndex(1);
  f->lkcSSLLib->setCurrentIndex(5);
  f->cbxUF->setEditText("SC");
  f->chkShowPopUp->setChecked(true);
  f->btnOKClick();
  EXPECT_TRUE(respostas.Dialogos.empty());
  EXPECT_EQ(f->result(), QDialog::Accepted);

  const TConfiguracaoMonitor lido = LerConfiguracaoMonitor(Ini());
  EXPECT_EQ(lido.Ambiente, 1);
  EXPECT_EQ(lido.TokenHomologacao.str(), "CSC-HOMOLOG");
  // The production CSC and the certificate password were never retyped, yet they reach the file
  // unchanged.
  EXPECT_EQ(lido.TokenProducao.str(), "CSC-PRODUCAO-123");
  EXPECT_EQ(lido.Senha.str(), "pin-do-certificado");
  EXPECT_EQ(lido.SSLLib, 6);
  EXPECT_EQ(lido.SSLType, 7);
  EXPECT_EQ(lido.CNPJCPF, "12345678909");
  EXPECT_EQ(lido.UF, "SC");
  EXPECT_TRUE(lido.MostrarPOPUP);
  EXPECT_EQ(lido.Tentativas, 5);
  EXPECT_EQ(lido.radioCores, 3);  // not the dialog's key: kept
  // The raw file text must contain none of the three secrets, so none of them is written as plain
  // text.
  const std::string bruto = LerArquivo(Ini());
  for (const char* segredo : {"CSC-HOMOLOG", "CSC-PRODUCAO-123", "pin-do-certificado"})
    EXPECT_EQ(bruto.find(segredo), std::string::npos) << segredo;
}

// OK checks the CSC of the chosen environment; the close box does not.
TEST_F(FrmOpcoesTest, MissingCscAsksOnOkOnly) {
  struct Caso {
    int ambiente;
    std::string producao, homologacao;
    bool resposta;
    std::string pergunta;  // empty: none asked
    bool fecha;
  };
  const std::string prod =
      "Código de segurança do contribuinte (CSC) no ambiente de produção não foi informado, "
      "Morvanto "
      "permanecerá como Offline até que o mesmo seja informado. Deseja sair sem informar?";
  const std::string homolog =
      "Código de segurança do contribuinte (CSC) no ambiente de homologação não foi informado, "
      "Morvanto "
      "permanecerá como Offline até que o mesmo seja informado. Deseja sair sem informar?";
  // Case by case: a blank production CSC counts as missing. No keeps the dialog open and writes
  // nothing, while Yes closes it and writes the file. Environment 1 with only the production CSC
  // empty asks nothing, because only the chosen environment's CSC is checked.
  const Caso casos[] = {
      {0, " ", "h", false, prod, false},   {0, "", "h", true, prod, true},
      {1, "p", "", false, homolog, false}, {1, "p", "", true, homolog, true},
      {1, "", "h", false, "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pergunta + std::to_string(c.ambiente));
    // The file is removed before each case, so its existence afterwards shows whether this case
    // wrote it.
    std::remove(Ini().c_str());
    auto f = Abrir();
    f->rgpTipoAmbiente->SetItemIndex(c.ambiente);
    f->edtTokenProducao->setText(QString::fromStdString(c.producao));
    f->edtTokenHomologacao->setText(QString::fromStdString(c.homologacao));
    // The Yes or No answer that the recorded responses give to the question.
    respostas.Sim = c.resposta;
    f->btnOKClick();
    if (c.pergunta.empty()) {
      EXPECT_TRUE(respostas.Dialogos.empty());
    } else {
      ASSERT_EQ(respostas.Dialogos.size(), 1u);
      EXPECT_EQ(respostas.Dialogos[0].Titulo, "ATENÇÃO");
      EXPECT_EQ(respostas.Textos()[0], c.pergunta);
    }
    // Closing and writing the file happen together, only when no question was asked or Yes was
    // given.
    EXPECT_EQ(f->isVisible(), !c.fecha);
    EXPECT_EQ(ArquivoExiste(Ini()), c.fecha);
  }

  // The close box never asks and always writes.
  std::remove(Ini().c_str());
  auto f = Abrir();
  f->rgpTipoAmbiente->SetItemIndex(0);
  f->close();
  EXPECT_TRUE(respostas.Dialogos.empty());
  EXPECT_EQ(LerConfiguracaoMonitor(Ini()).Ambiente, 0);
}

TEST_F(FrmOpcoesTest, OpenSslEditsThePathAndTheOthersListTheStore) {
  auto f = Abrir();
  f->lkcSSLLib->setCurrentIndex(4);  // libOpenSSL
  // The OpenSSL row enables the PFX path and its browse button and disables the store search; row
  // 0 reverses all three.
  EXPECT_TRUE(f->edtCaminhoCertificado->isEnabled());
  EXPECT_TRUE(f->btnBuscarCaminhoCertificado->isEnabled());
  EXPECT_FALSE(f->btnBuscarNrSerieCertificado->isEnabled());
  f->lkcSSLLib->setCurrentIndex(0);
  EXPECT_FALSE(f->edtCaminhoCertificado->isEnabled());
  EXPECT_FALSE(f->btnBuscarCaminhoCertificado->isEnabled());
  EXPECT_TRUE(f->btnBuscarNrSerieCertificado->isEnabled());

  // Selecting the second inscription type switches the document field to CPF, with its mask and no
  // label caption.
  f->rdgTipoInscricao->SetItemIndex(1);
  EXPECT_EQ(f->edtCNPJCPFAutorizado->Documento(), TPropTipoDoc::tdCPF);
  EXPECT_EQ(f->edtCNPJCPFAutorizado->EditMask(), "!999.999.999-99;0;_");
  EXPECT_TRUE(f->edtCNPJCPFAutorizado->AutoLabel()->Caption().isEmpty());

  // The PFX file dialog fills the path.
  f->lkcSSLLib->setCurrentIndex(4);
  const std::string pfx = testing::CertificadosDeTeste().a1.pfx;
  // The file dialog is modal, so its answer is registered before the click that opens it; the
  // callback runs once the dialog is shown.
  teste::AoAbrirModal([pfx](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Selecione o Certificado");
    d->selectFile(QString::fromStdString(pfx));
    static_cast<QDialog*>(d)->accept();
  });
  f->btnBuscarCaminhoCertificadoClick();
  // The selected PFX path is copied into the path field unchanged.
  EXPECT_EQ(f->edtCaminhoCertificado->text().toStdString(), pfx);
}

// Takes the file addresses the desktop would open.
class TAbridorDeEnderecos : public QObject {
  Q_OBJECT
 public:
  // Every file address handed to the desktop, in order.
  std::vector<QUrl> abertos;
 public slots:
  // Must be a slot, because setUrlHandler below names it by the string "Abrir".
  void Abrir(const QUrl& url) { abertos.push_back(url); }
};

TEST_F(FrmOpcoesTest, BackupFolderIsChosenInTheFolderBrowserAndOpenedOnTheDesktop) {
  auto f = Abrir();
  const std::string backup = pasta.Caminho() + "backup";
  std::filesystem::create_directory(backup);
  f->edtCaminhoXMLEnvioRetorno->setText(QString::fromStdString(pasta.Caminho()));
  // Registers the answer for the next folder dialog; escolher decides between accepting the backup
  // folder and cancelling.
  const auto responder = [&](bool escolher) {
    teste::AoAbrirModal([&, escolher](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->windowTitle(), "Caminho dos Arquivos de Backup");
      EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
      EXPECT_EQ(d->labelText(QFileDialog::FileName), "Caminho do Arquivo");
      // It opens on the folder of the field.
      EXPECT_EQ(d->directory().absolutePath().toStdString() + "/", pasta.Caminho());
      // The browser is moved to the backup folder in both cases; only accepting makes that folder
      // the field's value.
      d->setDirectory(QString::fromStdString(backup));
      if (escolher)
        static_cast<QDialog*>(d)->accept();
      else
        static_cast<QDialog*>(d)->reject();
    });
  };
  // Cancelling leaves the field as it was.
  responder(false);
  f->btnCaminhoXMLEnvioRetorno->click();
  EXPECT_EQ(f->edtCaminhoXMLEnvioRetorno->text().toStdString(), pasta.Caminho());
  responder(true);
  f->btnCaminhoXMLEnvioRetorno->click();
  // Accepting writes the folder without a trailing separator.
  EXPECT_EQ(f->edtCaminhoXMLEnvioRetorno->text().toStdString(), backup);

  TAbridorDeEnderecos abridor;
  // File addresses go to the recorder instead of the real file manager while the two clicks run.
  QDesktopServices::setUrlHandler("file", &abridor, "Abrir");
  f->btnAbrirDiretorioXML->click();
  f->edtCaminhoXMLEnvioRetorno->setText(QString::fromStdString(backup + "/sumiu"));
  f->btnAbrirDiretorioXML->click();  // a folder that is not there is told, not opened
  QDesktopServices::unsetUrlHandler("file");
  // Only the existing folder was opened; the missing one produced a single message naming it.
  ASSERT_EQ(abridor.abertos.size(), 1u);
  EXPECT_EQ(abridor.abertos[0].toLocalFile().toStdString(), backup);
  ASSERT_EQ(respostas.Dialogos.size(), 1u);
  EXPECT_EQ(respostas.Dialogos[0].Texto,
            "Pasta dos arquivos de backup não encontrada: " + backup + "/sumiu");
}

TEST_F(FrmOpcoesTest, PictureDialogPreviewsTheJpegUnderTheCursor) {
  auto f = Abrir();
  TOpenPictureDialog& d = f->OpenPictureDialog();
  // Repeated calls return the same dialog, created on the first call.
  EXPECT_EQ(&d, &f->OpenPictureDialog());
  EXPECT_FALSE(d.isVisible());  // the window opens it for nobody
  EXPECT_EQ(d.nameFilters(), QStringList{"JPEG Image File (*.jpg *.jpeg)"});

  const std::string foto = pasta.Caminho() + "logo.jpg";
  QImage imagem(40, 20, QImage::Format_RGB32);
  imagem.fill(Qt::red);
  ASSERT_TRUE(imagem.save(QString::fromStdString(foto), "JPG"));
  // A file with a JPEG name but text content.
  GravarEmArquivo(pasta.Caminho() + "nota.jpg", "não é uma imagem");
  // A 40x20 picture gives a 160x80 preview, twice the size with the same 2:1 shape.
  emit d.currentChanged(QString::fromStdString(foto));
  EXPECT_EQ(d.Previa->pixmap().size(), QSize(160, 80));  // scaled to fit, shape kept
  emit d.currentChanged(QString::fromStdString(pasta.Caminho() + "nota.jpg"));
  // A file that does not decode as an image clears the preview.
  EXPECT_TRUE(d.Previa->pixmap().isNull());
}

// The store of the current user, in a folder of the test's own.
class FrmOpcoesStoreTest : public FrmOpcoesTest {
 protected:
  // The picker's store lives under XDG_DATA_HOME, so pointing that variable at a private folder
  // keeps the test away from the real user store.
  void SetUp() override {
    const char* anterior = std::getenv("XDG_DATA_HOME");
    // An unset variable is recorded as empty, so TearDown unsets it again; a variable that was set
    // but empty is also unset then.
    xdgAnterior = anterior ? anterior : "";
    setenv("XDG_DATA_HOME", dados.Caminho().c_str(), 1);
    // The folder that InstalarNaStore fills for the picker to list.
    store = dados.Caminho() + "nfce/certificados/my";
  }
  void TearDown() override {
    if (xdgAnterior.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", xdgAnterior.c_str(), 1);
  }
  // Opens the picker, checks what it lists and answers it.
  std::vector<std::vector<std::string>> Escolher(const std::unique_ptr<TfrmOpcoes>& f, bool ok) {
    // Every grid row, five cells each, with an empty string for a cell that has no item.
    std::vector<std::vector<std::string>> linhas;
    teste::AoAbrirModal([&linhas, ok](QWidget* w) {
      auto* p = qobject_cast<TfrSelecionarCertificado*>(w);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->windowTitle(), "Selecionar Certificado");
      for (int r = 0; r < p->StringGrid1->rowCount(); ++r) {
        linhas.emplace_back();
        for (int c = 0; c < 5; ++c) {
          const QTableWidgetItem* i = p->StringGrid1->item(r, c);
          linhas.back().push_back(i ? i->text().toStdString() : "");
        }
      }
      EXPECT_EQ(p->StringGrid1->horizontalHeaderItem(0)->text(), QString::fromUtf8("Num.Série"));
      EXPECT_EQ(p->StringGrid1->columnWidth(1), 250);
      EXPECT_TRUE(p->StringGrid1->selectionModel()->isRowSelected(0));
      (ok ? p->BitBtn2 : p->BitBtn1)->click();
    });
    // The click opens the picker modally; the callback above reads and answers it before this call
    // returns.
    f->btnBuscarNrSerieCertificadoClick();
    return linhas;
  }

  // A certificate whose subject names no CNPJ (the test authority's own).
  static testing::TCertificadoDeTeste SemCnpj() {
    // A default test certificate whose PEM is replaced by the authority's, so its subject carries
    // no CNPJ.
    testing::TCertificadoDeTeste c;
    c.certPem = testing::CertificadosDeTeste().caPem;
    return c;
  }

  teste::TPastaTemporaria dados;
  std::string store;
  std::string xdgAnterior;
};

TEST_F(FrmOpcoesStoreTest, PickerListsCertificatesWithACnpjAndInstallsTheChoice) {
  const auto& certs = testing::CertificadosDeTeste();
  testing::InstalarNaStore(store, "a_empresa", certs.a1);
  // The authority certificate is installed too, so a single listed row shows that it was filtered
  // out.
  testing::InstalarNaStore(store, "b_autoridade", SemCnpj());
  auto f = Abrir();
  f->edtNrSerieCertificadoDigital->setText("ANTERIOR");

  // Cancel first: the row is listed, but the field keeps its text.
  auto linhas = Escolher(f, false);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0][0], certs.a1.serie);
  EXPECT_EQ(linhas[0][2], certs.cnpj);
  EXPECT_EQ(linhas[0][3].size(), 10u);                             // DD/MM/YYYY
  EXPECT_EQ(f->edtNrSerieCertificadoDigital->text(), "ANTERIOR");  // Cancel changes nothing

  // OK takes the serial number of the selected first row, and closing writes it as NumSerie.
  Escolher(f, true);
  EXPECT_EQ(f->edtNrSerieCertificadoDigital->text().toStdString(), certs.a1.serie);
  f->close();
  EXPECT_EQ(LerConfiguracaoMonitor(Ini()).NumSerie, certs.a1.serie);
  EXPECT_TRUE(respostas.Dialogos.empty());
}

TEST_F(FrmOpcoesStoreTest, NoCertificateWithACnpjLeavesOneEmptyRowAndAStoreErrorIsShown) {
  testing::InstalarNaStore(store, "autoridade", SemCnpj());
  auto f = Abrir();
  f->edtNrSerieCertificadoDigital->setText("ANTERIOR");
  // With only the authority installed, no certificate has a CNPJ. The grid keeps its one empty
  // row, and OK on that row empties the field.
  const auto linhas = Escolher(f, true);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0], std::vector<std::string>(5, ""));
  EXPECT_EQ(f->edtNrSerieCertificadoDigital->text(), "");

  // A preset without a store listing: its error is shown, the field unchanged.
  f->edtNrSerieCertificadoDigital->setText("ANTERIOR");
  // With the OpenSSL row chosen, the store search fails; the failure is shown as an error message
  // that names LerCertificadosStore.
  f->lkcSSLLib->setCurrentIndex(4);  // libOpenSSL
  f->btnBuscarNrSerieCertificadoClick();
  ASSERT_EQ(respostas.Dialogos.size(), 1u);
  EXPECT_EQ(respostas.Dialogos[0].Tipo, TTipoDialogo::Erro);
  EXPECT_NE(respostas.Textos()[0].find("LerCertificadosStore"), std::string::npos);
  EXPECT_EQ(f->edtNrSerieCertificadoDigital->text(), "ANTERIOR");
}

}  // namespace
}  // namespace nfe

#include "frm_opcoes_test.moc"

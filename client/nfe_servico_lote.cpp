/*
 * Implements the shared half of the batch services: PrepararServico takes the layout version from
 * the first invoice, and DefinirURL reads that FVersaoDF, with the first invoice's model and
 * state, to pick the authorisation or reception layout and look up its address. On the way back,
 * NotaDaChave finds the invoice a protocol names and ProtocoloDaNota checks its digest.
 * GerarNFeProcessada then builds the nfeProc, attaches the protocol and saves the file.
 */
#include "client/nfe_servico_lote.h"

#include <filesystem>

#include "client/notas_fiscais.h"
#include "client/vevu_nfe.h"
#include "model/conversions.h"
#include "model/proc_nfe.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

TNFeServicoLote::TNFeServicoLote(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {}

void TNFeServicoLote::PrepararServico() {
  bool ok = false;
  // The configured version stays when the collection is empty or the first invoice's version does
  // not parse (ok false).
  FVersaoDF = FPConfiguracoesNFe->Geral().VersaoDF();
  if (FNotasFiscais->Count() > 0) {
    const TpcnVersaoDF versao = NumberToVersaoDF(FNotasFiscais->Items(0).NFe().infNFe.Versao(), ok);
    if (ok) FVersaoDF = versao;
  }
  // The header as it stood before the base preparation; it is put back only for versions before
  // 4.00, so invoices in 4.00 send no header whatever the base left there.
  const std::string cabecalho = FPHeaderElement;
  TNFeWebService::PrepararServico();
  // The header follows the invoices' layout, not the configured one.
  FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? cabecalho : std::string();
}

void TNFeServicoLote::DefinirURL() {
  const TConfiguracoesNFe& conf = *FPConfiguracoesNFe;
  TpcnModeloDF modelo = conf.Geral().ModeloDF();
  int uf = conf.WebServices().UFCodigo();
  if (FNotasFiscais->Count() > 0) {
    const TNFe& nfe = FNotasFiscais->Items(0).NFe();
    bool ok = false;
    // The numeric model goes through its text code so CodeToModeloDF can be reused; an unknown
    // code falls back to NF-e.
    modelo = CodeToModeloDF(std::to_string(nfe.Ide.modelo), ok);
    if (!ok) modelo = TpcnModeloDF::moNFe;
    // The first invoice's state replaces the configured one, and an environment mismatch raises
    // before any address is looked up.
    uf = nfe.Ide.cUF;
    if (nfe.Ide.tpAmb != conf.WebServices().Ambiente())
      throw EVEVuNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
          "(Configuracoes.WebServices.Ambiente)");
  }

  double versao = VersaoDFToNumber(FVersaoDF);
  FTpAmb = conf.WebServices().Ambiente();
  FPVersaoServico.clear();
  FPURL.clear();
  FPLayout =
      TVEVuNFe::EhAutorizacao(FVersaoDF, modelo, uf) ? LayoutAutorizacao() : LayoutRecepcao();
  std::string siglaUF;
  // The two contingency forms have their own table entries in place of the state's abbreviation.
  switch (conf.Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN:
      siglaUF = "SVC-AN";
      break;
    case TpcnTipoEmissao::teSVCRS:
      siglaUF = "SVC-RS";
      break;
    default:
      siglaUF = UFCodeToSigla(uf);
  }
  Owner().TabelaServicos().LerServicoDeParams(ModeloDFToName(modelo), siglaUF, FTpAmb,
                                              LayOutToServiceName(FPLayout), versao, FPURL,
                                              FPServico, FPSoapAction);
  // Formatted only after the lookup, with two decimals and a point, so version 4 gives "4.00".
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

NotaFiscal* TNFeServicoLote::NotaDaChave(const std::string& AChave) {
  // Only the digits are compared, so a key with a letter prefix still matches the invoice whose
  // NumID is its digits; the first match wins.
  const std::string chave = SoDigitos(AChave);
  for (int i = 0; i < FNotasFiscais->Count(); ++i)
    if (FNotasFiscais->Items(i).NumID() == chave) return &FNotasFiscais->Items(i);
  return nullptr;
}

std::string DivergenciaDoDigest(const NotaFiscal& Nota, const std::string& digVal) {
  // Another digest means the authority holds another version of this
  // invoice: its protocol here would pass this text off as authorised,
  // whatever the check setting says.
  if (DigestDoProtocoloConfere(digVal, Nota.NFe().signature.DigestValue)) return "";
  return "DigestValue do documento " + Nota.NumID() + " não confere.";
}

void CopiarProtocolo(const TProcNFe& de, TProcNFe& para) {
  // Only the protocol's fields are copied; the destination's XML_NFe, XML_prot and Versao are left
  // as they were.
  para.tpAmb = de.tpAmb;
  para.verAplic = de.verAplic;
  para.chNFe = de.chNFe;
  para.dhRecbto = de.dhRecbto;
  para.nProt = de.nProt;
  para.digVal = de.digVal;
  para.cStat = de.cStat;
  para.xMotivo = de.xMotivo;
  para.cMsg = de.cMsg;
  para.xMsg = de.xMsg;
}

bool TNFeServicoLote::ProtocoloDaNota(const NotaFiscal& Nota, const std::string& digVal) {
  const std::string divergencia = DivergenciaDoDigest(Nota, digVal);
  if (divergencia.empty()) return true;
  // With ValidarDigest on, the mismatch raises here and FPMsg is not touched.
  if (FPConfiguracoesNFe->Geral().ValidarDigest()) throw EVEVuNFeException(divergencia);
  FPMsg = divergencia;
  return false;
}

void TNFeServicoLote::GerarNFeProcessada(NotaFiscal& Nota, const TProcNFe& Protocolo,
                                         const std::string& XMLprot) {
  TProcNFe proc;
  // The declaration is stripped so the signed text can sit inside the nfeProc.
  proc.XML_NFe = XmlSemDeclaracao(Nota.XMLAssinado(), false);
  proc.XML_prot = XMLprot;
  proc.Versao = FPVersaoServico;
  AplicarOpcoesGerador(proc.Gerador);
  if (!proc.GerarXML())
    throw EVEVuNFeException("Falha ao gerar o XML processado da NF-e " + Nota.NumID() + ":\r\n" +
                            JoinLines(proc.Gerador.ListaDeAlertas));
  // An invoice is authorised only together with the document that proves it.
  CopiarProtocolo(Protocolo, Nota.NFe().procNFe);
  Nota.XMLOriginal(proc.Gerador.ArquivoFormatoXML);

  const TArquivosConfNFe& arquivos = FPConfiguracoesNFe->Arquivos();
  // Saving stops here when saving is off, or when only processed invoices are saved and this one
  // is not.
  if (!arquivos.Salvar() || (arquivos.SalvarApenasNFeProcessadas() && !Nota.Processada())) return;
  try {
    std::string gravado;
    // An existing file of the invoice is overwritten with the nfeProc. The write under the
    // computed full name happens only when that name differs, so the same path is never written
    // twice.
    if (!Nota.NomeArq().empty() && std::filesystem::exists(Nota.NomeArq())) {
      gravado = Nota.NomeArq();
      Owner().Gravar(gravado, Nota.XMLOriginal());
    }
    if (Nota.CalcularNomeArquivoCompleto() != gravado) Nota.GravarXML();
  } catch (const std::exception& e) {
    // The invoice is authorised all the same and carries its nfeProc: a file
    // that could not be written must not make the caller take it for
    // refused and issue it again.
    FazerLog("ERRO: NF-e " + Nota.NumID() +
                 " autorizada, mas o XML processado não foi salvo: " + e.what(),
             false);
  }
}

}  // namespace nfe

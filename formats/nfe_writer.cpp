/*
 * Writes one NF-e as XML text through the shared generator and, when asked, the TXT records beside
 * it. GerarXml first builds the access key and writes the ID, check digit and numeric code back
 * into the document. It then loads the TXT table for the layout version and opens the wrappers.
 * The Escrever* routines follow in layout order, then the QR-code group, the signature and the
 * protocol. The constructor's generator settings last across runs, while alerts and both outputs
 * are reset on each call. A run succeeds when no alert was raised.
 */
#include "formats/nfe_writer.h"

#include <string>
#include <string_view>

#include "formats/nfe_txt_layout.h"
#include "model/access_key.h"
#include "model/codes.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

// Both the nfeProc and the NFe opening tags carry this namespace; infNFe does not.
constexpr std::string_view kXmlnsNFe = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

}  // namespace

TNFeW::TNFeW(TNFe& owner) : NFe(owner) {
  // A list of group openings delimited by "|" on both sides; EscreverForDia appends "forDia|" to
  // it and relies on the trailing "|".
  Gerador.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  Gerador.Opcoes.QuebraLinha = ";";
}

// Only the digits of the ID are kept, so "NFe3526…123" gives "3526…123-nfe.xml".
std::string TNFeW::ObterNomeArquivo() const { return SoDigitos(NFe.infNFe.ID) + "-nfe.xml"; }

bool TNFeW::GerarXml() {
  // Cleared first so the result reflects this run only; the signature's own alerts live in its own
  // generator.
  Gerador.ListaDeAlertas.clear();

  FUsar_tcDe4 = VersaoAoMenos(3.10);
  const std::string versaoStr = NFe.infNFe.VersaoStr();
  // VersaoStr is the attribute text versao="4.00"; characters 9 to 12 give "4.00", the key that
  // ObterRegistrosLayoutTXT expects.
  FVersao = Copy(versaoStr, 9, 4);

  // The access key: the issuing office's CNPJ stands for the issuer's on a
  // stand-alone invoice; a cNF of 0 draws a fresh code that is kept below.
  TIde& ide = NFe.Ide;
  const std::string& numero = NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
  FChaveNFe = MontarChaveAcesso(ide.cUF, ide.dEmi, numero, ide.serie, ide.nNF,
                                static_cast<int>(StrToIntDef(TipoEmissaoToCode(ide.tpEmis), 0)),
                                ide.cNF, ide.modelo, -1);
  NFe.infNFe.ID = "NFe" + FChaveNFe;
  // The check digit and numeric code are read back from the finished ID so that ide matches the
  // key, including a code drawn when cNF was 0.
  ide.cDV = DigitoDaChave(NFe.infNFe.ID);
  ide.cNF = CodigoNumericoDaChave(NFe.infNFe.ID);

  // Without records the generator's TXT side stays idle.
  Gerador.LayoutArquivoTXT.clear();
  if (Opcoes.GerarTXTSimultaneamente) Gerador.LayoutArquivoTXT = ObterRegistrosLayoutTXT(FVersao);

  // Both outputs are emptied so repeated GerarXml calls on one writer do not pile up text.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();

  bool comProtocolo = !NFe.procNFe.nProt.empty();
  // A protocol is written only if its digVal matches the signature's DigestValue; otherwise only
  // the bare NFe is written.
  if (comProtocolo && !DigestDoProtocoloConfere(NFe.procNFe.digVal, NFe.signature.DigestValue)) {
    AlertarSemProtocoloProprio(Gerador);  // the document goes out without it
    comProtocolo = false;
  }
  if (comProtocolo) Gerador.wGrupo("nfeProc " + versaoStr + " " + std::string(kXmlnsNFe));
  Gerador.wGrupo("NFe " + std::string(kXmlnsNFe));
  Gerador.wGrupo("infNFe " + versaoStr + " Id=\"" + NFe.infNFe.ID + "\"");

  EscreverIde();
  EscreverEmit();
  EscreverAvulsa();
  // Any model other than 65 always gets dest; an NFC-e (65) gets it only when the buyer has a
  // CNPJ/CPF or a foreign ID, or the address is "EX".
  if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() ||
      NFe.Dest.EnderDest.UF == "EX" || ide.modelo != 65)
    EscreverDest();
  EscreverRetirada();
  EscreverEntrega();
  EscreverAutXML();
  EscreverDet();
  EscreverTotal();
  EscreverTransp();
  EscreverCobr();
  // Payment is written from 3.00 for models other than 55, and from 4.00 for every model.
  if ((VersaoAoMenos(3.00) && ide.modelo != 55) || VersaoAoMenos(4.00)) EscreverPag();
  if (VersaoAoMenos(4.00)) EscreverInfIntermed();
  EscreverInfAdic();
  EscreverExporta();
  EscreverCompra();
  EscreverCana();
  if (VersaoAoMenos(4.00)) EscreverInfRespTec();

  Gerador.wGrupo("/infNFe");

  if (!NFe.infNFeSupl.qrCode.empty()) {
    Gerador.wGrupo("infNFeSupl");
    std::string qrCode = NFe.infNFeSupl.qrCode;
    // A QR code without "?p=" is wrapped in CDATA, and any other is markup-escaped.
    if (qrCode.find("?p=") == std::string::npos)
      qrCode = "<![CDATA[" + qrCode + "]]>";
    else
      qrCode = EscaparMarcacao(qrCode);
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, qrCode,
                   "Texto com o QR-Code impresso no DANFE NFC-e.", false);
    if (VersaoAoMenos(4.00))
      Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX03", "urlChave", 21, 85, 1,
                     EscaparMarcacao(NFe.infNFeSupl.urlChave),
                     "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    Gerador.wGrupo("/infNFeSupl");
  }

  TSignature& assinatura = NFe.signature;
  // A signature with only some of its three parts counts neither as signed nor as unsigned, so
  // both conditional options leave it out.
  const bool assinada = !assinatura.DigestValue.empty() && !assinatura.SignatureValue.empty() &&
                        !assinatura.X509Certificate.empty();
  const bool semAssinatura = assinatura.DigestValue.empty() && assinatura.SignatureValue.empty() &&
                             assinatura.X509Certificate.empty();
  bool gerarAssinatura = false;
  switch (Opcoes.GerarTagAssinatura) {
    case TpcnTagAssinatura::taSempre:
      gerarAssinatura = true;
      break;
    case TpcnTagAssinatura::taNunca:
      gerarAssinatura = false;
      break;
    case TpcnTagAssinatura::taSomenteSeAssinada:
      gerarAssinatura = assinada;
      break;
    case TpcnTagAssinatura::taSomenteParaNaoAssinada:
      gerarAssinatura = semAssinatura;
      break;
  }
  if (gerarAssinatura) {
    // With an ID of "NFe" plus 44 digits, the URI is "#" followed by the ID.
    assinatura.URI = "#NFe" + SoDigitos(NFe.infNFe.ID);
    assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    assinatura.GerarXML();  // its alerts are its own
    // The signature's XML is inserted as raw text and is not run through field checks.
    Gerador.wTexto(assinatura.Gerador.ArquivoFormatoXML);
  }

  Gerador.wGrupo("/NFe");

  if (comProtocolo) {
    const TProcNFe& proc = NFe.procNFe;
    std::string dhRecbto = TextoDataHoraXML(proc.dhRecbto);
    // From 3.10 the receipt time carries the UTC offset of the state given by cUF.
    if (VersaoAoMenos(3.10)) dhRecbto += DeslocamentoUTC(SiglaUFDoCodigo(ide.cUF), proc.dhRecbto);
    std::string protocolo = "<protNFe " + versaoStr + "><infProt>";
    protocolo += "<tpAmb>" + TipoAmbienteToCode(proc.tpAmb) + "</tpAmb>";
    protocolo += "<verAplic>" + EscaparMarcacao(proc.verAplic) + "</verAplic>";
    protocolo += "<chNFe>" + EscaparMarcacao(proc.chNFe) + "</chNFe>";
    protocolo += "<dhRecbto>" + dhRecbto + "</dhRecbto>";
    protocolo += "<nProt>" + EscaparMarcacao(proc.nProt) + "</nProt>";
    protocolo += "<digVal>" + EscaparMarcacao(proc.digVal) + "</digVal>";
    protocolo += "<cStat>" + std::to_string(proc.cStat) + "</cStat>";
    protocolo += "<xMotivo>" + EscaparMarcacao(proc.xMotivo) + "</xMotivo>";
    // cMsg and xMsg go out as a pair whenever either one is set.
    if (proc.cMsg >= 1 || !proc.xMsg.empty()) {
      protocolo += "<cMsg>" + std::to_string(proc.cMsg) + "</cMsg>";
      protocolo += "<xMsg>" + EscaparMarcacao(proc.xMsg) + "</xMsg>";
    }
    protocolo += "</infProt></protNFe>";
    Gerador.wTexto(protocolo);
    Gerador.wGrupo("/nfeProc");
  }

  // Runs last, once every group is closed, so the TXT records get the final ID in their ID slot.
  Gerador.gtAjustarRegistros(NFe.infNFe.ID);
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace nfe

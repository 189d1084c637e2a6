/*
 * Builds the receipt query's request XML with a TGerador and reads the reply into TRetConsReciDFe,
 * with one TProtDFeCollectionItem per protocol. The group tag given to each constructor is
 * appended to element names (consReci, retConsReci, prot, ch), so one pair of classes serves each
 * document kind. Protocols are read only when the reply's cStat is 104; afterwards each protocol
 * whose key appears more than once is marked with ProtocoloEmDobro.
 */
#include "client/cons_reci_dfe.h"

#include <exception>

#include "client/protocolo_autorizacao.h"
#include "model/document_codes.h"
#include "model/leitor_xml.h"
#include "platform/text.h"

namespace nfe {

TConsReciDFe::TConsReciDFe(const std::string& AVersao, const std::string& ANameSpace,
                           const std::string& AtagGrupoMsg)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg) {}

bool TConsReciDFe::GerarXML() {
  TGerador& g = FGerador;
  // The output is cleared first so a second call does not append a second request to the first.
  g.ArquivoFormatoXML.clear();
  g.wGrupo("consReci" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\"");
  g.wCampo(TpcnTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(FtpAmb),
           "Identificação do Ambiente");
  // The receipt is written as a fixed 15-character field.
  g.wCampo(TpcnTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, FnRec, "Numero do recibo");
  g.wGrupo("/consReci" + FtagGrupoMsg);
  return g.ListaDeAlertas.empty();
}

// Only the receipt's digits name the file, so other characters in nRec never reach the file name.
std::string TConsReciDFe::ObterNomeArquivo() const { return SoDigitos(FnRec) + "-ped-rec.xml"; }

bool TRetConsReciDFe::LerXML() {
  TLeitorXml leitor;
  // The reply is parsed only when the file loaded, thanks to the short-circuit.
  return leitor.Carregar(FLeitor.Arquivo()) && LerXML(leitor.Raiz());
}

bool TRetConsReciDFe::LerXML(const xmlNode* de) {
  try {
    using X = TLeitorXml;
    using T = TpcnTipoCampo;
    // The answer element is searched for under the given node; without it nothing is read and the
    // result is False.
    const xmlNode* r = X::Procurar(de, "retConsReci" + FtagGrupoMsg);
    if (!r) return false;
    Fversao = X::Atributo(r, "versao");
    bool ok = false;
    FtpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
    FverAplic = X::Campo(r, T::tcStr, "verAplic").AsString();
    FnRec = X::Campo(r, T::tcStr, "nRec").AsString();
    FcStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
    FxMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
    FcUF = X::Campo(r, T::tcInt, "cUF").AsInteger();
    FcMsg = X::Campo(r, T::tcInt, "cMsg").AsInteger();
    FxMsg = X::Campo(r, T::tcStr, "xMsg").AsString();

    // The list is emptied on each read so protocols from an earlier reply do not remain.
    FProtDFe.Clear();
    if (FcStat == 104) {
      for (const xmlNode* prot : ProtocolosDoRetorno(r, "prot" + FtagGrupoMsg)) {
        TProtDFeCollectionItem& item = FProtDFe.Add();
        // The element the fields come from is the one handed on.
        item.XMLprotDFe = TextoDoProtocolo(prot);
        const xmlNode* inf = X::Filho(prot, "infProt");
        // A protocol with no infProt keeps only its raw XML and empty fields.
        if (!inf) continue;
        item.Id = X::Atributo(inf, "Id");
        item.tpAmb = CodeToTipoAmbiente(X::Texto(inf, "tpAmb"), ok);
        item.verAplic = X::Campo(inf, T::tcStr, "verAplic").AsString();
        item.chDFe = X::Campo(inf, T::tcStr, "ch" + FtagGrupoMsg).AsString();
        item.dhRecbto = X::Campo(inf, T::tcDatHor, "dhRecbto").AsDateTime();
        item.nProt = X::Campo(inf, T::tcStr, "nProt").AsString();
        item.digVal = X::Campo(inf, T::tcStr, "digVal").AsString();
        item.cStat = X::Campo(inf, T::tcInt, "cStat").AsInteger();
        item.xMotivo = X::Campo(inf, T::tcStr, "xMotivo").AsString();
        item.cMSg = X::Campo(inf, T::tcInt, "cMsg").AsInteger();
        item.xMsg = X::Campo(inf, T::tcStr, "xMsg").AsString();
        // Protocols whose status counts as an authorisation are checked for missing key, number,
        // date or digest, and FaltaNoProtocolo gives the reason.
        if (StatusDeAutorizacao(item.cStat))
          item.MotivoSemAutorizacao =
              FaltaNoProtocolo(item.cStat, item.chDFe, item.nProt, item.dhRecbto, item.digVal);
      }
      // Two protocols of one key leave no way to tell which the authority gave.
      for (TProtDFeCollectionItem& item : FProtDFe) {
        // Each item counts itself, so a count above one means another protocol carries the same
        // key; empty keys are skipped, and the mark replaces any earlier reason.
        int daChave = 0;
        for (const TProtDFeCollectionItem& outro : FProtDFe) daChave += outro.chDFe == item.chDFe;
        if (!item.chDFe.empty() && daChave > 1)
          item.MotivoSemAutorizacao = ProtocoloEmDobro(item.chDFe);
      }
    }
  } catch (const std::exception&) {
    // Any std::exception while reading fields gives False; fields read before it keep their new
    // values.
    return false;
  }
  return true;
}

}  // namespace nfe

#include "client/ret_evento_nfe.h"

#include "platform/xml_text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

std::string Texto(TLeitor& l, const char* tag) { return l.rCampo(T::tcStr, tag).AsString(); }
int Inteiro(TLeitor& l, const char* tag) { return l.rCampo(T::tcInt, tag).AsInteger(); }
TDateTime DataHora(TLeitor& l, const char* tag) {
  return l.rCampo(T::tcDatHor, tag).AsDateTime();
}

void LerDetalhe(TLeitor& l, TDetEvento& d) {
  bool ok = false;
  d.descEvento = Texto(l, "descEvento");
  d.xCorrecao = Texto(l, "xCorrecao");
  d.xCondUso(Texto(l, "xCondUso"));
  d.nProt = Texto(l, "nProt");
  d.xJust = Texto(l, "xJust");
  d.chNFeRef = Texto(l, "chNFeRef");
  d.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
  d.tpAutor = CodeToTipoAutor(Texto(l, "tpAutor"), ok);
  d.verAplic = Texto(l, "verAplic");
  d.dhEmi = DataHora(l, "dhEmi");
  d.tpNF = CodeToTipoNFe(Texto(l, "tpNF"), ok);
  d.IE = Texto(l, "IE");
  d.dhEntrega = DataHora(l, "dhEntrega");
  d.nDoc = Texto(l, "nDoc");
  d.xNome = Texto(l, "xNome");
  d.latGPS = l.rCampo(T::tcDe6, "latGPS").AsFloat();
  d.longGPS = l.rCampo(T::tcDe6, "longGPS").AsFloat();
  d.hashComprovante = Texto(l, "hashComprovante");
  d.dhHashComprovante = DataHora(l, "dhHashComprovante");
  d.nProtEvento = Texto(l, "nProtEvento");
  d.tpAutorizacao = CodeToAutorizacao(Texto(l, "tpAutorizacao"), ok);
  if (!l.rExtrai(4, "dest").empty()) {
    d.dest.UF = Texto(l, "UF");
    d.dest.CNPJCPF = l.rCampoCNPJCPF();
    d.dest.idEstrangeiro = Texto(l, "idEstrangeiro");
    d.dest.IE = Texto(l, "IE");
    d.vNF = l.rCampo(T::tcDe2, "vNF").AsCurrency();
    d.vICMS = l.rCampo(T::tcDe2, "vICMS").AsCurrency();
    d.vST = l.rCampo(T::tcDe2, "vST").AsCurrency();
  }
  for (int i = 1; !l.rExtrai(4, "autXML", "", i).empty(); ++i)
    d.autXML.New().CNPJCPF = l.rCampoCNPJCPF();
}

void LerEvento(TLeitor& l, TInfEvento& e, TSignature& s) {
  bool ok = false;
  if (!l.rExtrai(2, "infEvento").empty()) {
    e.id = l.rAtributo("Id", "infEvento");
    e.cOrgao(Inteiro(l, "cOrgao"));
    e.tpAmb = CodeToTipoAmbiente(Texto(l, "tpAmb"), ok);
    e.CNPJ = Texto(l, "CNPJ");
    if (e.CNPJ.empty()) e.CNPJ = Texto(l, "CPF");
    e.chNFe = Texto(l, "chNFe");
    e.dhEvento = DataHora(l, "dhEvento");
    e.tpEvento = CodeToTpEventoNFe(Texto(l, "tpEvento"), ok);
    e.nSeqEvento = Inteiro(l, "nSeqEvento");
    e.versaoEvento = l.rCampo(T::tcDe2, "verEvento").AsString();
    if (!l.rExtrai(3, "detEvento").empty()) LerDetalhe(l, e.detEvento);
  }
  if (!l.rExtrai(2, "Signature").empty()) {
    s.URI = l.rAtributo("Reference URI=");
    s.DigestValue = Texto(l, "DigestValue");
    s.SignatureValue = Texto(l, "SignatureValue");
    s.X509Certificate = Texto(l, "X509Certificate");
  }
}

void LerRetorno(TLeitor& l, TRetInfEvento& r) {
  bool ok = false;
  r.XML = XmlParaUTF8(l.Grupo());
  r.Id = l.rAtributo("Id", "infEvento");
  r.tpAmb = CodeToTipoAmbiente(Texto(l, "tpAmb"), ok);
  r.verAplic = Texto(l, "verAplic");
  r.cOrgao = Inteiro(l, "cOrgao");
  r.cStat = Inteiro(l, "cStat");
  r.xMotivo = Texto(l, "xMotivo");
  r.chNFe = Texto(l, "chNFe");
  r.tpEvento = CodeToTpEventoNFe(Texto(l, "tpEvento"), ok);
  r.xEvento = Texto(l, "xEvento");
  r.nSeqEvento = Inteiro(l, "nSeqEvento");
  r.CNPJDest = Texto(l, "CNPJDest");
  if (r.CNPJDest.empty()) r.CNPJDest = Texto(l, "CPFDest");
  r.emailDest = Texto(l, "emailDest");
  r.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
  r.dhRegEvento = DataHora(l, "dhRegEvento");
  r.nProt = Texto(l, "nProt");
  for (int i = 1; !l.rExtrai(3, "chNFePend", "", i).empty(); ++i)
    r.chNFePend.New().ChavePend = Texto(l, "chNFePend");
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  bool resultado = false;
  try {
    TLeitor& l = Leitor;
    l.SetGrupo(l.Arquivo());
    if (!l.rExtrai(1, "evento").empty()) {
      LerEvento(l, InfEvento, signature);
      resultado = true;
    }
    std::string raiz = "retEnvEvento";
    if (l.rExtrai(1, raiz).empty()) {
      raiz = "retEvento";
      if (l.rExtrai(1, raiz).empty()) return resultado;
    }
    versao = l.rAtributo("versao", raiz);
    idLote = l.rCampo(T::tcInt64, "idLote").AsInt64();
    bool ok = false;
    tpAmb = CodeToTipoAmbiente(Texto(l, "tpAmb"), ok);
    verAplic = Texto(l, "verAplic");
    cOrgao = Inteiro(l, "cOrgao");
    cStat = Inteiro(l, "cStat");
    xMotivo = Texto(l, "xMotivo");
    for (int k = 1; !l.rExtrai(2, "infEvento", "", k).empty(); ++k)
      LerRetorno(l, retEvento.New().RetInfEvento);
    resultado = true;
  } catch (const std::exception&) {
    return false;
  }
  return resultado;
}

}  // namespace nfe

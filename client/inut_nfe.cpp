/*
 * Writes the request that voids a range of NF-e numbers, reads it back and reads the authority's
 * reply to it. TinutNFe::GerarXML builds the Id from state, year, issuer document, model, series
 * and range, then writes inutNFe through Gerador, adding the signature text only when a signature
 * URI is set. LerXMLFromString fills the request fields with Leitor, then passes the same text to
 * TRetInutNFe and copies its answer into RetInutNFe. TRetInutNFe reads with a tree reader and
 * accepts either a bare reply or a stored request followed by its reply.
 */
#include "client/inut_nfe.h"

#include "model/fiscal_text.h"
#include "model/leitor_xml.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
using T = TpcnTipoCampo;

// Mato Grosso accepts an individual's CPF in the CNPJ's place.
constexpr int UFAceitaCPF = 51;

}  // namespace

// The Id is "ID", 2 digits of state, 2 of year, 14 of document, 2 of model, 3 of series and 9 each
// for the first and last numbers: 43 characters when every part has its full width.
bool TinutNFe::GerarXML() {
  std::string documento = SoDigitos(CNPJ);
  // In that state an 11-digit CPF is padded with "000" to 14 digits, so the Id keeps its length.
  if (cUF == UFAceitaCPF && documento.size() == 11) documento = "000" + documento;
  ID = "ID" + NumeroComZeros(cUF, 2) + Copy(NumeroComZeros(ano, 4), 3, 2) + documento +
       NumeroComZeros(modelo, 2) + NumeroComZeros(serie, 3) + NumeroComZeros(nNFIni, 9) +
       NumeroComZeros(nNFFin, 9);

  TGerador& g = Gerador;
  // Cleared so that writing again replaces the text and alerts instead of adding to them.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  // Groups opened with attributes: a batch written again must not leave
  // the alert path longer each time.
  g.FecharGruposComAtributos = true;
  g.wGrupo(std::string("inutNFe xmlns=\"") + NameSpaceNFe + "\" versao=\"" + Versao + "\"");
  g.wGrupo("infInut Id=\"" + ID + "\"");
  // A shorter Id means some part, most likely the document, came out short.
  if (ID.size() < 43) g.wAlerta("DP04", "ID", "", "ID de inutilização inválido");
  g.wCampo(T::tcStr, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteToCode(tpAmb),
           "Identificação do Ambiente");
  g.wCampo(T::tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  g.wCampo(T::tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!CodigoUFValido(cUF))
    g.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
  // The member itself is changed: 2023 becomes 23 and stays 23 for later calls.
  if (ano > 2000) ano -= 2000;
  g.wCampo(T::tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  // Here the raw digits go to wCampoCNPJCPF, not the padded document, and no CNPJ check is made.
  if (cUF == UFAceitaCPF) {
    g.wCampoCNPJCPF("DP09", "DP09", SoDigitos(CNPJ));
  } else {
    g.wCampo(T::tcEsp, "DP09", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)");
    if (!CNPJValido(documento)) g.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  }
  g.wCampo(T::tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  g.wCampo(T::tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  g.wCampo(T::tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  g.wCampo(T::tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  // Only an alert; both numbers are still written.
  if (nNFIni > nNFFin)
    g.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  g.wCampo(T::tcStr, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
  g.wGrupo("/infInut");
  // The signature inherits the request's indentation so the appended text matches it.
  if (!signature.URI.empty()) {
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  g.wGrupo("/inutNFe");
  return g.ListaDeAlertas.empty();
}

// The digits of the Id, without "ID", followed by the request suffix.
std::string TinutNFe::ObterNomeArquivo() const { return SoDigitos(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
  TLeitor leitor;
  leitor.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(leitor.Arquivo());
}

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
  TLeitor& l = Leitor;
  l.SetArquivo(AXML);
  // The whole text is set as the group, so the first extractions search all of it.
  l.SetGrupo(AXML);
  bool ok = false;
  // The version sits on the root element, not on infInut.
  if (!l.rExtrai(1, "inutNFe").empty()) Versao = l.rAtributo("versao", "inutNFe");
  // The request fields are set only when an infInut is found; otherwise they keep their values.
  if (!l.rExtrai(1, "infInut").empty()) {
    XML = AXML;
    ID = l.rAtributo("Id", "infInut");
    tpAmb = CodeToTipoAmbiente(l.rCampo(T::tcStr, "tpAmb").AsString(), ok);
    cUF = l.rCampo(T::tcInt, "cUF").AsInteger();
    ano = l.rCampo(T::tcInt, "ano").AsInteger();
    CNPJ = cUF == UFAceitaCPF ? l.rCampoCNPJCPF() : l.rCampo(T::tcStr, "CNPJ").AsString();
    modelo = l.rCampo(T::tcInt, "mod").AsInteger();
    serie = l.rCampo(T::tcInt, "serie").AsInteger();
    nNFIni = l.rCampo(T::tcInt, "nNFIni").AsInteger();
    nNFFin = l.rCampo(T::tcInt, "nNFFin").AsInteger();
    xJust = l.rCampo(T::tcStr, "xJust").AsString();
  }
  if (!l.rExtrai(1, "Signature").empty()) {
    signature.URI = l.rAtributo("Reference URI=");
    signature.DigestValue = l.rCampo(T::tcStr, "DigestValue").AsString();
    signature.SignatureValue = l.rCampo(T::tcStr, "SignatureValue").AsString();
    signature.X509Certificate = l.rCampo(T::tcStr, "X509Certificate").AsString();
  }
  // The same text is also read as a reply, and that reading alone decides the result.
  TRetInutNFe retorno;
  retorno.Leitor.SetArquivo(AXML);
  const bool resultado = retorno.LerXml();
  // A text with only a reply still provides the Id and environment.
  if (ID.empty()) {
    ID = retorno.Id;
    tpAmb = retorno.tpAmb;
  }
  RetInutNFe.Id = retorno.Id;
  RetInutNFe.tpAmb = retorno.tpAmb;
  RetInutNFe.verAplic = retorno.verAplic;
  RetInutNFe.cStat = retorno.cStat;
  RetInutNFe.xMotivo = retorno.xMotivo;
  RetInutNFe.cUF = retorno.cUF;
  RetInutNFe.xJust = retorno.xJust;
  RetInutNFe.ano = retorno.ano;
  RetInutNFe.CNPJ = retorno.CNPJ;
  RetInutNFe.Modelo = retorno.Modelo;
  RetInutNFe.Serie = retorno.Serie;
  RetInutNFe.nNFIni = retorno.nNFIni;
  RetInutNFe.nNFFin = retorno.nNFFin;
  RetInutNFe.dhRecbto = retorno.dhRecbto;
  RetInutNFe.nProt = retorno.nProt;
  return resultado;
}

// Text that does not parse gives false before any field is read.
bool TRetInutNFe::LerXml() {
  TLeitorXml leitor;
  return leitor.Carregar(Leitor.Arquivo()) && LerXml(leitor.Raiz());
}

bool TRetInutNFe::LerXml(const xmlNode* de) {
  try {
    using X = TLeitorXml;
    bool ok = false;
    // The request's Id, when the text holds the request.
    if (const xmlNode* pedido = X::Procurar(de, "inutNFe"))
      Id = X::Atributo(X::Filho(pedido, "infInut"), "Id");
    // The reply, or a stored request with its reply after it.
    const xmlNode* ret = X::Procurar(de, "retInutNFe");
    // The reply's own infInut first; with no reply, the first infInut in the text.
    const xmlNode* inf = ret ? X::Filho(ret, "infInut") : X::Procurar(de, "infInut");
    if (!ret && !inf) return false;
    XMLRetorno = X::Escrever(ret);
    versao = X::Atributo(ret ? ret : inf, "versao");
    tpAmb = CodeToTipoAmbiente(X::Texto(inf, "tpAmb"), ok);
    verAplic = X::Campo(inf, T::tcStr, "verAplic").AsString();
    cStat = X::Campo(inf, T::tcInt, "cStat").AsInteger();
    xMotivo = X::Campo(inf, T::tcStr, "xMotivo").AsString();
    cUF = X::Campo(inf, T::tcInt, "cUF").AsInteger();
    ano = X::Campo(inf, T::tcInt, "ano").AsInteger();
    CNPJ = X::Campo(inf, T::tcStr, "CNPJ").AsString();
    // In the state that accepts a CPF, a blank CNPJ falls back to the CPF element.
    if (cUF == UFAceitaCPF && Trim(CNPJ).empty()) CNPJ = X::Campo(inf, T::tcStr, "CPF").AsString();
    Modelo = X::Campo(inf, T::tcInt, "mod").AsInteger();
    Serie = X::Campo(inf, T::tcInt, "serie").AsInteger();
    nNFIni = X::Campo(inf, T::tcInt, "nNFIni").AsInteger();
    nNFFin = X::Campo(inf, T::tcInt, "nNFFin").AsInteger();
    dhRecbto = X::Campo(inf, T::tcDatHor, "dhRecbto").AsDateTime();
    nProt = X::Campo(inf, T::tcStr, "nProt").AsString();
    // The justification is the request's (the first infInut of the text).
    if (const xmlNode* pedido = X::Procurar(de, "infInut"))
      xJust = X::Campo(pedido, T::tcStr, "xJust").AsString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace nfe

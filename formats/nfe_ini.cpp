// INI form of the document head: infNFe, identification, referenced
// documents, issuer, detached-note office, recipient, pick-up and delivery
// places and the parties authorised to obtain the XML.
#include "formats/nfe_ini.h"

#include "formats/nfe_ini_valores.h"
#include "model/fiscal_text.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// A value made only of spaces counts as empty.
bool Preenchido(const std::string& s) { return !Trim(s).empty(); }

}  // namespace

// --- writing -----------------------------------------------------------------

void TNFeIni::GerarInfNFe() {
  Gravar("infNFe", "ID", NFe.infNFe.ID);
  GravarDbl("infNFe", "Versao", NFe.infNFe.Versao());
}

void TNFeIni::GerarIde() {
  const TIde& ide = NFe.Ide;
  const std::string s = "Identificacao";
  GravarInt(s, "cUF", ide.cUF);
  GravarInt(s, "cNF", ide.cNF);
  Gravar(s, "natOp", ide.natOp);
  // Enumerated fields are written as their codes, which the reader turns back into values with
  // PorCodigo.
  Gravar(s, "indPag", IndicadorPagamentoToCode(ide.indPag));
  GravarInt(s, "Modelo", ide.modelo);
  GravarInt(s, "Serie", ide.serie);
  GravarInt(s, "nNF", ide.nNF);
  // The key is dhEmi, the first name that LerIde tries for dEmi.
  GravarDataHora(s, "dhEmi", ide.dEmi);
  GravarDataHora(s, "dhSaiEnt", ide.dSaiEnt);
  Gravar(s, "tpNF", TipoNFeToCode(ide.tpNF));
  Gravar(s, "idDest", DestinoOperacaoToCode(ide.idDest));
  GravarInt(s, "cMunFG", ide.cMunFG);
  Gravar(s, "tpAmb", TipoAmbienteToCode(ide.tpAmb));
  Gravar(s, "tpImp", TipoImpressaoToCode(ide.tpImp));
  Gravar(s, "tpemis", TipoEmissaoToCode(ide.tpEmis));
  Gravar(s, "finNFe", FinalidadeNFeToCode(ide.finNFe));
  Gravar(s, "indFinal", ConsumidorFinalToCode(ide.indFinal));
  Gravar(s, "indPres", PresencaCompradorToCode(ide.indPres));
  Gravar(s, "indIntermed", IndIntermedToCode(ide.indIntermed));
  Gravar(s, "procEmi", ProcessoEmissaoToCode(ide.procEmi));
  Gravar(s, "verProc", ide.verProc);
  GravarDataHora(s, "dhCont", ide.dhCont);
  Gravar(s, "xJust", ide.xJust);
}

void TNFeIni::GerarNFref() {
  for (int i = 0; i < NFe.Ide.NFref.Count(); ++i) {
    const TNFrefCollectionItem& ref = NFe.Ide.NFref[i];
    const std::string s = Secao("NFRef", i + 1);
    // Only the first filled kind, in this order, is written, so a reference with both refNFe and a
    // CNPJ comes out as NFe. A reference with nothing filled writes no keys and leaves a gap in
    // the numbering, and LerNFref stops at the first section it cannot classify.
    if (Preenchido(ref.refNFe)) {
      Gravar(s, "Tipo", "NFe");
      Gravar(s, "refNFe", ref.refNFe);
    } else if (Preenchido(ref.refNFeSig)) {
      // refNFeSig is also written under Tipo NFe; the reader's NFE branch reads both refNFe and
      // refNFeSig.
      Gravar(s, "Tipo", "NFe");
      Gravar(s, "refNFeSig", ref.refNFeSig);
    } else if (Preenchido(ref.RefNF.CNPJ)) {
      Gravar(s, "Tipo", "NF");
      GravarInt(s, "cUF", ref.RefNF.cUF);
      Gravar(s, "AAMM", ref.RefNF.AAMM);
      Gravar(s, "CNPJ", ref.RefNF.CNPJ);
      GravarInt(s, "Modelo", ref.RefNF.modelo);
      GravarInt(s, "Serie", ref.RefNF.serie);
      GravarInt(s, "nNF", ref.RefNF.nNF);
    } else if (Preenchido(ref.RefNFP.CNPJCPF)) {
      Gravar(s, "Tipo", "NFP");
      GravarInt(s, "cUF", ref.RefNFP.cUF);
      Gravar(s, "AAMM", ref.RefNFP.AAMM);
      // CNPJCPF goes under the key CNPJ whether it holds a CNPJ or a CPF, and the reader tries
      // CNPJ first.
      Gravar(s, "CNPJ", ref.RefNFP.CNPJCPF);
      Gravar(s, "IE", ref.RefNFP.IE);
      // Here the model is written as text, as it is stored for this kind; LerNFref reads it back
      // as text too.
      Gravar(s, "Modelo", ref.RefNFP.modelo);
      GravarInt(s, "Serie", ref.RefNFP.serie);
      GravarInt(s, "nNF", ref.RefNFP.nNF);
    } else if (Preenchido(ref.refCTe)) {
      Gravar(s, "Tipo", "CTe");
      Gravar(s, "refCTe", ref.refCTe);
    } else if (Preenchido(ref.RefECF.nCOO)) {
      Gravar(s, "Tipo", "ECF");
      Gravar(s, "modelo", ECFModRefToCode(ref.RefECF.modelo));
      Gravar(s, "nECF", ref.RefECF.nECF);
      Gravar(s, "nCOO", ref.RefECF.nCOO);
    }
  }
}

// The address keys of the issuer's and the recipient's sections.
void TNFeIni::GravarEndereco(std::string_view s, const TEndereco& ender) {
  // Emitente and Destinatario share these keys, which are the first names that LerEndereco tries.
  Gravar(s, "xLgr", ender.xLgr);
  Gravar(s, "nro", ender.nro);
  Gravar(s, "xCpl", ender.xCpl);
  Gravar(s, "xBairro", ender.xBairro);
  GravarInt(s, "cMun", ender.cMun);
  Gravar(s, "xMun", ender.xMun);
  Gravar(s, "UF", ender.UF);
  GravarInt(s, "CEP", ender.CEP);
  GravarInt(s, "cPais", ender.cPais);
  Gravar(s, "xPais", ender.xPais);
  Gravar(s, "Fone", ender.fone);
}

void TNFeIni::GerarEmit() {
  const TEmit& emit = NFe.Emit;
  const TenderEmit& ender = emit.EnderEmit;
  const std::string s = "Emitente";
  Gravar(s, "CNPJCPF", emit.CNPJCPF);
  Gravar(s, "xNome", emit.xNome);
  Gravar(s, "xFant", emit.xFant);
  Gravar(s, "IE", emit.IE);
  Gravar(s, "IEST", emit.IEST);
  Gravar(s, "IM", emit.IM);
  Gravar(s, "CNAE", emit.CNAE);
  Gravar(s, "CRT", CRTToCode(emit.CRT));
  GravarEndereco(s, ender);
}

void TNFeIni::GerarAvulsa() {
  const TAvulsa& a = NFe.Avulsa;
  // No Avulsa section is written without a CNPJ, and LerAvulsa likewise skips a section whose CNPJ
  // is empty.
  if (a.CNPJ.empty()) return;
  const std::string s = "Avulsa";
  Gravar(s, "CNPJ", a.CNPJ);
  Gravar(s, "xOrgao", a.xOrgao);
  Gravar(s, "matr", a.matr);
  Gravar(s, "xAgente", a.xAgente);
  Gravar(s, "fone", a.fone);
  Gravar(s, "UF", a.UF);
  Gravar(s, "nDAR", a.nDAR);
  GravarData(s, "dEmi", a.dEmi);
  GravarDec(s, "vDAR", a.vDAR);
  Gravar(s, "repEmi", a.repEmi);
  GravarData(s, "dPag", a.dPag);
}

void TNFeIni::GerarDest() {
  const TDest& dest = NFe.Dest;
  const TenderDest& ender = dest.EnderDest;
  const std::string s = "Destinatario";
  if (!dest.idEstrangeiro.empty()) Gravar(s, "idEstrangeiro", dest.idEstrangeiro);
  Gravar(s, "CNPJCPF", dest.CNPJCPF);
  Gravar(s, "xNome", dest.xNome);
  Gravar(s, "indIEDest", IndIEDestToCode(dest.indIEDest));
  Gravar(s, "IE", dest.IE);
  Gravar(s, "ISUF", dest.ISUF);
  Gravar(s, "IM", dest.IM);
  Gravar(s, "Email", dest.Email);
  GravarEndereco(s, ender);
}

namespace {

// Pick-up and delivery places alike.
template <typename Gravador, typename GravadorInt>
void GravarLocal(const TLocal& local, Gravador gravar, GravadorInt gravarInt) {
  // A place without CNPJCPF writes nothing, which matches LerLocalDaSecao returning early when no
  // CNPJ or CPF key is filled.
  if (local.CNPJCPF.empty()) return;
  gravar("CNPJCPF", local.CNPJCPF);
  gravar("xLgr", local.xLgr);
  gravar("nro", local.nro);
  gravar("xCpl", local.xCpl);
  gravar("xBairro", local.xBairro);
  gravarInt("cMun", local.cMun);
  gravar("xMun", local.xMun);
  gravar("UF", local.UF);
  // The reader takes these too; leaving them out lost them on every export.
  gravar("xNome", local.xNome);
  gravarInt("CEP", local.CEP);
  gravarInt("cPais", local.cPais);
  gravar("xPais", local.xPais);
  gravar("Fone", local.fone);
  gravar("Email", local.Email);
  gravar("IE", local.IE);
}

}  // namespace

void TNFeIni::GerarRetirada() {
  // The lambdas bind the section name, so one template writes both the pick-up place and the
  // delivery place.
  GravarLocal(
      NFe.Retirada, [this](std::string_view k, const std::string& v) { Gravar("Retirada", k, v); },
      [this](std::string_view k, int v) { GravarInt("Retirada", k, v); });
}

void TNFeIni::GerarEntrega() {
  GravarLocal(
      NFe.Entrega, [this](std::string_view k, const std::string& v) { Gravar("Entrega", k, v); },
      [this](std::string_view k, int v) { GravarInt("Entrega", k, v); });
}

void TNFeIni::GerarAutXML() {
  // Written in the SecaoCurta form; LerAutXML tries the Secao form first and falls back to this
  // one.
  for (int i = 0; i < NFe.autXML.Count(); ++i)
    Gravar(SecaoCurta("autXML", i + 1), "CNPJCPF", NFe.autXML[i].CNPJCPF);
}

// --- reading -----------------------------------------------------------------

void TNFeIni::LerInfNFe() {
  // When Versao is missing, the configured VersaoDF code is converted to a real, with 0 used if
  // the code is not numeric.
  NFe.infNFe.SetVersao(LerDbl("infNFe", {"Versao"},
                              TextoParaRealComPadrao(VersaoDFToCode(Configuracoes.VersaoDF), 0)));
}

void TNFeIni::LerIde() {
  TIde& ide = NFe.Ide;
  const std::string s = SecaoOu("Identificacao", "ide");
  // Each key list starts with the name the writer uses, followed by other accepted names, and the
  // last argument is the default.
  ide.cNF = static_cast<int>(LerInt(s, {"cNF", "Codigo"}, 0));
  ide.natOp = Ler(s, {"natOp", "NaturezaOperacao"});
  ide.indPag = PorCodigo(CodeToIndicadorPagamento, Ler(s, {"indPag", "FormaPag"}, "0"));
  // The writer uses Modelo and the reader accepts it after mod; when neither key is present, 65 is
  // used.
  ide.modelo = static_cast<int>(LerInt(s, {"mod", "Modelo"}, 65));
  ide.serie = static_cast<int>(LerInt(s, {"Serie"}, 1));
  ide.nNF = static_cast<int>(LerInt(s, {"nNF", "Numero"}, 0));
  ide.dEmi = LerData(s, {"dhEmi", "dEmi", "Emissao"});
  ide.dSaiEnt = LerData(s, {"dhSaiEnt", "dSaiEnt", "Saida"});
  // hSaiEnt is read here, though GerarIde never writes it.
  ide.hSaiEnt = LerData(s, {"hSaiEnt"});
  ide.tpNF = PorCodigo(CodeToTipoNFe, Ler(s, {"tpNF", "Tipo"}, "1"));
  ide.idDest = PorCodigo(CodeToDestinoOperacao, Ler(s, {"idDest"}, "1"));
  ide.tpImp = PorCodigo(CodeToTipoImpressao, Ler(s, {"tpImp"}, "1"));
  // When the key is absent, the form of emission and the environment come from Configuracoes.
  ide.tpEmis = PorCodigo(CodeToTipoEmissao,
                         Ler(s, {"tpEmis"}, std::to_string(Configuracoes.FormaEmissaoCodigo)));
  ide.tpAmb =
      PorCodigo(CodeToTipoAmbiente, Ler(s, {"tpAmb"}, TipoAmbienteToCode(Configuracoes.Ambiente)));
  ide.finNFe = PorCodigo(CodeToFinalidadeNFe, Ler(s, {"finNFe", "Finalidade"}, "0"));
  ide.indFinal = PorCodigo(CodeToConsumidorFinal, Ler(s, {"indFinal"}, "0"));
  ide.indPres = PorCodigo(CodeToPresencaComprador, Ler(s, {"indPres"}, "0"));
  // indIntermed has no default of its own and takes whatever Ler returns when the key is missing.
  ide.indIntermed = PorCodigo(CodeToIndIntermed, Ler(s, {"indIntermed"}));
  ide.procEmi = PorCodigo(CodeToProcessoEmissao, Ler(s, {"procEmi"}, "0"));
  ide.verProc = Ler(s, {"verProc"}, "VEVuNFe");
  ide.dhCont = LerData(s, {"dhCont"});
  ide.xJust = Ler(s, {"xJust"});
  // LerEmit fills cMunFG from the issuer's section only while it is still 0, so LerIde has to run
  // first for this value to win.
  ide.cMunFG = static_cast<int>(LerInt(s, {"cMunFG"}, 0));
}

void TNFeIni::LerNFref() {
  for (int i = 1;; ++i) {
    const std::string s = Secao("NFref", i);
    // The default "FIM" marks a section with no Tipo key.
    std::string tipo = Ler(s, {"Tipo"}, "FIM");
    if (tipo == "FIM" || tipo.empty()) {
      // For sections without a Tipo, the kind is inferred from the keys present, in this order. A
      // section with IE and CNPJ becomes NFP, and CNPJ alone becomes NF; GerarNFref writes IE only
      // for NFP.
      if (!FIni.ReadString(s, "refNFe").empty() || !FIni.ReadString(s, "refNFeSig").empty())
        tipo = "NFE";
      else if (!FIni.ReadString(s, "refCTe").empty())
        tipo = "CTE";
      else if (!FIni.ReadString(s, "nECF").empty())
        tipo = "ECF";
      else if (!FIni.ReadString(s, "IE").empty())
        tipo = "NFP";
      else if (!FIni.ReadString(s, "CNPJ").empty())
        tipo = "NF";
      else
        break;
    } else {
      // Uppercasing makes the writer's "NFe" and "CTe" match the "NFE" and "CTE" tests below.
      tipo = UpperCase(tipo);
    }

    // The item is added before the kind is checked, so an unrecognised Tipo such as "XYZ" adds an
    // empty reference and the loop goes on.
    TNFrefCollectionItem& ref = NFe.Ide.NFref.New();
    if (tipo == "NFE") {
      ref.refNFe = Ler(s, {"refNFe"});
      ref.refNFeSig = Ler(s, {"refNFeSig"});
    } else if (tipo == "NF") {
      ref.RefNF.cUF = static_cast<int>(LerInt(s, {"cUF"}, 0));
      ref.RefNF.AAMM = Ler(s, {"AAMM"});
      ref.RefNF.CNPJ = Ler(s, {"CNPJ"});
      ref.RefNF.modelo = static_cast<int>(LerInt(s, {"mod", "Modelo"}, 0));
      ref.RefNF.serie = static_cast<int>(LerInt(s, {"Serie"}, 0));
      ref.RefNF.nNF = static_cast<int>(LerInt(s, {"nNF"}, 0));
    } else if (tipo == "NFP") {
      ref.RefNFP.cUF = static_cast<int>(LerInt(s, {"cUF"}, 0));
      ref.RefNFP.AAMM = Ler(s, {"AAMM"});
      ref.RefNFP.CNPJCPF = Ler(s, {"CNPJ", "CPF", "CNPJCPF"});
      ref.RefNFP.IE = Ler(s, {"IE"});
      ref.RefNFP.modelo = Ler(s, {"mod", "Modelo"});
      ref.RefNFP.serie = static_cast<int>(LerInt(s, {"Serie"}, 0));
      ref.RefNFP.nNF = static_cast<int>(LerInt(s, {"nNF"}, 0));
    } else if (tipo == "CTE") {
      ref.refCTe = Ler(s, {"refCTe"});
    } else if (tipo == "ECF") {
      ref.RefECF.modelo = PorCodigo(CodeToECFModRef, Ler(s, {"mod", "ModECF"}));
      ref.RefECF.nECF = Ler(s, {"nECF"});
      ref.RefECF.nCOO = Ler(s, {"nCOO"});
    }
  }
}

// The address keys of the issuer's and the recipient's sections, with their
// older names.
void TNFeIni::LerEndereco(const std::string& s, TEndereco& ender) {
  ender.xLgr = Ler(s, {"xLgr", "Logradouro"});
  // nro and xCpl change only when LerPreenchido returns something, so a value already in the
  // address is kept otherwise.
  if (const std::string v = LerPreenchido(s, {"nro", "Numero"}); !v.empty()) ender.nro = v;
  if (const std::string v = LerPreenchido(s, {"xCpl", "Complemento"}); !v.empty()) ender.xCpl = v;
  ender.xBairro = Ler(s, {"xBairro", "Bairro"});
  ender.cMun = static_cast<int>(LerInt(s, {"cMun", "CidadeCod"}, 0));
  ender.xMun = Ler(s, {"xMun", "Cidade"});
  ender.UF = Ler(s, {"UF"});
  ender.CEP = static_cast<int>(LerInt(s, {"CEP"}, 0));
  // These defaults apply when no country keys are present.
  ender.cPais = static_cast<int>(LerInt(s, {"cPais", "PaisCod"}, 1058));
  ender.xPais = Ler(s, {"xPais", "Pais"}, "BRASIL");
  ender.fone = Ler(s, {"Fone"});
}

void TNFeIni::LerEmit() {
  TEmit& emit = NFe.Emit;
  TenderEmit& ender = emit.EnderEmit;
  const std::string s = SecaoOu("Emitente", "emit");
  emit.CNPJCPF = Ler(s, {"CNPJ", "CNPJCPF", "CPF"});
  emit.xNome = Ler(s, {"xNome", "Razao"});
  emit.xFant = Ler(s, {"xFant", "Fantasia"});
  emit.IE = Ler(s, {"IE"});
  emit.IEST = Ler(s, {"IEST"});
  emit.IM = Ler(s, {"IM"});
  emit.CNAE = Ler(s, {"CNAE"});
  emit.CRT = PorCodigo(CodeToCRT, Ler(s, {"CRT"}, "3"));
  LerEndereco(s, ender);

  // The default for cUF is the code of the UF that LerEndereco has just read, so the address must
  // be read first.
  NFe.Ide.cUF = static_cast<int>(LerInt(s, {"cUF"}, CodigoDaSiglaUF(ender.UF)));
  if (NFe.Ide.cMunFG == 0)
    NFe.Ide.cMunFG = static_cast<int>(LerInt(s, {"cMunFG", "CidadeCod"}, ender.cMun));
}

void TNFeIni::LerAvulsa() {
  const std::string s = "Avulsa";
  // Checks the raw CNPJ key with ReadString before any field is touched, so a section without one
  // leaves NFe.Avulsa unchanged.
  if (FIni.ReadString(s, "CNPJ").empty()) return;
  TAvulsa& a = NFe.Avulsa;
  a.CNPJ = Ler(s, {"CNPJ"});
  a.xOrgao = Ler(s, {"xOrgao"});
  a.matr = Ler(s, {"matr"});
  a.xAgente = Ler(s, {"xAgente"});
  a.fone = Ler(s, {"fone"});
  a.UF = Ler(s, {"UF"});
  a.nDAR = Ler(s, {"nDAR"});
  a.dEmi = LerData(s, {"dEmi"});
  a.vDAR = LerDec(s, {"vDAR"});
  a.repEmi = Ler(s, {"repEmi"});
  a.dPag = LerData(s, {"dPag"});
}

void TNFeIni::LerDest() {
  TDest& dest = NFe.Dest;
  TenderDest& ender = dest.EnderDest;
  const std::string s = SecaoOu("Destinatario", "dest");
  dest.idEstrangeiro = Ler(s, {"idEstrangeiro"});
  dest.CNPJCPF = Ler(s, {"CNPJ", "CNPJCPF", "CPF"});
  dest.xNome = Ler(s, {"xNome", "NomeRazao"});
  dest.indIEDest = PorCodigo(CodeToIndIEDest, Ler(s, {"indIEDest"}, "1"));
  dest.IE = Ler(s, {"IE"});
  dest.ISUF = Ler(s, {"ISUF"});
  dest.Email = Ler(s, {"Email"});
  LerEndereco(s, ender);
}

namespace {

template <typename Leitor>
void LerLocal(TLocal& local, const std::string& cnpjcpf, Leitor ler) {
  // The CNPJ or CPF is passed in already read, because the caller needs it to decide whether to
  // read at all.
  local.CNPJCPF = cnpjcpf;
  local.xNome = ler.Texto({"xNome"});
  local.xLgr = ler.Texto({"xLgr"});
  local.nro = ler.Texto({"nro"});
  local.xCpl = ler.Texto({"xCpl"});
  local.xBairro = ler.Texto({"xBairro"});
  local.cMun = static_cast<int>(ler.Int({"cMun"}, 0));
  local.xMun = ler.Texto({"xMun"});
  local.UF = ler.Texto({"UF"});
  local.CEP = static_cast<int>(ler.Int({"CEP"}, 0));
  local.cPais = static_cast<int>(ler.Int({"cPais", "PaisCod"}, 1058));
  local.xPais = ler.Texto({"xPais", "Pais"}, "BRASIL");
  local.fone = ler.Texto({"Fone"});
  local.Email = ler.Texto({"Email"});
  local.IE = ler.Texto({"IE"});
}

}  // namespace

void TNFeIni::LerLocalDaSecao(const std::string& s, TLocal& local) {
  const std::string cnpjcpf = Ler(s, {"CNPJ", "CPF", "CNPJCPF"});
  if (cnpjcpf.empty()) return;
  // This adapter binds the section to Ler and LerInt in the shape LerLocal expects. It keeps a
  // reference to s, which is valid only during this call.
  struct {
    const TNFeIni* self;
    const std::string& s;
    std::string Texto(Chaves c, std::string_view def = "") const { return self->Ler(s, c, def); }
    int64_t Int(Chaves c, int64_t def) const { return self->LerInt(s, c, def); }
  } ler{this, s};
  LerLocal(local, cnpjcpf, ler);
}

void TNFeIni::LerRetirada() { LerLocalDaSecao("Retirada", NFe.Retirada); }

void TNFeIni::LerEntrega() { LerLocalDaSecao("Entrega", NFe.Entrega); }

void TNFeIni::LerAutXML() {
  for (int i = 1;; ++i) {
    // SoDigitos keeps only digits, so the default "FIM" becomes empty and ends the list, while
    // "123.456.789-01" is stored as "12345678901". The Secao form is tried first and the
    // SecaoCurta form second.
    std::string digitos = SoDigitos(Ler(Secao("autXML", i), {"CNPJ", "CPF", "CNPJCPF"}, "FIM"));
    if (digitos.empty())
      digitos = SoDigitos(Ler(SecaoCurta("autXML", i), {"CNPJ", "CPF", "CNPJCPF"}, "FIM"));
    if (digitos.empty()) break;
    NFe.autXML.New().CNPJCPF = digitos;
  }
}

}  // namespace nfe

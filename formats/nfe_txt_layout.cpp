/*
 * Builds the text templates of the NF-e TXT layout for versions 1.10, 2.00, 3.10 and 4.00. Each
 * version is a table of Registro entries in output order: Tabela110 builds 1.10 and 2.00,
 * Tabela310 builds 3.10 and 4.00, and a boolean in each switches on the later version's records.
 * Shared field lists are constants, and shared runs of records are added by the Anexar helpers, so
 * the call order in a table is the line order. Montar turns each entry into one line,
 * ObterRegistrosLayoutTXT upper-cases the lines, and ObterLayoutTXT joins them with line breaks.
 */
#include "formats/nfe_txt_layout.h"

#include <algorithm>
#include <initializer_list>

#include "platform/text.h"

namespace nfe {

namespace {

// Montar appends it after each field tag; records with fixed text or no fields get none.
constexpr std::string_view kTrema = "\xC2\xA8";  // closes every slot of a template

// One template: the layout ID of its group, the record name and the tags of
// its fields ("a|b|c"); a record named like its ID gives the name once.
struct Registro {
  // Written between angle brackets at the start of the line. Several records of a group share one
  // id, such as O07 for the O07, O10 and O11 lines.
  std::string_view id;
  // Printed after the padding that Montar computes, so a short name ends at the eleventh column.
  std::string_view nome;
  // Empty means a line with no fields; a leading '=' marks fixed text that is copied without the
  // '='; anything else is split on '|' into one slot per tag.
  std::string_view campos;
};

// Assembles one line: the marker, padding up to a width that depends on the name's length, the
// name, then either fixed text or one slot per field.
std::string Montar(const Registro& r) {
  const std::string marca = "<" + std::string(r.id) + ">";
  std::string linha = marca;
  // The record names line up at the eleventh column.
  const size_t largura = r.nome == "NOTA FISCAL" ? 10 : 11 - std::min<size_t>(r.nome.size(), 11);
  if (linha.size() < largura) linha.append(largura - linha.size(), ' ');
  linha += r.nome;
  // Records such as M01/M in Tabela110, W01/W and Y01/Y end here, with no bar after the name.
  if (r.campos.empty()) return linha;
  if (r.campos.front() == '=') {  // fixed text, no slots
    // For "=|4.00|^id^" this appends "|4.00|^id^"; for the "=|" of record N in Tabela310, only a
    // bare bar.
    linha += r.campos.substr(1);
    return linha;
  }
  // Each tag becomes a bar, the tag and kTrema, so "CNPJ|CPF" gives two closed slots.
  for (const std::string& campo : Split(r.campos, '|')) linha.append("|").append(campo).append(kTrema);
  return linha;
}

// Field lists shared by several records and versions.
constexpr std::string_view kEndereco = "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone";
// kEndereco plus email and IE, used only by records F and G of 3.10 and 4.00; the older tables
// list eight address tags there.
constexpr std::string_view kLocal = "xLgr|nro|xCpl|xBairro|cMun|xMun|UF|CEP|cPais|xPais|fone|email|IE";
constexpr std::string_view kProd =
    "cProd|cEAN|cBarra|xProd|NCM|cBenef|EXTIPI|CFOP|uCom|qCom|vUnCom|vProd|cEANTrib|cBarraTrib|"
    "uTrib|qTrib|vUnTrib|vFrete|vSeg|vDesc|vOutro|indTot|xPed|nItemPed|nFCI";
constexpr std::string_view kDI =
    "nDI|dDI|xLocDesemb|UFDesemb|dDesemb|tpViaTransp|vAFRMM|tpIntermedio|CNPJ|UFTerceiro|"
    "cExportador";
constexpr std::string_view kAdi = "nAdicao|nSeqAdic|cFabricante|vDescDI|nDraw";
constexpr std::string_view kVeic =
    "tpOp|chassi|cCor|xCor|pot|cilin|pesoL|pesoB|nSerie|tpComb|nMotor|CMT|dist|anoMod|anoFab|"
    "tpPint|tpVeic|espVeic|VIN|condVeic|cMod|cCorDENATRAN|lota|tpRest";
// Record K for 1.10, 2.00 and 3.10; 4.00 uses kMed.
constexpr std::string_view kMedAntigo = "nLote|qLote|dFab|dVal|vPMC";
constexpr std::string_view kMed = "cProdANVISA|xMotivoIsencao|vPMC";
constexpr std::string_view kArma = "tpArma|nSerie|nCano|descr";
// Record LA, which only Tabela310 has; Tabela110 lists L01 with three tags and the L105 to L117
// records instead.
constexpr std::string_view kComb =
    "cProdANP|pMixGN|descANP|pGLP|pGNn|pGNi|vPart|CODIF|qTemp|UFCons|pBio";
constexpr std::string_view kCIDE = "qBCProd|vAliqProd|vCIDE";
constexpr std::string_view kICMSComb = "vBCICMS|vICMS|vBCICMSST|vICMSST";
constexpr std::string_view kICMSInter = "vBCICMSSTDest|vICMSSTDest";
constexpr std::string_view kICMSCons = "vBCICMSSTCons|vICMSSTCons|UFCons";

// kN02 to kN10h feed the records N02 to N10h through AnexarN02aN10 and AnexarN10aaN10h. kN02 and
// kN10c spell their first tag "Orig", the others "orig".
constexpr std::string_view kN02 = "Orig|CST|ModBC|VBC|PICMS|VICMS|pFCP|vFCP";
constexpr std::string_view kN03 =
    "orig|CST|modBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|"
    "vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSSTDeson|motDesICMSST";
constexpr std::string_view kN04 =
    "orig|CST|modBC|pRedBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|vICMSDeson|motDesICMS";
constexpr std::string_view kN05 =
    "orig|CST|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSDeson|"
    "motDesICMS";
constexpr std::string_view kN06 = "orig|CST|vICMSDeson|motDesICMS";
constexpr std::string_view kN07 =
    "orig|CST|modBC|pRedBC|vBC|pICMS|vICMSOp|pDif|vICMSDif|vICMS|vBCFCP|pFCP|vFCP|pFCPDif|"
    "vFCPDif|vFCPEfet";
constexpr std::string_view kN08 =
    "orig|CST|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
    "pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet";
constexpr std::string_view kN09 =
    "orig|CST|modBC|pRedBC|vBC|pICMS|vICMS|vBCFCP|pFCP|vFCP|modBCST|pMVAST|pRedBCST|vBCST|"
    "pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|vICMSDeson|motDesICMS";
constexpr std::string_view kN10a =
    "orig|CST|modBC|vBC|pRedBC|pICMS|vICMS|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|"
    "vBCFCPST|pFCPST|vFCPST|pBCOp|UFST";
constexpr std::string_view kN10b =
    "orig|CST|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
    "vBCSTDest|vICMSSTDest|pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet";
constexpr std::string_view kN10c = "Orig|CSOSN|pCredSN|vCredICMSSN";
constexpr std::string_view kN10d = "orig|CSOSN";
constexpr std::string_view kN10e =
    "orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST|pCredSN|"
    "vCredICMSSN";
constexpr std::string_view kN10f =
    "orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|vBCFCPST|pFCPST|vFCPST";
constexpr std::string_view kN10g =
    "orig|CSOSN|vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCFCPSTRet|pFCPSTRet|vFCPSTRet|"
    "pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet";
constexpr std::string_view kN10h =
    "orig|CSOSN|modBC|vBC|pRedBC|pICMS|vICMS|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|"
    "vBCFCPST|pFCPST|vFCPST|pCredSN|vCredICMSSN";
// Only record NA, which Tabela310 appends after the N10 records in both of its versions.
constexpr std::string_view kICMSUFDest =
    "vBCUFDest|vBCFCPUFDest|pFCPUFDest|pICMSUFDest|pICMSInter|pICMSInterPart|vFCPUFDest|"
    "vICMSUFDest|vICMSUFRemet";
// Record U in 1.10, 2.00 and 3.10; 4.00 switches to the longer kISSQN.
constexpr std::string_view kISSQNAntigo = "vBC|vAliq|vISSQN|cMunFG|cListServ|cSitTrib";
constexpr std::string_view kISSQN =
    "vBC|vAliq|vISSQN|cMunFG|cListServ|vDeducao|vOutro|vDescIncond|vDescCond|vISSRet|indISS|"
    "cServico|cMun|cPais|nProcesso|indIncentivo";
// Record W02 in both tables, so every version's totals line has the same slots.
constexpr std::string_view kICMSTot =
    "vBC|vICMS|vICMSDeson|vFCPUFDest|vICMSUFDest|vICMSUFRemet|vFCP|vBCST|vST|vFCPST|vFCPSTRet|"
    "vICMSMono|vICMSMonoReten|vICMSMonoRet|vProd|vFrete|vSeg|vDesc|vII|vIPI|vIPIDevol|vPIS|"
    "vCOFINS|vOutro|vNF|vTotTrib";
constexpr std::string_view kISSQNtot =
    "vServ|vBC|vISS|vPIS|vCOFINS|dCompet|vDeducao|vOutro|vDescIncond|vDescCond|vISSRet|cRegTrib";
constexpr std::string_view kRetTrib = "vRetPIS|vRetCOFINS|vRetCSLL|vBCIRRF|vIRRF|vBCRetPrev|vRetPrev";
// Record ZA in 1.10 and 2.00; Tabela310 uses kExporta for both of its versions.
constexpr std::string_view kExportaAntigo = "UFEmbarq|xLocEmbarq";
constexpr std::string_view kExporta = "UFSaidaPais|xLocExporta|xLocDespacho";

// Record B per version. 1.10 and 2.00 use date tags and indPag, and 2.00 adds hSaiEnt, dhCont and
// xJust. 3.10 uses dhEmi, idDest and the indFinal and indPres tags. 4.00 is 3.10 without indPag.
constexpr std::string_view kIde110 =
    "cUF|cNF|NatOp|indPag|mod|serie|nNF|dEmi|dSaiEnt|tpNF|cMunFG|tpImp|tpEmis|CDV|tpAmb|finNFe|"
    "procEmi|VerProc";
constexpr std::string_view kIde200 =
    "cUF|cNF|NatOp|indPag|mod|serie|nNF|dEmi|dSaiEnt|hSaiEnt|tpNF|cMunFG|tpImp|tpEmis|CDV|tpAmb|"
    "finNFe|procEmi|VerProc|dhCont|xJust";
constexpr std::string_view kIde310 =
    "cUF|cNF|NatOp|indPag|mod|serie|nNF|dhEmi|dhSaiEnt|tpNF|idDest|cMunFG|tpImp|tpEmis|cDV|tpAmb|"
    "finNFe|indFinal|indPres|procEmi|verProc|dhCont|xJust";
constexpr std::string_view kIde400 =
    "cUF|cNF|NatOp|mod|serie|nNF|dhEmi|dhSaiEnt|tpNF|idDest|cMunFG|tpImp|tpEmis|CDV|tpAmb|finNFe|"
    "indFinal|indPres|procEmi|verProc|dhCont|xJust";

using Lista = std::vector<Registro>;

// Records that every version has, in table order, from the ICMS head to the
// COFINS substitution (N02 to N10 and what follows them up to T04).
void AnexarN02aN10(Lista& l) {
  // Appends at the end of l, so a caller must call it exactly where the N records belong in its
  // table.
  l.insert(l.end(), {{"N02", "N02", kN02},
                     {"N03", "N03", kN03},
                     {"N04", "N04", kN04},
                     {"N05", "N05", kN05},
                     {"N06", "N06", kN06},
                     {"N07", "N07", kN07},
                     {"N08", "N08", kN08},
                     {"N09", "N09", kN09},
                     {"N10", "N10", kN09}});
}

// Tabela110 calls it only for 2.00, and Tabela310 calls it for both of its versions, each time
// straight after AnexarN02aN10.
void AnexarN10aaN10h(Lista& l) {
  l.insert(l.end(), {{"N10a", "N10a", kN10a},
                     {"N10b", "N10b", kN10b},
                     {"N10c", "N10c", kN10c},
                     {"N10d", "N10d", kN10d},
                     {"N10e", "N10e", kN10e},
                     {"N10f", "N10f", kN10f},
                     {"N10g", "N10g", kN10g},
                     {"N10h", "N10h", kN10h}});
}

void AnexarIPIaCOFINSST(Lista& l) {
  // Records that share an id (O07, Q05, R01, S05, T01) repeat the marker with different names. Q01
  // and S01 have no fields and give bare lines.
  l.insert(l.end(), {{"O01", "O", "clEnq|CNPJProd|cSelo|qSelo|cEnq"},
                     {"O07", "O07", "CST|vIPI"},
                     {"O07", "O10", "vBC|pIPI"},
                     {"O07", "O11", "qUnid|vUnid"},
                     {"O08", "O08", "CST"},
                     {"P01", "P", "vBC|vDespAdu|vII|vIOF"},
                     {"Q01", "Q", ""},
                     {"Q02", "Q02", "CST|vBC|pPIS|vPIS"},
                     {"Q03", "Q03", "CST|qBCProd|vAliqProd|vPIS"},
                     {"Q04", "Q04", "CST"},
                     {"Q05", "Q05", "CST|vPIS"},
                     {"Q05", "Q07", "vBC|pPIS"},
                     {"Q05", "Q10", "qBCProd|vAliqProd"},
                     {"R01", "R", "vPIS|indSomaPISST"},
                     {"R01", "R02", "vBC|pPIS"},
                     {"R01", "R04", "qBCProd|vAliqProd"},
                     {"S01", "S", ""},
                     {"S02", "S02", "CST|vBC|pCOFINS|vCOFINS"},
                     {"S03", "S03", "CST|qBCProd|vAliqProd|vCOFINS"},
                     {"S04", "S04", "CST"},
                     {"S05", "S05", "CST|vCOFINS"},
                     {"S05", "S07", "vBC|pCOFINS"},
                     {"S05", "S09", "qBCProd|vAliqProd"},
                     {"T01", "T", "vCOFINS|indSomaCOFINSST"},
                     {"T01", "T02", "vBC|pCOFINS"},
                     {"T01", "T04", "qBCProd|vAliqProd"}});
}

// With v200 false it builds 1.10, with true 2.00. 2.00 switches the version text and the
// identification list and adds the B20 references, F02/G02 documents, N10a to N10h and Z07,
// keeping the shared records in the same relative order.
Lista Tabela110(bool v200) {
  // The first two lines carry fixed text: "|1" after NOTA FISCAL, and the version and ^id^ after
  // A.
  Lista l = {{"B01", "NOTA FISCAL", "=|1"},
             {"B01", "A", v200 ? "=|2.00|^id^" : "=|1.10|^id^"},
             {"B01", "B", v200 ? kIde200 : kIde110},
             {"B12a", "B13", "refNFe"},
             {"B14", "B14", "cUF|AAMM|CNPJ|mod|serie|nNF"}};
  // The 2.00 references follow B14 directly, so all reference lines stay together.
  if (v200)
    l.insert(l.end(), {{"B20a", "B20a", "cUF|AAMM|IE|mod|serie|nNF"},
                       {"B20d", "B20d", "CNPJ"},
                       {"B20e", "B20e", "CPF"},
                       {"B20i", "B20i", "refCTe"},
                       {"B20j", "B20j", "mod|nECF|nCOO"}});
  l.insert(l.end(), {{"C01", "C", "XNome|XFant|IE|IEST|IM|CNAE|CRT"},
                     {"C01", "C02", "CNPJ"},
                     {"C01", "C02a", "CPF"},
                     {"C05", "C05", kEndereco},
                     {"D01", "D", "CNPJ|xOrgao|matr|xAgente|fone|UF|nDAR|dEmi|vDAR|repEmi|dPag"},
                     {"E01", "E", "xNome|IE|ISUF|email"},
                     {"E01", "E02", "CNPJ"},
                     {"E01", "E03", "CPF"},
                     {"E05", "E05", kEndereco},
                     {"F01", "F", "CNPJ|xLgr|nro|xCpl|xBairro|cMun|xMun|UF"}});
  if (v200) l.insert(l.end(), {{"F01", "F02", "CNPJ"}, {"F01", "F02a", "CPF"}});
  l.push_back({"G01", "G", "CNPJ|xLgr|nro|xCpl|xBairro|cMun|xMun|UF"});
  if (v200) l.insert(l.end(), {{"G01", "G02", "CNPJ"}, {"G01", "G02a", "CPF"}});
  l.insert(l.end(), {{"H01", "H", "nItem|infAdProd"},
                     {"I01", "I", kProd},
                     {"I18", "I18", kDI},
                     {"I25", "I25", kAdi},
                     {"J01", "J", kVeic},
                     {"K01", "K", kMedAntigo},
                     {"L00", "L", kArma},
                     {"L01", "L01", "cProdANP|CODIF|qTemp"},
                     {"L105", "L105", kCIDE},
                     {"L109", "L109", kICMSComb},
                     {"L114", "L114", kICMSInter},
                     {"L117", "L117", kICMSCons},
                     {"M01", "M", ""},
                     {"N01", "N", ""}});
  // Order is fixed: the N records, the N10a to N10h records for 2.00 only, then O to T.
  AnexarN02aN10(l);
  if (v200) AnexarN10aaN10h(l);
  AnexarIPIaCOFINSST(l);
  l.insert(l.end(), {{"U01", "U", kISSQNAntigo},
                     {"W01", "W", ""},
                     {"W02", "W02", kICMSTot},
                     {"W17", "W17", kISSQNtot},
                     {"W23", "W23", kRetTrib},
                     {"X01", "X", "modFrete"},
                     {"X03", "X03", "xNome|IE|xEnder|UF|xMun"},
                     {"X03", "X04", "CNPJ"},
                     {"X03", "X05", "CPF"},
                     {"X11", "X11", "vServ|vBCRet|pICMSRet|vICMSRet|CFOP|cMunFG"},
                     {"X18", "X18", "placa|UF|RNTC"},
                     {"X22", "X22", "placa|UF|RNTC"},
                     {"X26", "X26", "qVol|esp|marca|nVol|pesoL|pesoB"},
                     {"X33", "X33", "nLacre"},
                     {"Y01", "Y", ""},
                     {"Y02", "Y02", "nFat|vOrig|vDesc|vLiq"},
                     {"Y07", "Y07", "nDup|dVenc|vDup"},
                     {"Z01", "Z", "infAdFisco|infCpl"},
                     {"Z04", "Z04", "xCampo|xTexto"}});
  // Only 2.00 gets Z07, placed between Z04 and Z10.
  if (v200) l.push_back({"Z07", "Z07", "xCampo|xTexto"});
  l.insert(l.end(), {{"Z10", "Z10", "nProc|indProc"},
                     {"ZA01", "ZA", kExportaAntigo},
                     {"ZB01", "ZB", "xNEmp|xPed|xCont"}});
  return l;
}

Lista Tabela310(bool v400) {
  // The marker here is "<B>", so padding to 10 adds 7 spaces before NOTA FISCAL, where Tabela110's
  // "<B01>" gets 5.
  Lista l = {{"B", "NOTA FISCAL", "=|1"},
             {"B01", "A", v400 ? "=|4.00|^id^" : "=|3.10|^id^"},
             {"B01", "B", v400 ? kIde400 : kIde310},
             {"BA", "BA02", "refNFe"},
             {"BA03", "BA03", "cUF|AAMM|CNPJ|mod|serie|nNF"},
             {"BA10", "BA10", "cUF|AAMM|IE|mod|serie|nNF"},
             {"BA13", "BA13", "CNPJ"},
             {"BA14", "BA14", "CPF"},
             {"BA20", "BA20", "mod|nECF|nCOO"},
             {"C01", "C", "XNome|XFant|IE|IEST|IM|CNAE|CRT"},
             {"C01", "C02", "CNPJ"},
             {"C01", "C02a", "CPF"},
             {"C05", "C05", kEndereco},
             {"D01", "D", "CNPJ|xOrgao|matr|xAgente|fone|UF|nDAR|dEmi|vDAR|repEmi|dPag"},
             {"E01", "E", "xNome|indIEDest|IE|ISUF|IM|email"},
             {"E01", "E02", "CNPJ"},
             {"E01", "E03", "CPF"},
             {"E01", "E03a", "idEstrangeiro"},
             {"E05", "E05", kEndereco},
             {"F01", "F", kLocal},
             {"F01", "F02", "CNPJ"},
             {"F01", "F02a", "CPF"}};
  // 4.00 adds a name line after the F and G documents.
  if (v400) l.push_back({"F01", "F02b", "xNome"});
  l.insert(l.end(), {{"G01", "G", kLocal}, {"G01", "G02", "CNPJ"}, {"G01", "G02a", "CPF"}});
  if (v400) l.push_back({"G01", "G02b", "xNome"});
  l.insert(l.end(), {{"G01", "GA02", "CNPJ"},
                     {"G01", "GA03", "CPF"},
                     {"H01", "H", "nItem|infAdProd"},
                     {"I01", "I", kProd},
                     {"I05A", "I05a", "NVE"},
                     {"I05c", "I05c", "CEST|indEscala|CNPJFab"},
                     {"I18", "I18", kDI},
                     {"I25", "I25", kAdi},
                     {"I50", "I50", "nDraw"},
                     {"I52", "I52", "nRE|chNFe|qExport"}});
  // I80 appears only in 4.00, between I52 and the JA record.
  if (v400) l.push_back({"I80", "I80", "nLote|qLote|dFab|dVal|cAgreg"});
  l.insert(l.end(), {{"J01", "JA", kVeic},
                     {"K01", "K", v400 ? kMed : kMedAntigo},
                     {"L01", "L", kArma},
                     {"LA", "LA", kComb},
                     {"LA07", "LA07", kCIDE}});
  if (v400) l.push_back({"LA11", "LA11", "nBico|nBomba|nTanque|vEncIni|vEncFin"});
  // M carries vTotTrib, and N ends with a bare bar from its fixed text; in Tabela110 both are bare
  // name lines.
  l.insert(l.end(), {{"LB", "LB", "nRECOPI"}, {"M01", "M", "vTotTrib"}, {"N01", "N", "=|"}});
  AnexarN02aN10(l);
  AnexarN10aaN10h(l);
  l.push_back({"NA", "NA", kICMSUFDest});
  AnexarIPIaCOFINSST(l);
  // 4.00 splits UA into UA and UA3 under the markers U50 and U60; 3.10 keeps both tags on one UA
  // line.
  l.push_back({"U01", "U", v400 ? kISSQN : kISSQNAntigo});
  if (v400)
    l.insert(l.end(), {{"U50", "UA", "pDevol"}, {"U60", "UA3", "vIPIDevol"}});
  else
    l.push_back({"UA", "UA", "pDevol|vIPIDevol"});
  l.insert(l.end(), {{"W01", "W", ""},
                     {"W02", "W02", kICMSTot},
                     {"W04c", "W04c", "vFCPUFDest"},
                     {"W04e", "W04e", "vICMSUFDest"},
                     {"W04g", "W04g", "vICMSUFRemet"},
                     {"W17", "W17", kISSQNtot},
                     {"W23", "W23", kRetTrib},
                     {"X01", "X", "modFrete"},
                     {"X03", "X03", "xNome|IE|xEnder|xMun|UF"},
                     {"X03", "X04", "CNPJ"},
                     {"X03", "X05", "CPF"},
                     {"X11", "X11", "vServ|vBCRet|pICMSRet|vICMSRet|CFOP|cMunFG"},
                     {"X18", "X18", "placa|UF|RNTC"},
                     {"X22", "X22", "placa|UF|RNTC"}});
  if (v400) l.insert(l.end(), {{"X25a", "X25a", "vagao"}, {"X25b", "X25b", "balsa"}});
  l.insert(l.end(), {{"X26", "X26", "qVol|esp|marca|nVol|pesoL|pesoB"},
                     {"X26", "X33", "nLacre"},
                     {"Y01", "Y", ""},
                     {"Y02", "Y02", "nFat|vOrig|vDesc|vLiq"},
                     {"Y07", "Y07", "nDup|dVenc|vDup"}});
  // 4.00 has a YA group with separate lines for payment, card and change; 3.10 has one YA line
  // with five tags.
  if (v400)
    l.insert(l.end(), {{"YA01", "YA", ""},
                       {"YA01a", "YA01", "indPag|tPag|vPag"},
                       {"YA04", "YA04", "CNPJ|tBand|cAut"},
                       {"YA09", "YA09", "vTroco"}});
  else
    l.push_back({"YA", "YA", "tPag|vPag|CNPJ|tBand|cAut"});
  l.insert(l.end(), {{"Z01", "Z", "infAdFisco|infCpl"},
                     {"Z04", "Z04", "xCampo|xTexto"},
                     {"Z07", "Z07", "xCampo|xTexto"},
                     {"Z10", "Z10", "nProc|indProc"},
                     {"ZA", "ZA", kExporta},
                     {"ZB", "ZB", "xNEmp|xPed|xCont"},
                     {"ZC", "ZB", "Safra|Ref|QTotMes|QTotAnt|QTotGer|VFor|VTotDed|VLiqFor"},
                     {"ZC04", "ZC04", "dia|qtde"},
                     {"ZC10", "ZC10", "xDed|vDed"}});
  // Only 4.00 ends with the ZD01 and ZD07 records.
  if (v400)
    l.insert(l.end(), {{"ZD01", "ZD01", "CNPJ|xContato|email|fone"},
                       {"ZD07", "ZD07", "idCSRT|hashCSRT"}});
  return l;
}

// The version text must match exactly; any other text, such as "4.0", gives an empty table.
Lista TabelaDaVersao(std::string_view versao) {
  if (versao == "1.10") return Tabela110(false);
  if (versao == "2.00") return Tabela110(true);
  if (versao == "3.10") return Tabela310(false);
  if (versao == "4.00") return Tabela310(true);
  return {};
}

}  // namespace

// Builds the version's table again on each call and upper-cases every assembled line; an unknown
// version gives an empty vector.
std::vector<std::string> ObterRegistrosLayoutTXT(std::string_view versao) {
  std::vector<std::string> registros;
  for (const Registro& r : TabelaDaVersao(versao)) registros.push_back(UpperCase(Montar(r)));
  return registros;
}

std::string ObterLayoutTXT(std::string_view versao) {
  std::string texto;
  // Each line, the last included, is followed by "\n\r", a line feed before a carriage return. An
  // unknown version gives an empty string.
  for (const std::string& r : ObterRegistrosLayoutTXT(versao)) texto.append(r).append("\n\r");
  return texto;
}

}  // namespace nfe

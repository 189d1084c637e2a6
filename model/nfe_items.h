/*
 * A document's items hang from TDetCollection. Each TDetCollectionItem holds one TProd and one
 * TImposto, plus return values and two single observations. TProd nests its repeatable details
 * (NVE codes, import declarations with their additions, export details, batches, medicines and
 * weapons) beside the single vehicle and fuel groups, and the fuel group nests its own origin
 * list, so copying one item copies this whole tree. Items made through the list's Add or New start
 * with every nested list empty. TveicProd is the only class with behaviour beyond data: its fuel
 * description.
 */
#pragma once
// The items of the document (det): product, its detail lists and the taxes.
// Plain groups: fields start at zero (enumerations at their first member)
// unless stated; copies are deep; Assign copies every field and sub-group.
#include <string>

#include "model/codes.h"
#include "model/nfe_collection.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

// A single observation holding a field name and a text. Each item has one for the contributor and
// one for the tax authority, not a list as in TInfAdic.
class TobsItem {
 public:
  std::string xCampo;
  std::string xTexto;
  void Assign(const TobsItem& source) { *this = source; }
};

class TNVECollectionItem {
 public:
  std::string NVE;
  void Assign(const TNVECollectionItem& source) { *this = source; }
};
class TNVECollection : public TNFeCollection<TNVECollectionItem> {};

// Addition of an import declaration.
class TAdiCollectionItem {
 public:
  // nAdicao and nSeqAdi are integers starting at 0, while the manufacturer code and drawback
  // number are text.
  int nAdicao = 0;
  int nSeqAdi = 0;
  std::string cFabricante;
  Currency vDescDI;
  std::string nDraw;
  void Assign(const TAdiCollectionItem& source) { *this = source; }
};
class TAdiCollection : public TNFeCollection<TAdiCollectionItem> {};

// Import declaration.
class TDICollectionItem {
 public:
  std::string nDi;
  TDateTime dDi = 0;
  std::string xLocDesemb;
  std::string UFDesemb;
  TDateTime dDesemb = 0;
  TpcnTipoViaTransp tpViaTransp = TpcnTipoViaTransp::tvMaritima;
  Currency vAFRMM;
  TpcnTipoIntermedio tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  // Each declaration owns its additions, so copying the DI list copies every addition beneath it.
  TAdiCollection adi;
  void Assign(const TDICollectionItem& source) { *this = source; }
};
class TDICollection : public TNFeCollection<TDICollectionItem> {};

class TdetExportCollectionItem {
 public:
  std::string nDraw;
  // nRE, chNFe and qExport form the indirect-export sub-group.
  std::string nRE;
  std::string chNFe;
  // qExport is a quantity held as Currency, like the other quantities of this model.
  Currency qExport;
  void Assign(const TdetExportCollectionItem& source) { *this = source; }
};
class TdetExportCollection : public TNFeCollection<TdetExportCollectionItem> {};

class TRastroCollectionItem {
 public:
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  std::string cAgreg;
  void Assign(const TRastroCollectionItem& source) { *this = source; }
};
class TRastroCollection : public TNFeCollection<TRastroCollectionItem> {};

// New vehicle.
class TveicProd {
 public:
  // A new vehicle starts as toVendaConcessionaria and cvAcabado, and tpVeic and espVeic are
  // integers starting at 0.
  TpcnTipoOperacao tpOP = TpcnTipoOperacao::toVendaConcessionaria;
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  // The vehicle's power, displacement and weights are text here, unlike the Currency weights of a
  // transport volume.
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  // The fuel code is held as text. CombDescricao parses it as an integer, so "1" and "01" give the
  // same description.
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  // anoMod and anoFab are whole years held as integers, 0 until set.
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TpcnCondicaoVeiculo condVeic = TpcnCondicaoVeiculo::cvAcabado;
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // Description of the fuel code tpComb; an unknown code gives tpComb itself.
  std::string CombDescricao() const;
  void Assign(const TveicProd& source) { *this = source; }
};

// Medicine.
class TmedCollectionItem {
 public:
  // One medicine entry. Its lot fields repeat those of a batch-tracking item, and its dates are
  // zero TDateTime until set.
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  Currency vPMC;
  void Assign(const TmedCollectionItem& source) { *this = source; }
};
class TmedCollection : public TNFeCollection<TmedCollectionItem> {};

// Weapon.
class TarmaCollectionItem {
 public:
  TpcnTipoArma tpArma = TpcnTipoArma::taUsoPermitido;
  std::string nSerie;
  std::string nCano;
  std::string descr;
  void Assign(const TarmaCollectionItem& source) { *this = source; }
};
class TarmaCollection : public TNFeCollection<TarmaCollectionItem> {};

class TCIDE {
 public:
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCIDE;
  void Assign(const TCIDE& source) { *this = source; }
};

class TICMSComb {
 public:
  Currency vBCICMS;
  Currency vICMS;
  Currency vBCICMSST;
  Currency vICMSST;
  void Assign(const TICMSComb& source) { *this = source; }
};

class TICMSInter {
 public:
  Currency vBCICMSSTDest;
  Currency vICMSSTDest;
  void Assign(const TICMSInter& source) { *this = source; }
};

class TICMSCons {
 public:
  Currency vBCICMSSTCons;
  Currency vICMSSTCons;
  std::string UFcons;
  void Assign(const TICMSCons& source) { *this = source; }
};

// Pump meter readings.
class Tencerrante {
 public:
  // nBico, nBomba and nTanque are integers, and the readings vEncIni and vEncFin are Currency.
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  Currency vEncIni;
  Currency vEncFin;
  void Assign(const Tencerrante& source) { *this = source; }
};

class TorigCombCollectionItem {
 public:
  // A new origin starts at iiNacional, with cUFOrig at 0 and pOrig at zero.
  TindImport indImport = TindImport::iiNacional;
  int cUFOrig = 0;
  Currency pOrig;
  void Assign(const TorigCombCollectionItem& source) { *this = source; }
};
class TorigCombCollection : public TNFeCollection<TorigCombCollectionItem> {};

// Fuel.
class TComb {
 public:
  // Held as an integer, so any leading zeros of the code are not kept.
  int cProdANP = 0;
  Currency pMixGN;
  std::string descANP;
  Currency pGLP;
  Currency pGNn;
  Currency pGNi;
  Currency vPart;
  std::string CODIF;
  Currency qTemp;
  std::string UFcons;
  // The CIDE, ICMS, interstate, consumption and pump-reading sub-groups always exist as members;
  // only origComb is a list.
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
  Currency pBio;
  TorigCombCollection origComb;
  void Assign(const TComb& source) { *this = source; }
};

class TProd {
 public:
  std::string cProd;
  int nItem = 0;  // goes into the nItem attribute of det
  std::string cEAN;
  std::string cBarra;
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  // Unit prices are doubles, not Currency like vProd, and the copy tests compare them with
  // EXPECT_DOUBLE_EQ.
  double vUnCom = 0;
  Currency vProd;
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  Currency qTrib;
  double vUnTrib = 0;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vOutro;
  // A new product starts at itSomaTotalNFe, as the new-item test checks.
  TpcnIndicadorTotal IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TRastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  TpcnIndEscala indEscala = TpcnIndEscala::ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
  void Assign(const TProd& source) { *this = source; }
};

// One object for every ICMS situation; the writer picks the group by CST
// (or CSOSN under the simplified regime).
class TICMS {
 public:
  TpcnOrigemMercadoria orig = TpcnOrigemMercadoria::oeNacional;
  // A new item starts at cst00 with csosnVazio; the new-item test checks the CST.
  TpcnCSTIcms CST = TpcnCSTIcms::cst00;
  TpcnCSOSNIcms CSOSN = TpcnCSOSNIcms::csosnVazio;
  TpcnDeterminacaoBaseIcms modBC = TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado;
  Currency pRedBC;
  Currency vBC;
  Currency pICMS;
  Currency vICMS;
  // modBCST, motDesICMS and motDesICMSST may also hold 255: not informed.
  TpcnDeterminacaoBaseIcmsST modBCST = TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado;
  Currency pMVAST;
  Currency pRedBCST;
  Currency vBCST;
  Currency pICMSST;
  Currency vICMSST;
  std::string UFST;
  Currency pBCOp;
  Currency vBCSTRet;
  Currency vICMSSTRet;
  // motDesICMS and motDesICMSST both start at mdiTaxi, the member the new-item test expects.
  TpcnMotivoDesoneracaoICMS motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
  Currency pCredSN;
  Currency vCredICMSSN;
  Currency vBCSTDest;
  Currency vICMSSTDest;
  Currency vICMSDeson;
  Currency vICMSOp;
  Currency pDif;
  Currency vICMSDif;
  Currency vBCFCP;
  Currency pFCP;
  Currency vFCP;
  Currency vBCFCPST;
  Currency pFCPST;
  Currency vFCPST;
  Currency vBCFCPSTRet;
  Currency pFCPSTRet;
  Currency vFCPSTRet;
  Currency pST;
  Currency pRedBCEfet;
  Currency vBCEfet;
  Currency pICMSEfet;
  Currency vICMSEfet;
  Currency vICMSSubstituto;
  Currency vICMSSTDeson;
  TpcnMotivoDesoneracaoICMS motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiTaxi;
  Currency pFCPDif;
  Currency vFCPDif;
  Currency vFCPEfet;
  Currency adRemICMS;
  Currency vICMSMono;
  Currency adRemICMSReten;
  Currency vICMSMonoReten;
  Currency adRemICMSDif;
  Currency vICMSMonoDif;
  Currency adRemICMSRet;
  Currency vICMSMonoRet;
  void Assign(const TICMS& source) { *this = source; }
};

class TIPI {
 public:
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  // The IPI situation starts at ipi00, and the seal count qSelo is an integer.
  TpcnCstIpi CST = TpcnCstIpi::ipi00;
  Currency vBC;
  Currency qUnid;
  Currency vUnid;
  Currency pIPI;
  Currency vIPI;
  void Assign(const TIPI& source) { *this = source; }
};

class TII {
 public:
  // Spelled vBc here, as in TPISST, while the other tax groups use vBC.
  Currency vBc;
  Currency vDespAdu;
  Currency vII;
  Currency vIOF;
  void Assign(const TII& source) { *this = source; }
};

class TPIS {
 public:
  // PIS starts at pis01, just as COFINS starts at cof01; the new-item test checks the COFINS
  // value.
  TpcnCstPis CST = TpcnCstPis::pis01;
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;
  void Assign(const TPIS& source) { *this = source; }
};

class TPISST {
 public:
  Currency vBc;
  Currency pPis;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
  // Starts at ispNenhum; TCOFINSST has the matching indSomaCOFINSST, which starts at iscNenhum.
  TIndSomaPISST indSomaPISST = TIndSomaPISST::ispNenhum;
  void Assign(const TPISST& source) { *this = source; }
};

class TCOFINS {
 public:
  TpcnCstCofins CST = TpcnCstCofins::cof01;
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  // COFINS also carries vBCProd, which TPIS lacks, beside the quantity-based qBCProd and
  // vAliqProd.
  Currency vBCProd;
  Currency vAliqProd;
  Currency qBCProd;
  void Assign(const TCOFINS& source) { *this = source; }
};

class TCOFINSST {
 public:
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
  TIndSomaCOFINSST indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
  void Assign(const TCOFINSST& source) { *this = source; }
};

class TISSQN {
 public:
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  // cSitTrib starts at ISSQNcSitTribVazio, while indISSRet, indISS and indIncentivo start at
  // iirSim, iiExigivel and iiSim.
  TpcnISSQNcSitTrib cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribVazio;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  TpcnindISSRet indISSRet = TpcnindISSRet::iirSim;
  Currency vISSRet;
  TpcnindISS indISS = TpcnindISS::iiExigivel;
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  TpcnindIncentivo indIncentivo = TpcnindIncentivo::iiSim;
  void Assign(const TISSQN& source) { *this = source; }
};

class TICMSUFDest {
 public:
  Currency vBCUFDest;
  Currency vBCFCPUFDest;
  Currency pFCPUFDest;
  Currency pICMSUFDest;
  Currency pICMSInter;
  Currency pICMSInterPart;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
  void Assign(const TICMSUFDest& source) { *this = source; }
};

// All nine tax objects always exist; the writer decides which are written.
class TImposto {
 public:
  Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  // ICMSUFDest is present like the other tax groups, with all nine of its values zero until set.
  TICMSUFDest ICMSUFDest;
  void Assign(const TImposto& source) { *this = source; }
};

// One invoice line.
class TDetCollectionItem {
 public:
  TProd Prod;
  TImposto Imposto;
  // pDevol and vIPIDevol sit on the item itself, outside Imposto, and start at zero.
  Currency pDevol;
  Currency vIPIDevol;
  std::string infAdProd;
  TobsItem obsCont;
  TobsItem obsFisco;
  void Assign(const TDetCollectionItem& source) { *this = source; }
};
// The list of items held by TNFe::Det. Add or New appends an item with a default product and
// default taxes.
class TDetCollection : public TNFeCollection<TDetCollectionItem> {};

}  // namespace nfe

/*
 * Every class here is a plain value group whose Assign is member-wise assignment, so copying a
 * group also copies, item by item, the TNFeCollection lists nested in it. The repeatable parts are
 * TNFeCollection instantiations: trailers, seals, volumes, installments, payments, observations,
 * process references, daily supplies and deductions. Seals sit inside each volume. Nothing here
 * computes, checks or rounds a value. Defaults come from the member initialisers; amounts, rates
 * and weights are Currency, while the sugar-cane quantities are doubles.
 */
#pragma once
// The groups that follow the items: totals, transport, billing, payments,
// intermediary, additional information, export, purchase, sugar cane and the
// technical responsible. Same rules as the rest of the model.
#include <string>

#include "model/codes.h"
#include "model/nfe_collection.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

// The model holds the totals the caller sets; nothing sums the items.
class TICMSTot {
 public:
  Currency vBC;
  Currency vICMS;
  Currency vICMSDeson;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
  Currency vFCP;
  Currency vBCST;
  Currency vST;
  Currency vFCPST;
  Currency vFCPSTRet;
  Currency vProd;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vII;
  Currency vIPI;
  Currency vIPIDevol;
  Currency vPIS;
  Currency vCOFINS;
  Currency vOutro;
  Currency vNF;
  Currency vTotTrib;
  Currency vICMSMono;
  Currency vICMSMonoReten;
  Currency vICMSMonoRet;
  void Assign(const TICMSTot& source) { *this = source; }
};

// Holds the ISSQN totals for services. Besides the amounts it holds the competence date, which
// starts as a zero TDateTime, and the special tax regime.
class TISSQNtot {
 public:
  Currency vServ;
  Currency vBC;
  Currency vISS;
  Currency vPIS;
  Currency vCOFINS;
  TDateTime dCompet = 0;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  Currency vISSRet;
  // A new document starts with this regime, as the defaults test checks, so a caller that wants
  // another regime must set it.
  TpcnRegTribISSQN cRegTrib = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
  void Assign(const TISSQNtot& source) { *this = source; }
};

class TretTrib {
 public:
  Currency vRetPIS;
  Currency vRetCOFINS;
  Currency vRetCSLL;
  Currency vBCIRRF;
  Currency vIRRF;
  Currency vBCRetPrev;
  Currency vRetPrev;
  void Assign(const TretTrib& source) { *this = source; }
};

// All three total groups always exist inside TTotal and are copied together.
class TTotal {
 public:
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;
  void Assign(const TTotal& source) { *this = source; }
};

class TTransporta {
 public:
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;
  void Assign(const TTransporta& source) { *this = source; }
};

// pICMSRet is a rate held as Currency like the amounts, and cMunFG is the municipality code held
// as an integer.
class TretTransp {
 public:
  Currency vServ;
  Currency vBCRet;
  Currency pICMSRet;
  Currency vICMSRet;
  std::string CFOP;
  int cMunFG = 0;
  void Assign(const TretTransp& source) { *this = source; }
};

class TveicTransp {
 public:
  std::string placa;
  std::string UF;
  std::string RNTC;
  void Assign(const TveicTransp& source) { *this = source; }
};

// One trailer. It has the same three fields as the main vehicle in TveicTransp but lives in a list
// of its own.
class TreboqueCollectionItem {
 public:
  std::string placa;
  std::string UF;
  std::string RNTC;
  void Assign(const TreboqueCollectionItem& source) { *this = source; }
};
class TreboqueCollection : public TNFeCollection<TreboqueCollectionItem> {};

class TLacresCollectionItem {
 public:
  std::string nLacre;
  void Assign(const TLacresCollectionItem& source) { *this = source; }
};
class TLacresCollection : public TNFeCollection<TLacresCollectionItem> {};

// Each volume owns its own Lacres list, so copying the transport group copies the seals inside
// every volume.
class TVolCollectionItem {
 public:
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  Currency pesoL;
  Currency pesoB;
  TLacresCollection Lacres;
  void Assign(const TVolCollectionItem& source) { *this = source; }
};
class TVolCollection : public TNFeCollection<TVolCollectionItem> {};

class TTransp {
 public:
  // A new document starts with this freight mode, as the defaults test checks.
  TpcnModalidadeFrete modFrete = TpcnModalidadeFrete::mfContaEmitente;
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;
  void Assign(const TTransp& source) { *this = source; }
};

class TFat {
 public:
  std::string nFat;
  Currency vOrig;
  Currency vDesc;
  Currency vLiq;
  void Assign(const TFat& source) { *this = source; }
};

// dVenc starts as a zero TDateTime until the caller sets a due date.
class TDupCollectionItem {
 public:
  std::string nDup;
  TDateTime dVenc = 0;
  Currency vDup;
  void Assign(const TDupCollectionItem& source) { *this = source; }
};
class TDupCollection : public TNFeCollection<TDupCollectionItem> {};

class TCobr {
 public:
  TFat Fat;
  TDupCollection Dup;
  void Assign(const TCobr& source) { *this = source; }
};

// One payment, written as detPag. tpIntegra, CNPJ, tBand and cAut are the
// card data; tBand 255 means no card brand informed.
class TpagCollectionItem {
 public:
  // This per-payment indicator starts at ipNenhum, whereas the document-level TIde::indPag starts
  // at ipVista.
  TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum;
  TpcnFormaPagamento tPag = TpcnFormaPagamento::fpDinheiro;
  std::string xPag;
  Currency vPag;
  TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado;
  std::string CNPJ;
  TpcnBandeiraCartao tBand = NaoInformado<TpcnBandeiraCartao>;
  std::string cAut;
  void Assign(const TpagCollectionItem& source) { *this = source; }
};

// The pag group is itself the list, plus the change given.
class TpagCollection : public TNFeCollection<TpagCollectionItem> {
 public:
  // Kept on the list object rather than in an item, so it exists even when there are no payments
  // and starts at zero.
  Currency vTroco;
  // Hides the base Assign, which takes a TNFeCollection and would copy only the items. Assigning
  // the whole object brings vTroco along too, so assigning a change of 5 over one of 1 leaves 5.
  void Assign(const TpagCollection& source) { *this = source; }
};

class TinfIntermed {
 public:
  std::string CNPJ;
  std::string idCadIntTran;
  void Assign(const TinfIntermed& source) { *this = source; }
};

class TobsContCollectionItem {
 public:
  std::string xCampo;
  std::string xTexto;
  void Assign(const TobsContCollectionItem& source) { *this = source; }
};
class TobsContCollection : public TNFeCollection<TobsContCollectionItem> {};

class TobsFiscoCollectionItem {
 public:
  std::string xCampo;
  std::string xTexto;
  void Assign(const TobsFiscoCollectionItem& source) { *this = source; }
};
class TobsFiscoCollection : public TNFeCollection<TobsFiscoCollectionItem> {};

class TprocRefCollectionItem {
 public:
  std::string nProc;
  // A new process reference starts at ipSEFAZ and taNenhum until set.
  TpcnIndicadorProcesso indProc = TpcnIndicadorProcesso::ipSEFAZ;
  TtpAto tpAto = TtpAto::taNenhum;
  void Assign(const TprocRefCollectionItem& source) { *this = source; }
};
class TprocRefCollection : public TNFeCollection<TprocRefCollectionItem> {};

class TInfAdic {
 public:
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
  void Assign(const TInfAdic& source) { *this = source; }
};

class TExporta {
 public:
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
  void Assign(const TExporta& source) { *this = source; }
};

class TCompra {
 public:
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
  void Assign(const TCompra& source) { *this = source; }
};

class TForDiaCollectionItem {
 public:
  int dia = 0;
  Currency qtde;
  void Assign(const TForDiaCollectionItem& source) { *this = source; }
};
class TForDiaCollection : public TNFeCollection<TForDiaCollectionItem> {};

class TDeducCollectionItem {
 public:
  std::string xDed;
  Currency vDed;
  void Assign(const TDeducCollectionItem& source) { *this = source; }
};
class TDeducCollection : public TNFeCollection<TDeducCollectionItem> {};

// Sugar-cane supply. The list is spelled fordia, its tag forDia.
class TCana {
 public:
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  // The monthly, previous and overall quantities are doubles, unlike the Currency values of the
  // supply and deductions.
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  Currency vFor;
  Currency vTotDed;
  Currency vLiqFor;
  void Assign(const TCana& source) { *this = source; }
};

// Technical responsible for the issuing software.
class TinfRespTec {
 public:
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  // The CSRT identifier is an integer, 0 until set, kept beside hashCSRT.
  int idCSRT = 0;
  std::string hashCSRT;
  void Assign(const TinfRespTec& source) { *this = source; }
};

}  // namespace nfe

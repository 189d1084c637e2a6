#pragma once
// One NF-e document of layout 4.00 held in memory: one object per group of
// the layout, one owning list per repeatable group, every field named after
// its tag. Groups are held by value and copied deeply.
#include <string>

#include "model/codes.h"
#include "model/nfe_closing.h"
#include "model/nfe_collection.h"
#include "model/nfe_items.h"
#include "model/proc_nfe.h"
#include "model/signature.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

class TInfNFe {
 public:
  std::string ID;  // "NFe" + the 44-digit access key, set by the writer

  // The stored layout version when above 0, else 2.0.
  double Versao() const { return FVersao > 0 ? FVersao : 2.0; }
  void SetVersao(double value) { FVersao = value; }
  // versao="N.NN" for the infNFe opening tag.
  std::string VersaoStr() const;

  // Copies ID and the version as read (a stored 0 becomes 2.0).
  void Assign(const TInfNFe& source);

 private:
  double FVersao = 0;
};

// The NFC-e QR-code text and key-query address.
class TinfNFeSupl {
 public:
  std::string qrCode;
  std::string urlChave;
  void Assign(const TinfNFeSupl& source) { *this = source; }
};

class TRefNF {
 public:
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
  void Assign(const TRefNF& source) { *this = source; }
};

class TRefNFP {
 public:
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;  // text here, integer in TRefNF
  int serie = 0;
  int nNF = 0;
  void Assign(const TRefNFP& source) { *this = source; }
};

class TRefECF {
 public:
  TpcnECFModRef modelo = TpcnECFModRef::ECFModRefVazio;
  std::string nECF;
  std::string nCOO;
  void Assign(const TRefECF& source) { *this = source; }
};

// One referenced document; the writer decides which form is written.
class TNFrefCollectionItem {
 public:
  std::string refNFe;
  std::string refNFeSig;
  std::string refCTe;
  TRefNF RefNF;
  TRefNFP RefNFP;
  TRefECF RefECF;
  void Assign(const TNFrefCollectionItem& source) { *this = source; }
};
class TNFrefCollection : public TNFeCollection<TNFrefCollectionItem> {};

class TIde {
 public:
  int cUF = 0;
  int cNF = 0;  // also written back by the writer with the access key
  std::string natOp;
  TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
  TDateTime dEmi = 0;
  TDateTime dSaiEnt = 0;
  TDateTime hSaiEnt = 0;
  TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
  TpcnDestinoOperacao idDest = TpcnDestinoOperacao::doInterna;
  int cMunFG = 0;
  TNFrefCollection NFref;
  TpcnTipoImpressao tpImp = TpcnTipoImpressao::tiSemGeracao;
  TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
  int cDV = 0;  // also written back by the writer with the access key
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  TpcnFinalidadeNFe finNFe = TpcnFinalidadeNFe::fnNormal;
  TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfNao;
  TpcnPresencaComprador indPres = TpcnPresencaComprador::pcNao;
  TindIntermed indIntermed = TindIntermed::iiSemOperacao;
  TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
  std::string verProc;
  TDateTime dhCont = 0;
  std::string xJust;
  void Assign(const TIde& source) { *this = source; }
};

// The fields the issuer's and the recipient's addresses share.
class TEndereco {
 public:
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
};

// Address of the issuer.
class TenderEmit : public TEndereco {
 public:
  void Assign(const TenderEmit& source) { *this = source; }
};

// Address of the recipient.
class TenderDest : public TEndereco {
 public:
  void Assign(const TenderDest& source) { *this = source; }
};

class TEmit {
 public:
  std::string CNPJCPF;  // held as given: neither stripped nor validated
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TpcnCRT CRT = TpcnCRT::crtRegimeNormal;
  void Assign(const TEmit& source) { *this = source; }
};

class TAvulsa {
 public:
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  TDateTime dEmi = 0;
  Currency vDAR;
  std::string repEmi;
  TDateTime dPag = 0;
  void Assign(const TAvulsa& source) { *this = source; }
};

class TDest {
 public:
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest EnderDest;
  TpcnindIEDest indIEDest = TpcnindIEDest::inContribuinte;
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;
  void Assign(const TDest& source) { *this = source; }
};

// The fields the pick-up and the delivery places share. cPais starts at 0.
class TLocal {
 public:
  std::string CNPJCPF;
  std::string xNome;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
  std::string Email;
  std::string IE;
};

// Pick-up place.
class TRetirada : public TLocal {
 public:
  void Assign(const TRetirada& source) { *this = source; }
};

// Delivery place.
class TEntrega : public TLocal {
 public:
  void Assign(const TEntrega& source) { *this = source; }
};

// A party authorised to obtain the XML (14 digits CNPJ, 11 CPF).
class TautXMLCollectionItem {
 public:
  std::string CNPJCPF;
  void Assign(const TautXMLCollectionItem& source) { *this = source; }
};
class TautXMLCollection : public TNFeCollection<TautXMLCollectionItem> {};

class TNFe {
 public:
  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TinfNFeSupl infNFeSupl;
  TSignature signature;
  TProcNFe procNFe;
  TinfRespTec infRespTec;

  // Both addresses start in Brazil (1058, "BRASIL").
  TNFe();

  // Copies the whole document, group by group (infNFe through its Assign).
  void Assign(const TNFe& source);
};

}  // namespace nfe

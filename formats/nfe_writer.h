#pragma once
// TNFeW: writes one TNFe as the text of an NF-e XML document. One routine per
// group of the layout; each lives in the source file of its family
// (nfe_writer_<family>.cpp). Problems with the document's content become
// alert lines of the generator; a run succeeds exactly when there are none.
#include <string>

#include "model/codes.h"
#include "model/gerador.h"
#include "model/nfe.h"

namespace nfe {

// TpcnTagAssinatura (when to write Signature) and TForcarGeracaoTag (when to
// force the tags of rejections 938 and 906) live with the other codes.

class TNFeW {
 public:
  // The writer's own switches (not the generator's options of the same name).
  struct TGeradorOpcoes {
    bool GerarTagIPIparaNaoTributado = true;  // no setting changes it
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;     // no setting changes it
    bool ValidarListaServicos = false;  // no setting changes it
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
  };

  explicit TNFeW(TNFe& owner);

  bool GerarXml();
  std::string ObterNomeArquivo() const;

  TGerador Gerador;
  TNFe& NFe;
  TGeradorOpcoes Opcoes;
  int IdCSRT = 0;
  std::string CSRT;

 private:
  // Identification (ide) and referenced documents.
  void EscreverIde();
  void EscreverNFref();
  void EscreverRefNFe(int i);
  void EscreverRefNF(int i);
  void EscreverRefNFP(int i);
  void EscreverRefCTe(int i);
  void EscreverRefECF(int i);
  // Parties.
  void EscreverEmit();
  void EscreverEnderEmit();
  void EscreverAvulsa();
  void EscreverDest();
  void EscreverEnderDest(std::string& UF);
  void EscreverRetirada();
  void EscreverEntrega();
  void EscreverAutXML();
  // Municipality code, name and state that an address writes: abroad for any
  // country but Brazil, looked up in the city table when normalising.
  struct TMunicipioUF {
    int cMun = 0;
    std::string xMun;
    std::string UF;
  };
  TMunicipioUF ResolverMunicipioUF(int cPais, int cMun, const std::string& xMun,
                                   const std::string& UF);
  // Items and products.
  void EscreverDet();
  void EscreverProd(int i);
  void EscreverNVE(int i);
  // Product details.
  void EscreverDI(int i);
  void EscreverAdi(int i, int j);
  void EscreverDetExport(int i);
  void EscreverRastro(int i);
  void EscreverVeicProd(int i);
  void EscreverMed(int i);
  void EscreverArma(int i);
  // Fuel.
  void EscreverComb(int i);
  void EscreverCIDE(int i);
  void EscreverEncerrante(int i);
  void EscreverOrigComb(int i);
  void EscreverICMSComb(int i);
  void EscreverICMSInter(int i);
  void EscreverICMSCons(int i);
  // Item taxes.
  void EscreverImposto(int i);
  void EscreverICMS(int i);
  void EscreverIPI(int i);
  void EscreverII(int i);
  void EscreverPIS(int i);
  void EscreverPISST(int i);
  void EscreverCOFINS(int i);
  void EscreverCOFINSST(int i);
  void EscreverObsItem(int i);
  void EscreverISSQN(int i);
  void EscreverImpostoDevol(int i);
  void EscreverICMSUFDest(int i);
  // Totals.
  void EscreverTotal();
  void EscreverICMSTot();
  void EscreverISSQNtot();
  void EscreverRetTrib();
  // Transport and billing.
  void EscreverTransp();
  void EscreverTransporta();
  void EscreverRetTransp();
  void EscreverVeicTransp();
  void EscreverReboque();
  void EscreverVol();
  void EscreverLacres(int i);
  void EscreverCobr();
  void EscreverFat();
  void EscreverDup();
  // Payment.
  void EscreverPag();
  // Closing groups.
  void EscreverInfIntermed();
  void EscreverInfAdic();
  void EscreverObsCont();
  void EscreverObsFisco();
  void EscreverProcRef();
  void EscreverExporta();
  void EscreverCompra();
  void EscreverCana();
  void EscreverForDia();
  void EscreverDeduc();
  void EscreverInfRespTec();

  // The document's layout version (infNFe.Versao) is at least `versao`.
  bool VersaoAoMenos(double versao) const { return NFe.infNFe.Versao() >= versao - 1e-6; }

  bool FUsar_tcDe4 = false;  // layout 3.10 or later: rates with four decimals
  std::string FVersao;       // the layout version text, "4.00"
  std::string FChaveNFe;     // the access key of the current run
};

}  // namespace nfe

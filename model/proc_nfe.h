#pragma once
// The authorisation protocol of one NF-e and the nfeProc document built from
// the signed NF-e and that protocol.
#include <string>
#include <string_view>

#include "model/codes.h"
#include "model/gerador.h"
#include "platform/date_time.h"

namespace nfe {

// True when a protocol may go with a document: the digVal the authority
// returns (when it gives one) is the digest of the text it authorised, so it
// must be the document's own DigestValue.
bool DigestDoProtocoloConfere(std::string_view digVal, std::string_view DigestValue);

// The alert of a document left without a protocol of its own: none found, or
// one of another key or another digest.
void AlertarSemProtocoloProprio(TGerador& Gerador);

class TProcNFe {
 public:
  TGerador Gerador;                // result in ArquivoFormatoXML, problems in ListaDeAlertas
  std::string PathNFe;             // file with the signed NF-e
  std::string PathRetConsReciNFe;  // reply of the batch-result service, or of a synchronous batch
  std::string PathRetConsSitNFe;   // reply of the protocol query
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chNFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;  // written in the versao attributes ("4.00")
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;   // the signed NF-e, given or loaded
  std::string XML_prot;  // the whole protNFe element, given or built

  TProcNFe() = default;
  // A copy takes every property but the generator.
  TProcNFe(const TProcNFe& other);
  TProcNFe& operator=(const TProcNFe& other);

  void Assign(const TProcNFe& source);
  // Builds nfeProc into Gerador.ArquivoFormatoXML; true when the alert list
  // is empty at the end.
  bool GerarXML();

 private:
  std::string ProtocoloDosCampos();
  std::string ProtocoloDoRetornoLote();
  std::string ProtocoloDaConsulta();
};

}  // namespace nfe

#pragma once
// TNFeServicoLote: what the batch submission and the result queries share.
// They speak the layout of the invoices they carry (not the configured one),
// go to the authority of the first invoice's state, and write each protocol
// the authority returns into its own invoice, building the processed
// document.
#include <string>

#include "client/dfe_web_service.h"

namespace nfe {

class NotaFiscal;
class TNotasFiscais;
class TProcNFe;

// A protocol is the invoice's only when the authority signed off the very
// text we hold: its digVal must be the invoice's DigestValue, exactly
// (Base64 tells letter case apart); one without digVal names no version and
// is taken. The batch and the query both go by it. Answers the mismatch,
// "DigestValue do documento ... não confere.", or "" when it is the
// invoice's.
std::string DivergenciaDoDigest(const NotaFiscal& Nota, const std::string& digVal);

// The fields of a reply's protocol (status, key, time, number, digest and
// messages) written into an invoice's.
void CopiarProtocolo(const TProcNFe& de, TProcNFe& para);

class TNFeServicoLote : public TNFeWebService {
 public:
  TNFeServicoLote(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais);

  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  int cUF() const { return FcUF; }

 protected:
  void PrepararServico() override;
  void DefinirURL() override;

  // The service of each layout pair: authorisation or reception layouts.
  virtual TLayOut LayoutAutorizacao() const = 0;
  virtual TLayOut LayoutRecepcao() const = 0;

  // The first invoice of the batch whose key is AChave's digits; null when
  // none is.
  NotaFiscal* NotaDaChave(const std::string& AChave);
  // Whether a returned protocol may be attached to the invoice
  // (DivergenciaDoDigest); when it may not, ValidarDigest raises the
  // mismatch, else it is put in Msg and nothing of the invoice changes.
  bool ProtocoloDaNota(const NotaFiscal& Nota, const std::string& digVal);
  // Builds the invoice's nfeProc from its signed text and the protocol
  // element as read; only then does the invoice take the protocol's fields
  // (Protocolo) and the nfeProc as its XMLOriginal, and it is saved as
  // configured. A failed build raises and leaves the invoice as it was; a
  // failed save is logged and does not undo the protocol.
  void GerarNFeProcessada(NotaFiscal& Nota, const TProcNFe& Protocolo, const std::string& XMLprot);

  TNotasFiscais* FNotasFiscais;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
  int FcUF = 0;
};

}  // namespace nfe

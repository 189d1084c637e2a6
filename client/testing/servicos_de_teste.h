#pragma once
// The component against the stand-in with the authorisation, result,
// protocol query, voiding and event services in its services file, and invoices the stand-in has
// authorised (sent by a plain client, so these tests do not depend on the
// batch service).
#include <string>

#include "client/testing/autoridade_de_teste.h"

namespace nfe::testing {

class ServicosAutoridadeTest : public AutoridadeTest {
 protected:
  void SetUp() override;

  // An NFC-e of number `numero`, signed by the component and authorised by
  // the stand-in; answers the authorisation protocol's number.
  std::string Autorizar(NotaFiscal& nota, int numero, int cStatEsperado = 100);
  NotaFiscal& NotaAutorizada(int numero, std::string* nProt = nullptr);

  // Checked by xmllint against one of the official schemas, or the schema
  // file of an absolute path.
  static int ValidarComSchema(const std::string& xml, const std::string& schema,
                              std::string* saida = nullptr);
  // Verified by xmlsec1 against the test CA, the signed element named.
  static int VerificarAssinaturaDe(const std::string& xml, const std::string& elemento,
                                   std::string* saida = nullptr);
  // The same for the signature of a document holding more than one: the
  // ds:Signature child of the element `pai` names.
  static int VerificarAssinaturaEm(const std::string& xml, const std::string& elemento,
                                   const std::string& pai, std::string* saida = nullptr);

  // The authority's signature as a state sends it, made with the test
  // merchant's key: `documento` holds the template ModeloDeAssinatura gives
  // (its ds prefix declared where the document chooses), and comes back
  // signed over the element of that Id by xmlsec1.
  static std::string ModeloDeAssinatura(const std::string& id, const std::string& prefixo = "ds:");
  static std::string AssinarComModelo(const std::string& documento, const std::string& elemento);
};

}  // namespace nfe::testing

/*
 * Builds the version attribute of infNFe and copies whole documents. TNFe::Assign hands each group
 * to that group's own Assign in declaration order. Among those shown, only infNFe's Assign is
 * hand-written, because its version sits in a private field behind an accessor.
 */
#include "model/nfe.h"

#include "platform/numbers.h"

namespace nfe {

std::string TInfNFe::VersaoStr() const {
  // The version is formatted with a point and two decimals, so a stored 4 gives versao="4.00".
  return "versao=\"" + RealParaTexto(Versao(), '.', "#0.00") + "\"";
}

void TInfNFe::Assign(const TInfNFe& source) {
  ID = source.ID;
  FVersao = source.Versao();
}

TNFe::TNFe() {
  Emit.EnderEmit.cPais = 1058;
  Emit.EnderEmit.xPais = "BRASIL";
  Dest.EnderDest.cPais = 1058;
  Dest.EnderDest.xPais = "BRASIL";
}

void TNFe::Assign(const TNFe& source) {
  // Copying a document onto itself does nothing.
  if (this == &source) return;
  infNFe.Assign(source.infNFe);
  Ide.Assign(source.Ide);
  Emit.Assign(source.Emit);
  Avulsa.Assign(source.Avulsa);
  Dest.Assign(source.Dest);
  Retirada.Assign(source.Retirada);
  Entrega.Assign(source.Entrega);
  autXML.Assign(source.autXML);
  Det.Assign(source.Det);
  Total.Assign(source.Total);
  Transp.Assign(source.Transp);
  Cobr.Assign(source.Cobr);
  pag.Assign(source.pag);
  infIntermed.Assign(source.infIntermed);
  InfAdic.Assign(source.InfAdic);
  exporta.Assign(source.exporta);
  compra.Assign(source.compra);
  cana.Assign(source.cana);
  infNFeSupl.Assign(source.infNFeSupl);
  signature.Assign(source.signature);
  procNFe.Assign(source.procNFe);
  infRespTec.Assign(source.infRespTec);
}

}  // namespace nfe

// Groups whose writers are not in yet: empty so that the frame and the item
// writer link. Each body goes away when its writer lands; kept in the order
// of the header.
#include "formats/nfe_writer.h"

namespace nfe {

void TNFeW::EscreverDI(int) {}
void TNFeW::EscreverDetExport(int) {}
void TNFeW::EscreverRastro(int) {}
void TNFeW::EscreverVeicProd(int) {}
void TNFeW::EscreverMed(int) {}
void TNFeW::EscreverArma(int) {}
void TNFeW::EscreverComb(int) {}
void TNFeW::EscreverImposto(int) {}
void TNFeW::EscreverObsItem(int) {}
void TNFeW::EscreverImpostoDevol(int) {}

}  // namespace nfe

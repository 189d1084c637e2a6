// Groups whose writers are not in yet: empty so that the frame and the item
// writer link. Each body goes away when its writer lands; kept in the order
// of the header.
#include "formats/nfe_writer.h"

namespace nfe {

void TNFeW::EscreverTotal() {}
void TNFeW::EscreverTransp() {}
void TNFeW::EscreverCobr() {}
void TNFeW::EscreverPag() {}
void TNFeW::EscreverInfIntermed() {}
void TNFeW::EscreverInfAdic() {}
void TNFeW::EscreverExporta() {}
void TNFeW::EscreverCompra() {}
void TNFeW::EscreverCana() {}
void TNFeW::EscreverInfRespTec() {}

}  // namespace nfe

// Groups whose writers are not in yet: empty so that the frame and the item
// writer link. Each body goes away when its writer lands; kept in the order
// of the header.
#include "formats/nfe_writer.h"

namespace nfe {


}  // namespace nfe

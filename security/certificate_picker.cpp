/*
 * Holds the one process-wide selection hook, empty until assigned.
 */
#include "security/certificate_picker.h"

namespace nfe {

TSelecaoDeCertificado& SelecaoDeCertificado() {
  static TSelecaoDeCertificado hook;
  return hook;
}

}  // namespace nfe

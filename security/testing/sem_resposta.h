#pragma once
// The monitor's rule for "sent, no reply": a failure whose text reads so
// sends the invoice to follow-up instead of marking it rejected.
#include <string>

#include "platform/text.h"

namespace nfe::testing {

inline bool ContaComoSemResposta(const std::string& msg) {
  const std::string m = UpperCase(msg);
  for (const char* t : {"12007 - ", "12002 - ", "12029 - ", "ERRO HTTP:", "ERRO NAO CATALOGADO"})
    if (m.find(t) != std::string::npos) return true;
  return false;
}

}  // namespace nfe::testing

#pragma once
// A fixed clock for a test's lifetime: Now() and Today() answer the time it
// holds, and the system clock comes back on every way out of the test.
#include "platform/date_time.h"

namespace nfe::testing {

class TRelogioFixo {
 public:
  explicit TRelogioFixo(TDateTime agora) { Fixar(agora); }
  ~TRelogioFixo() { SetClock(nullptr); }
  TRelogioFixo(const TRelogioFixo&) = delete;
  TRelogioFixo& operator=(const TRelogioFixo&) = delete;

  void Fixar(TDateTime agora) {
    SetClock([agora] { return agora; });
  }
};

}  // namespace nfe::testing

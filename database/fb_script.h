#pragma once
// Runs a multi-statement SQL script: statements end at the current
// terminator, "SET TERM" changes it, terminators inside strings and comments
// do not count. "COMMIT" and "ROLLBACK" act retaining on the transaction.
#include <string>
#include <string_view>
#include <vector>

#include "database/fb_transaction.h"

namespace nfe {

// The statements of a script, in order, without terminators; SET TERM lines
// are consumed, other client-side SET commands are dropped.
std::vector<std::string> DividirScript(std::string_view script);

class TFbScript {
 public:
  explicit TFbScript(TFbTransaction& transacao) : transacao_(transacao) {}
  // Commit retaining after each statement, so that objects created by the
  // script can be used by its later statements.
  bool AutoDDL = true;
  std::string SQL;
  void Execute();

 private:
  TFbTransaction& transacao_;
};

}  // namespace nfe

// The Firebird client, its embedded engine and ICU keep process-lifetime
// caches they never free; the leak checker is told to leave those alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libfbintl.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n";
}

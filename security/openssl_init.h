#pragma once
// One-time set-up of OpenSSL for the certificate and hash providers.

namespace nfe {

// Loads OpenSSL's default and legacy providers once per process. PFX files
// exported from Windows use RC2-40 and cannot be read without the legacy one.
void GarantirOpenSSLInicializado();

}  // namespace nfe

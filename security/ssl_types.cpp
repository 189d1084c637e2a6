/*
 * Maps each named library preset to its three provider choices, and back, through a single table.
 * Also gives the text names of the digest and TLS enumerations for use in messages. Both lookups
 * scan the table in order and stop at the first match.
 */
#include "security/ssl_types.h"

namespace nfe {

// Joins a fixed program name and the build macro NFE_VERSION with a slash.
std::string UserAgentDoPrograma() { return std::string("Quelvane/") + NFE_VERSION; }

namespace {

struct TPresetSSLLib {
  TSSLLib Lib;
  TSSLLibEscolhas Escolhas;
};

// In the order the choices are matched back to a preset.
constexpr TPresetSSLLib PresetsSSLLib[] = {
    {TSSLLib::libOpenSSL,
     {TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2}},
    {TSSLLib::libNone, {TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone}},
    {TSSLLib::libCapicom,
     {TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom}},
    {TSSLLib::libCapicomSoap,
     {TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom}},
    {TSSLLib::libWinCrypt,
     {TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2}},
};

}  // namespace

// A linear scan of the five presets. libCustom has no row, so it returns false and leaves escolhas
// as it was.
bool EscolhasDoSSLLib(TSSLLib lib, TSSLLibEscolhas& escolhas) {
  for (const auto& p : PresetsSSLLib) {
    if (p.Lib == lib) {
      escolhas = p.Escolhas;
      return true;
    }
  }
  return false;
}

// All three choices must match together. For example, cryCapicom with httpIndy and xsMsXmlCapicom
// gives libCapicomSoap. cryCapicom with httpWinHttp matches no row and gives libCustom.
TSSLLib SSLLibDasEscolhas(TSSLCryptLib crypt, TSSLHttpLib http, TSSLXmlSignLib xmlSign) {
  for (const auto& p : PresetsSSLLib) {
    if (p.Escolhas.Crypt == crypt && p.Escolhas.Http == http && p.Escolhas.XmlSign == xmlSign)
      return p.Lib;
  }
  return TSSLLib::libCustom;
}

// Returns the enumerator's own spelling. A value outside the listed members falls past the switch
// and yields an empty string.
std::string NomeDoDigest(TSSLDgst d) {
  switch (d) {
    case TSSLDgst::dgstMD2:
      return "dgstMD2";
    case TSSLDgst::dgstMD4:
      return "dgstMD4";
    case TSSLDgst::dgstMD5:
      return "dgstMD5";
    case TSSLDgst::dgstRMD160:
      return "dgstRMD160";
    case TSSLDgst::dgstSHA:
      return "dgstSHA";
    case TSSLDgst::dgstSHA1:
      return "dgstSHA1";
    case TSSLDgst::dgstSHA256:
      return "dgstSHA256";
    case TSSLDgst::dgstSHA512:
      return "dgstSHA512";
  }
  return "";
}

// Follows the same scheme as NomeDoDigest: LT_SSHv2 gives "LT_SSHv2", and an unlisted value gives
// an empty string.
std::string NomeDoTipoSSL(TSSLType t) {
  switch (t) {
    case TSSLType::LT_all:
      return "LT_all";
    case TSSLType::LT_SSLv2:
      return "LT_SSLv2";
    case TSSLType::LT_SSLv3:
      return "LT_SSLv3";
    case TSSLType::LT_TLSv1:
      return "LT_TLSv1";
    case TSSLType::LT_TLSv1_1:
      return "LT_TLSv1_1";
    case TSSLType::LT_TLSv1_2:
      return "LT_TLSv1_2";
    case TSSLType::LT_TLSv1_3:
      return "LT_TLSv1_3";
    case TSSLType::LT_SSHv2:
      return "LT_SSHv2";
  }
  return "";
}

}  // namespace nfe

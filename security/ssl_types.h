#pragma once
// Enumerations of the security facade and its providers.
#include <cstddef>
#include <string>

namespace nfe {

// What an authority's reply body may hold unless configured otherwise: tens
// of times the largest reply a real service sends (a distribution of fifty
// documents, some 13 MB), far below what would exhaust a till's memory. The
// same bound as the reply reader's (kTamanhoMaximoResposta), so that what
// the transport takes is read.
inline constexpr size_t kTamanhoMaximoRespostaPadrao = size_t{64} << 20;

// How every transport names this program to the server ("User-Agent"):
// the program and the version it was built as.
std::string UserAgentDoPrograma();

enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum class TSSLDgst {
  dgstMD2,
  dgstMD4,
  dgstMD5,
  dgstRMD160,
  dgstSHA,
  dgstSHA1,
  dgstSHA256,
  dgstSHA512
};
enum class TSSLHashOutput { outHexa, outBase64, outBinary };
enum class TSSLStoreLocation {
  slMemory,
  slLocalMachine,
  slCurrentUser,
  slActiveDirectory,
  slSmartCard
};
enum class TSSLType {
  LT_all,
  LT_SSLv2,
  LT_SSLv3,
  LT_TLSv1,
  LT_TLSv1_1,
  LT_TLSv1_2,
  LT_TLSv1_3,
  LT_SSHv2
};

// The three provider choices a library preset stands for.
struct TSSLLibEscolhas {
  TSSLCryptLib Crypt;
  TSSLHttpLib Http;
  TSSLXmlSignLib XmlSign;
};
// False for libCustom, which stands for no fixed choices.
bool EscolhasDoSSLLib(TSSLLib lib, TSSLLibEscolhas& escolhas);
// The preset whose choices these are; libCustom when none is.
TSSLLib SSLLibDasEscolhas(TSSLCryptLib crypt, TSSLHttpLib http, TSSLXmlSignLib xmlSign);

// The member's name as written in the enumeration ("dgstRMD160"), used in messages.
std::string NomeDoDigest(TSSLDgst d);
std::string NomeDoTipoSSL(TSSLType t);  // "LT_TLSv1_2"

}  // namespace nfe

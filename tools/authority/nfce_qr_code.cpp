/*
 * Checks an NFC-e QR code against what the authority expects. It trims the text, splits it at the
 * first '?', and compares the address part with the given address or the state's address. It then
 * parses either the version 2 "p=" form or the version 1 "chNFe=" form. Both forms end by
 * recomputing HashQrCode over the query up to the hash, and the first failing check decides the
 * code returned.
 */
#include "tools/authority/nfce_qr_code.h"

#include "platform/encoding.h"
#include "platform/text.h"

namespace nfe::authority {

namespace {

// "000001" and "1" name the same token.
bool MesmoIdToken(const std::string& a, const std::string& b) {
  // The defaults -1 and -2 differ, so two ids that fail to parse never compare equal.
  return EhSoDigitos(a) && EhSoDigitos(b) && !a.empty() && !b.empty() &&
         StrToIntDef(a, -1) == StrToIntDef(b, -2);
}

}  // namespace

std::string HashQrCode(const std::string& parametros, const std::string& csc) {
  return BytesParaHex(ResumoSHA1(parametros + csc));
}

int VerificarQrCode(const std::string& qrCode, const TQrCodeEsperado& e) {
  const std::string qr = Trim(qrCode);
  if (qr.empty()) return 394;
  const size_t interrogacao = qr.find('?');
  if (interrogacao == std::string::npos) return 464;
  const std::string endereco = e.endereco.empty() ? EnderecoQrCode(e.cUF, e.tpAmb) : e.endereco;
  if (!SameText(qr.substr(0, interrogacao), endereco)) return 395;
  const std::string consulta = qr.substr(interrogacao + 1);

  if (consulta.rfind("p=", 0) == 0) {
    // Version 2: p=key|2|tpAmb|idToken|hash, or, offline,
    // p=key|2|tpAmb|day|vNF|digest hex|idToken|hash.
    const std::string p = consulta.substr(2);
    const auto partes = Split(p, '|');
    // Online has 5 parts and offline 8; any other count gives 464.
    const bool offline = partes.size() == 8;
    if ((partes.size() != 5 && !offline) || partes[0] != e.chave || partes[1] != "2" ||
        partes[2] != std::to_string(e.tpAmb))
      return 464;
    if (offline && !SameText(partes[5], BytesParaHex(e.digestValue))) return 464;
    const std::string& idToken = partes[partes.size() - 2];
    if (!MesmoIdToken(idToken, e.idCsc)) return 462;
    // The hash covers p without its final "|hash", e.g. "K|2|2|1|H" hashes "K|2|2|1" plus the CSC.
    const std::string semHash = p.substr(0, p.rfind('|'));
    return SameText(partes.back(), HashQrCode(semHash, e.csc)) ? 0 : 464;
  }
  // Version 1: chNFe=...&...&cIdToken=000001&cHashQRCode=hash
  const size_t marcaHash = consulta.find("&cHashQRCode=");
  const size_t marcaToken = consulta.find("&cIdToken=");
  if (consulta.rfind("chNFe=" + e.chave + "&", 0) != 0 || marcaHash == std::string::npos ||
      marcaToken == std::string::npos || marcaToken > marcaHash)
    return 464;
  // The offsets 10 and 13 are the lengths of "&cIdToken=" and "&cHashQRCode=".
  const std::string idToken = consulta.substr(marcaToken + 10, marcaHash - marcaToken - 10);
  if (!MesmoIdToken(idToken, e.idCsc)) return 462;
  return SameText(consulta.substr(marcaHash + 13), HashQrCode(consulta.substr(0, marcaHash), e.csc))
             ? 0
             : 464;
}

}  // namespace nfe::authority

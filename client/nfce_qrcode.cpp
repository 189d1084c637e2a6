/*
 * Builds the NFC-e QR-code URL. MontarURLQRCode gathers the key, the token identifier and the
 * security code, then writes either the version-2 pipe list or the version-1 query string. It
 * hashes that text plus the token and code with SHA-1 and appends the result to the base address,
 * so the code itself never appears in the URL.
 */
#include "client/nfce_qrcode.h"

#include <algorithm>

#include "model/access_key.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/code_page.h"
#include "platform/encoding.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

std::string Valor(Currency v) { return RealParaTexto(v.ToDouble(), '.', "0.00"); }

// São Paulo, Paraná and Mato Grosso do Sul read the hex fields in lower case.
bool HexMinusculo(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

std::string Hex(const std::string& texto, bool minusculo) {
  std::string hex = BytesParaHex(Utf8ParaAnsi(texto));
  return minusculo ? LowerCase(hex) : hex;
}

}  // namespace

TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) {
  if (AVersaoXML != TpcnVersaoDF::ve400) return TpcnVersaoQrCode::veqr000;
  return std::max(AVersaoQRCode, TpcnVersaoQrCode::veqr100);
}

// Copy counts from 1, and the token is cut to five characters: the test key gives "11222333", so
// token "1" yields "11222333CSC1".
std::string CSCSubstituto(const std::string& chave, const std::string& idToken) {
  // The CNPJ root sits at positions 7 to 14 of the key.
  return Copy(SoDigitos(chave), 7, 8) + "CSC" + Copy(idToken, 1, 5);
}

std::string MontarURLQRCode(const TDadosQRCodeNFCe& d) {
  const bool versao2 = d.Versao >= TpcnVersaoQrCode::veqr200;
  const std::string chave = SoDigitos(d.ChaveNFe);
  const std::string destinatario = Trim(d.Destinatario);
  const bool minusculo = HexMinusculo(d.CUF);
  const std::string emissao = TextoDataHoraXML(d.DataHoraEmissao) +
                              DeslocamentoUTC(SiglaUFDoCodigo(d.CUF), d.DataHoraEmissao);
  const std::string emissaoHex = Hex(emissao, minusculo);
  const std::string digestHex = Hex(d.DigestValue, minusculo);

  // A non-numeric IdCSC gives token 0. Version 2 writes the number bare ("000001" becomes "1"),
  // while version 1 pads it to six digits.
  int64_t numeroToken = 0;
  if (!TryStrToInt(d.IdCSC, numeroToken)) numeroToken = 0;
  const std::string idToken =
      versao2 ? std::to_string(numeroToken) : NumeroComZeros(numeroToken, 6);
  const std::string csc = d.CSC.empty() ? CSCSubstituto(chave, idToken) : d.CSC;
  const std::string ambiente = TipoAmbienteToCode(d.TipoAmbiente);

  std::string parametros;
  if (versao2) {
    parametros = chave + "|" + VersaoQrCodeToCode(TpcnVersaoQrCode::veqr200) + "|" + ambiente + "|";
    // Offline emission (digit 9 of the key) adds the two-digit day of the month, the total and the
    // digest hex; 15 September gives "15".
    if (TipoEmissaoDaChave(chave) == 9) {
      int ano = 0, mes = 0, dia = 0;
      DecodeDate(d.DataHoraEmissao, ano, mes, dia);
      parametros += InteiroComZeros(dia, 2) + "|" + Valor(d.ValorTotalNF) + "|" + digestHex + "|";
    }
  } else {
    parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
    if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
    parametros += "&dhEmi=" + emissaoHex + "&vNF=" + Valor(d.ValorTotalNF) +
                  "&vICMS=" + Valor(d.ValorTotalICMS) + "&digVal=" + digestHex + "&cIdToken=";
  }

  // The hash is upper-case hex whatever case the state uses for the other hex fields.
  const std::string hash = BytesParaHex(ResumoSHA1(Utf8ParaAnsi(parametros + idToken + csc)));

  std::string url = d.URLBase;
  if (versao2) {
    if (url.find("?p=") == std::string::npos) url += "?p=";
    return url + parametros + idToken + "|" + hash;
  }
  url += url.find('?') == std::string::npos ? "?" : "&";
  return url + parametros + idToken + "&cHashQRCode=" + hash;
}

}  // namespace nfe

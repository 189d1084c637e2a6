// Where each state's NFC-e QR code must point, by environment.
#include "tools/authority/nfce_qr_code.h"

namespace nfe::authority {

namespace {

// One row of the lookup: a state code and environment pair selects the address that a QR code must
// carry before its '?'.
struct TEnderecoQr {
  // Matched as-is against TQrCodeEsperado::cUF.
  int cUF;
  // Either 1 or 2 in every row of the table.
  int tpAmb;
  // Points at a string literal with static lifetime; EnderecoQrCode copies it into the std::string
  // it returns.
  const char* url;
};

// Two rows per state, tpAmb 1 then 2, for 27 states. Each cUF and tpAmb pair appears once, so the
// order of the rows changes no lookup. Several states give the same address for both environments.
// Adding a state means adding both of its rows, because a missing row makes the lookup return ""
// for that pair.
constexpr TEnderecoQr kEnderecos[] = {
    {11, 1, "http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp"},
    {11, 2, "http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp"},
    {12, 1, "http://www.sefaznet.ac.gov.br/nfce/qrcode"},
    {12, 2, "http://www.hml.sefaznet.ac.gov.br/nfce/qrcode"},
    {13, 1, "https://sistemas.sefaz.am.gov.br/nfceweb/consultarNFCe.jsp"},
    {13, 2, "https://sistemas.sefaz.am.gov.br/nfceweb-hom/consultarNFCe.jsp"},
    {14, 1, "https://www.sefaz.rr.gov.br/servlet/qrcode"},
    {14, 2, "http://200.174.88.103:8080/nfce/servlet/qrcode"},
    {15, 1, "https://appnfc.sefa.pa.gov.br/portal/view/consultas/nfce/nfceForm.seam"},
    {15, 2, "https://appnfc.sefa.pa.gov.br/portal-homologacao/view/consultas/nfce/nfceForm.seam"},
    {16, 1, "https://www.sefaz.ap.gov.br/nfce/nfcep.php"},
    {16, 2, "https://www.sefaz.ap.gov.br/nfcehml/nfce.php"},
    {17, 1, "http://www.sefaz.to.gov.br/nfce/qrcode"},
    {17, 2, "http://homologacao.sefaz.to.gov.br/nfce/qrcode"},
    {21, 1, "http://www.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp"},
    {21, 2, "http://www.hom.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp"},
    {22, 1, "http://www.sefaz.pi.gov.br/nfce/qrcode"},
    {22, 2, "http://www.sefaz.pi.gov.br/nfce/qrcode"},
    {23, 1, "http://nfce.sefaz.ce.gov.br/pages/ShowNFCe.html"},
    {23, 2, "http://nfceh.sefaz.ce.gov.br/pages/ShowNFCe.html"},
    {24, 1, "http://nfce.set.rn.gov.br/consultarNFCe.aspx"},
    {24, 2, "http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx"},
    {25, 1, "http://www.sefaz.pb.gov.br/nfce"},
    {25, 2, "http://www.sefaz.pb.gov.br/nfcehom"},
    {26, 1, "http://nfce.sefaz.pe.gov.br/nfce/consulta"},
    {26, 2, "http://nfcehomolog.sefaz.pe.gov.br/nfce/consulta"},
    {27, 1, "http://nfce.sefaz.al.gov.br/QRCode/consultarNFCe.jsp"},
    {27, 2, "http://nfce.sefaz.al.gov.br/QRCode/consultarNFCe.jsp"},
    {28, 1, "http://www.nfce.se.gov.br/nfce/qrcode"},
    {28, 2, "http://www.hom.nfe.se.gov.br/nfce/qrcode"},
    {29, 1, "http://nfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx"},
    {29, 2, "http://hnfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx"},
    {31, 1, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml"},
    {31, 2, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml"},
    {32, 1, "http://app.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx"},
    {32, 2, "http://homologacao.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx"},
    {33, 1, "https://consultadfe.fazenda.rj.gov.br/consultaNFCe/QRCode"},
    {33, 2, "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode"},
    {35, 1, "https://www.nfce.fazenda.sp.gov.br/qrcode"},
    {35, 2, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"},
    {41, 1, "http://www.fazenda.pr.gov.br/nfce/qrcode"},
    {41, 2, "http://www.fazenda.pr.gov.br/nfce/qrcode"},
    {42, 1, "https://sat.sef.sc.gov.br/nfce/consulta"},
    {42, 2, "https://hom.sat.sef.sc.gov.br/nfce/consulta"},
    {43, 1, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"},
    {43, 2, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"},
    {50, 1, "http://www.dfe.ms.gov.br/nfce/qrcode"},
    {50, 2, "http://www.dfe.ms.gov.br/nfce/qrcode"},
    {51, 1, "http://www.sefaz.mt.gov.br/nfce/consultanfce"},
    {51, 2, "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"},
    {52, 1, "https://nfeweb.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe"},
    {52, 2, "https://nfewebhomolog.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe"},
    {53, 1, "http://www.fazenda.df.gov.br/nfce/qrcode"},
    {53, 2, "http://dec.fazenda.df.gov.br/ConsultarNFCe.aspx"},
};

}  // namespace

// A linear scan over the 54 rows; VerificarQrCode calls it only when TQrCodeEsperado::endereco is
// empty.
std::string EnderecoQrCode(int cUF, int tpAmb) {
  // The first row matching both fields wins. For example, (35, 2) stops at the row {35, 2, ...}
  // and returns its address, while (35, 3) matches neither of that state's rows.
  for (const TEnderecoQr& e : kEnderecos)
    if (e.cUF == cUF && e.tpAmb == tpAmb) return e.url;
  // Reached for any state code or environment absent from the table, such as cUF 0 from a default
  // TQrCodeEsperado. VerificarQrCode then compares the QR address against this empty text.
  return "";
}

}  // namespace nfe::authority

#include "tools/authority/business_rules.h"

#include <cmath>

#include "platform/date_time.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {

namespace {

// The text of a direct child element, "" when there is none.
std::string Campo(xmlNode* pai, const char* nome) { return TextoDe(FilhoDe(pai, nome), nome); }

bool SoZeros(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

// Modulus 11 check digit over the digits with the weights given, from the
// left.
int DigitoMod11(const std::string& digitos, const int* pesos) {
  int soma = 0;
  for (size_t i = 0; i < digitos.size(); ++i) soma += (digitos[i] - '0') * pesos[i];
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// An amount in hundredths. A text that is no amount a 64-bit count of
// hundredths holds, and a sum or difference that would pass that, is out of
// range: it equals no other amount, so the rule comparing it is broken
// instead of the count wrapping round (the schema stops such values, but
// the rules also run on their own).
class TValor {
 public:
  TValor() = default;
  // A decimal of the layout ("12.34"), rounded; 0 when absent.
  static TValor De(const std::string& texto) {
    TValor v;
    if (texto.empty()) return v;
    const double centavos = std::round(TextoParaRealComPadrao(texto, NAN) * 100);
    // 2^63, the first count of hundredths beyond a 64-bit integer.
    constexpr double kLimite = 9223372036854775808.0;
    if (!(std::fabs(centavos) < kLimite)) {
      v.dentro_ = false;
      return v;
    }
    v.centavos_ = static_cast<int64_t>(centavos);
    return v;
  }
  TValor& operator+=(TValor o) {
    dentro_ = dentro_ && o.dentro_ && !__builtin_add_overflow(centavos_, o.centavos_, &centavos_);
    return *this;
  }
  TValor& operator-=(TValor o) {
    dentro_ = dentro_ && o.dentro_ && !__builtin_sub_overflow(centavos_, o.centavos_, &centavos_);
    return *this;
  }
  friend TValor operator+(TValor a, TValor b) { return a += b; }
  friend TValor operator-(TValor a, TValor b) { return a -= b; }
  bool operator==(TValor o) const { return Perto(o, 0); }
  bool operator<(TValor o) const { return dentro_ && o.dentro_ && centavos_ < o.centavos_; }
  bool Dentro() const { return dentro_; }
  // No further apart than `centavos` either way.
  bool Perto(TValor o, int64_t centavos) const {
    const TValor diferenca = *this - o;
    return diferenca.dentro_ && diferenca.centavos_ >= -centavos && diferenca.centavos_ <= centavos;
  }

 private:
  int64_t centavos_ = 0;
  bool dentro_ = true;
};

TValor Valor(xmlNode* pai, const char* nome) { return TValor::De(Campo(pai, nome)); }

double Numero(const std::string& texto) {
  return texto.empty() ? 0 : TextoParaRealComPadrao(texto, 0);
}

// The one group inside a tax group (ICMS00, PISAliq ...), or null.
xmlNode* Grupo(xmlNode* imposto, const char* tributo) {
  const auto filhos = FilhosDe(FilhoDe(imposto, tributo));
  return filhos.empty() ? nullptr : filhos.front();
}

// What the items add up to, under the names of the totals.
struct TSomas {
  TValor vBC, vICMS, vICMSDeson, vICMSDesonDeduzido, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd,
      vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vTotTrib;
};

TSomas SomarItens(xmlNode* infNFe) {
  TSomas s;
  for (xmlNode* det : FilhosDe(infNFe, "det")) {
    xmlNode* prod = FilhoDe(det, "prod");
    xmlNode* imposto = FilhoDe(det, "imposto");
    if (Campo(prod, "indTot") == "1") s.vProd += Valor(prod, "vProd");
    s.vFrete += Valor(prod, "vFrete");
    s.vSeg += Valor(prod, "vSeg");
    s.vDesc += Valor(prod, "vDesc");
    s.vOutro += Valor(prod, "vOutro");
    s.vTotTrib += Valor(imposto, "vTotTrib");
    if (xmlNode* icms = Grupo(imposto, "ICMS")) {
      s.vBC += Valor(icms, "vBC");
      s.vICMS += Valor(icms, "vICMS");
      const TValor deson = Valor(icms, "vICMSDeson");
      s.vICMSDeson += deson;
      if (Campo(icms, "indDeduzDeson") == "1") s.vICMSDesonDeduzido += deson;
      s.vFCP += Valor(icms, "vFCP");
      s.vBCST += Valor(icms, "vBCST");
      s.vST += Valor(icms, "vICMSST");
      s.vFCPST += Valor(icms, "vFCPST");
      s.vFCPSTRet += Valor(icms, "vFCPSTRet");
    }
    s.vII += Valor(FilhoDe(imposto, "II"), "vII");
    s.vIPI += Valor(FilhoDe(FilhoDe(imposto, "IPI"), "IPITrib"), "vIPI");
    s.vIPIDevol += Valor(FilhoDe(FilhoDe(det, "impostoDevol"), "IPI"), "vIPIDevol");
    // PIS and COFINS of the items under ICMS only: a service's go to ISSQN.
    if (!FilhoDe(imposto, "ISSQN")) {
      s.vPIS += Valor(Grupo(imposto, "PIS"), "vPIS");
      s.vCOFINS += Valor(Grupo(imposto, "COFINS"), "vCOFINS");
    }
  }
  return s;
}

// The operations a shop may sell on an NFC-e: sales to the consumer inside
// the state.
bool CfopDeNFCe(const std::string& cfop) {
  static constexpr const char* kCfops[] = {"5101", "5102", "5103", "5104", "5115",
                                           "5405", "5656", "5667", "5933"};
  for (const char* c : kCfops)
    if (cfop == c) return true;
  return false;
}

}  // namespace

bool CnpjValido(const std::string& cnpj) {
  static constexpr int kPesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kPesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  if (cnpj.size() != 14 || !EhSoDigitos(cnpj) || SoZeros(cnpj)) return false;
  return DigitoMod11(cnpj.substr(0, 12), kPesos1) == cnpj[12] - '0' &&
         DigitoMod11(cnpj.substr(0, 13), kPesos2) == cnpj[13] - '0';
}

bool CpfValido(const std::string& cpf) {
  static constexpr int kPesos1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kPesos2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  if (cpf.size() != 11 || !EhSoDigitos(cpf) || cpf.find_first_not_of(cpf[0]) == std::string::npos)
    return false;
  return DigitoMod11(cpf.substr(0, 9), kPesos1) == cpf[9] - '0' &&
         DigitoMod11(cpf.substr(0, 10), kPesos2) == cpf[10] - '0';
}

bool InstanteUtc(const std::string& texto, int64_t& segundos) {
  // yyyy-mm-ddThh:nn:ss followed by Z or ±hh:mm
  const std::string t = Trim(texto);
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
    return false;
  auto numero = [&t](size_t de, size_t n, int& v) {
    const std::string parte = t.substr(de, n);
    if (!EhSoDigitos(parte)) return false;
    v = static_cast<int>(StrToIntDef(parte, -1));
    return true;
  };
  int a, m, d, h, n, s;
  if (!numero(0, 4, a) || !numero(5, 2, m) || !numero(8, 2, d) || !numero(11, 2, h) ||
      !numero(14, 2, n) || !numero(17, 2, s))
    return false;
  TDateTime valor = 0;
  if (!TryEncodeDateTime(a, m, d, h, n, s, 0, valor)) return false;
  int deslocamento = 0;  // minutes east of UTC
  const std::string fuso = t.substr(19);
  if (fuso != "Z") {
    int fh, fm;
    if (fuso.size() != 6 || (fuso[0] != '+' && fuso[0] != '-') || fuso[3] != ':' ||
        !numero(20, 2, fh) || !numero(23, 2, fm))
      return false;
    deslocamento = (fh * 60 + fm) * (fuso[0] == '-' ? -1 : 1);
  }
  segundos = DateTimeToUnix(valor) - int64_t{deslocamento} * 60;
  return true;
}

TRegrasDaAutoridade::TRegrasDaAutoridade(const TAuthorityOptions& options, TDateTime agora)
    : o_(options),
      agora_(DateTimeToUnix(agora) - int64_t{DeslocamentoLocalMinutosEm(agora)} * 60),
      ano_(DecodeDateTime(agora).Year) {}

int TRegrasDaAutoridade::Documento(const std::string& cnpj, const std::string& cpf, int codigoCnpj,
                                   int codigoCpf) const {
  if (!cnpj.empty() && !CnpjValido(cnpj) && Quebra(codigoCnpj)) return codigoCnpj;
  if (!cpf.empty() && !CpfValido(cpf) && Quebra(codigoCpf)) return codigoCpf;
  return 0;
}

int TRegrasDaAutoridade::Tempos(xmlNode* ide) const {
  const int64_t tolerancia = int64_t{o_.clockToleranceMinutes} * 60;
  const int64_t atraso = int64_t{o_.maxDelayDays} * 86400;
  int64_t dhEmi = 0;
  const bool emissao = InstanteUtc(Campo(ide, "dhEmi"), dhEmi);
  if (emissao) {
    if (dhEmi > agora_ + tolerancia && Quebra(703)) return 703;
    if (dhEmi < agora_ - atraso && Quebra(228)) return 228;
    // An NFC-e goes out as it is made; only one issued in contingency may
    // arrive later.
    if (Campo(ide, "mod") == "65" && Campo(ide, "tpEmis") == "1" &&
        dhEmi < agora_ - int64_t{o_.nfceDelayMinutes} * 60 && Quebra(704))
      return 704;
  }
  // Entry or departure of the goods: not on a sale made at the counter, and
  // never before the invoice was made.
  if (FilhoDe(ide, "dhSaiEnt")) {
    if (Campo(ide, "mod") == "65" && Quebra(705)) return 705;
    int64_t dhSaiEnt = 0;
    if (emissao && InstanteUtc(Campo(ide, "dhSaiEnt"), dhSaiEnt) && dhSaiEnt < dhEmi && Quebra(506))
      return 506;
  }
  // Any emission but the normal one says when and why it left the normal.
  if (Campo(ide, "tpEmis") != "1" &&
      (Trim(Campo(ide, "dhCont")).empty() || Trim(Campo(ide, "xJust")).empty()) && Quebra(557))
    return 557;
  int64_t dhCont = 0;
  if (InstanteUtc(Campo(ide, "dhCont"), dhCont)) {
    if (dhCont > agora_ + tolerancia && Quebra(558)) return 558;
    if (dhCont < agora_ - atraso && Quebra(569)) return 569;
  }
  return 0;
}

int TRegrasDaAutoridade::Documentos(xmlNode* infNFe) const {
  struct TLugar {
    const char* grupo;
    int cnpj, cpf;
  };
  static constexpr TLugar kLugares[] = {
      {"emit", 207, 401},    {"dest", 208, 237},   {"retirada", 512, 540},
      {"entrega", 514, 541}, {"autXML", 323, 325},
  };
  for (const TLugar& lugar : kLugares)
    for (xmlNode* g : FilhosDe(infNFe, lugar.grupo))
      if (const int c = Documento(Campo(g, "CNPJ"), Campo(g, "CPF"), lugar.cnpj, lugar.cpf))
        return c;
  xmlNode* transportador = FilhoDe(FilhoDe(infNFe, "transp"), "transporta");
  return Documento(Campo(transportador, "CNPJ"), Campo(transportador, "CPF"), 542, 543);
}

int TRegrasDaAutoridade::NFCe(xmlNode* infNFe) const {
  xmlNode* ide = FilhoDe(infNFe, "ide");
  if (Campo(ide, "mod") != "65") return 0;
  // Printed as the NFC-e's own receipt, on paper or in a message.
  const std::string tpImp = Campo(ide, "tpImp");
  if (tpImp != "4" && tpImp != "5" && Quebra(709)) return 709;
  for (xmlNode* det : FilhosDe(infNFe, "det"))
    if (!CfopDeNFCe(Campo(FilhoDe(det, "prod"), "CFOP")) && Quebra(725)) return 725;
  return 0;
}

int TRegrasDaAutoridade::Itens(xmlNode* infNFe) const {
  // The authority's rounding allowance, plus what the binary product of
  // two decimals may miss; a product beyond any number is never within it.
  const double tolerancia = o_.itemValueTolerance + 1e-9;
  auto dentro = [tolerancia](double a, double b) { return std::fabs(a - b) <= tolerancia; };
  for (xmlNode* det : FilhosDe(infNFe, "det")) {
    xmlNode* prod = FilhoDe(det, "prod");
    const double vProd = Numero(Campo(prod, "vProd"));
    if (!dentro(vProd, Numero(Campo(prod, "qCom")) * Numero(Campo(prod, "vUnCom"))) && Quebra(629))
      return 629;
    if (!dentro(vProd, Numero(Campo(prod, "qTrib")) * Numero(Campo(prod, "vUnTrib"))) &&
        Quebra(630))
      return 630;
  }
  return 0;
}

int TRegrasDaAutoridade::Totais(xmlNode* infNFe) const {
  xmlNode* total = FilhoDe(infNFe, "total");
  xmlNode* t = FilhoDe(total, "ICMSTot");
  const TSomas s = SomarItens(infNFe);
  const bool nfe = Campo(FilhoDe(infNFe, "ide"), "mod") == "55";
  auto total_ = [t](const char* nome) { return Valor(t, nome); };
  // The poverty fund's totals and the returned IPI's may be a cent off the
  // items' sum either way; those of tax substitution and of a return are
  // checked on an NF-e only.
  const struct {
    const char* nome;
    TValor soma;
    int cStat;
    bool aplica;
    int64_t toleranciaCentavos;
  } kTotais[] = {
      {"vBC", s.vBC, 531, true, 0},
      {"vICMS", s.vICMS, 532, true, 0},
      {"vICMSDeson", s.vICMSDeson, 795, true, 0},
      {"vFCP", s.vFCP, 861, true, 1},
      {"vBCST", s.vBCST, 533, true, 0},
      {"vST", s.vST, 534, true, 0},
      {"vFCPST", s.vFCPST, 862, nfe, 1},
      {"vFCPSTRet", s.vFCPSTRet, 859, nfe, 1},
      {"vProd", s.vProd, 564, true, 0},
      {"vFrete", s.vFrete, 535, true, 0},
      {"vSeg", s.vSeg, 536, true, 0},
      {"vDesc", s.vDesc, 537, true, 0},
      {"vII", s.vII, 601, true, 0},
      {"vIPI", s.vIPI, 538, true, 0},
      {"vIPIDevol", s.vIPIDevol, 863, nfe, 1},
      {"vPIS", s.vPIS, 602, true, 0},
      {"vCOFINS", s.vCOFINS, 603, true, 0},
      {"vOutro", s.vOutro, 604, true, 0},
  };
  for (const auto& k : kTotais)
    if (k.aplica && !total_(k.nome).Perto(k.soma, k.toleranciaCentavos) && Quebra(k.cStat))
      return k.cStat;

  // The invoice's value from its parts.
  const TValor vNF = total_("vProd") - total_("vDesc") - s.vICMSDesonDeduzido + total_("vST") +
                     total_("vFCPST") + total_("vFrete") + total_("vSeg") + total_("vOutro") +
                     total_("vII") + total_("vIPI") + total_("vIPIDevol") +
                     Valor(FilhoDe(total, "ISSQNtot"), "vServ");
  if (total_("vNF") != vNF && Quebra(610)) return 610;
  // The approximate taxes are optional; given, they add up too.
  if (FilhoDe(t, "vTotTrib") && total_("vTotTrib") != s.vTotTrib && Quebra(685)) return 685;
  return 0;
}

int TRegrasDaAutoridade::Pagamentos(xmlNode* infNFe) const {
  xmlNode* ide = FilhoDe(infNFe, "ide");
  const bool nfce = Campo(ide, "mod") == "65";
  const TValor vNF = Valor(FilhoDe(FilhoDe(infNFe, "total"), "ICMSTot"), "vNF");
  TValor pago;
  // Before layout 4.00 each payment was a pag group of its own, they added
  // up to an NFC-e's value, and no change was written.
  if (Numero(AtributoDe(infNFe, "versao")) < 4) {
    for (xmlNode* pag : FilhosDe(infNFe, "pag")) pago += Valor(pag, "vPag");
    return nfce && pago != vNF && Quebra(767) ? 767 : 0;
  }
  xmlNode* pag = FilhoDe(infNFe, "pag");
  for (xmlNode* detPag : FilhosDe(pag, "detPag")) pago += Valor(detPag, "vPag");
  // Only a sale and its complement are paid for; a return or an adjustment
  // says how in its own way.
  const std::string finNFe = Campo(ide, "finNFe");
  if (finNFe != "1" && finNFe != "2") return 0;
  // An NFC-e is paid in full at the counter; what was handed over beyond
  // the value comes back as change, and the change is exactly that. A sum
  // out of range counts as paid short, or as more than the value.
  const TValor vTroco = Valor(pag, "vTroco");
  const bool somado = pago.Dentro() && vNF.Dentro();
  if (nfce && (!somado || pago < vNF) && Quebra(865)) return 865;
  if (vTroco == TValor()) return (!somado || vNF < pago) && Quebra(866) ? 866 : 0;
  return pago - vTroco != vNF && Quebra(869) ? 869 : 0;
}

int TRegrasDaAutoridade::NFe(xmlNode* infNFe) const {
  if (const int c = Tempos(FilhoDe(infNFe, "ide"))) return c;
  if (const int c = Documentos(infNFe)) return c;
  if (const int c = NFCe(infNFe)) return c;
  if (const int c = Itens(infNFe)) return c;
  if (const int c = Totais(infNFe)) return c;
  return Pagamentos(infNFe);
}

int TRegrasDaAutoridade::Evento(xmlNode* infEvento) const {
  const std::string nSeq = Campo(infEvento, "nSeqEvento");
  const std::string id = "ID" + Campo(infEvento, "tpEvento") + Campo(infEvento, "chNFe") +
                         (nSeq.size() == 1 ? "0" + nSeq : nSeq);
  if (AtributoDe(infEvento, "Id") != id && Quebra(572)) return 572;
  if (const int c = Documento(Campo(infEvento, "CNPJ"), Campo(infEvento, "CPF"), 489, 490))
    return c;
  int64_t dhEvento = 0;
  if (InstanteUtc(Campo(infEvento, "dhEvento"), dhEvento) &&
      dhEvento > agora_ + int64_t{o_.clockToleranceMinutes} * 60 && Quebra(578))
    return 578;
  return 0;
}

int TRegrasDaAutoridade::EventoDaNota(xmlNode* infEvento, const std::string& dhEmi) const {
  int64_t evento = 0, emissao = 0;
  if (InstanteUtc(Campo(infEvento, "dhEvento"), evento) && InstanteUtc(dhEmi, emissao) &&
      evento < emissao && Quebra(577))
    return 577;
  return 0;
}

int TRegrasDaAutoridade::Inutilizacao(xmlNode* infInut) const {
  const std::string cnpj = Campo(infInut, "CNPJ"), cpf = Campo(infInut, "CPF");
  auto numero = [&](const char* nome, int largura) {
    return CompletarAEsquerda(Campo(infInut, nome), static_cast<size_t>(largura), '0');
  };
  const std::string id = "ID" + numero("cUF", 2) + numero("ano", 2) +
                         (cnpj.empty() ? "000" + cpf : cnpj) + numero("mod", 2) +
                         numero("serie", 3) + numero("nNFIni", 9) + numero("nNFFin", 9);
  if (AtributoDe(infInut, "Id") != id && Quebra(502)) return 502;
  if (const int c = Documento(cnpj, cpf, 207, 401)) return c;
  // Numbers of the years the authority issued in, up to this one.
  const int64_t ano = StrToIntDef(Campo(infInut, "ano"), 0);
  if (ano > ano_ % 100 && Quebra(453)) return 453;
  if (ano < 6 && Quebra(454)) return 454;
  if (StrToIntDef(Campo(infInut, "nNFIni"), 0) > StrToIntDef(Campo(infInut, "nNFFin"), 0) &&
      Quebra(224))
    return 224;
  return 0;
}

}  // namespace nfe::authority

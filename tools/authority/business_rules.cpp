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

// A decimal of the layout ("12.34") in hundredths, rounded; 0 when absent.
int64_t Centavos(const std::string& texto) {
  if (texto.empty()) return 0;
  return std::llround(TextoParaRealComPadrao(texto, 0) * 100);
}

double Numero(const std::string& texto) {
  return texto.empty() ? 0 : TextoParaRealComPadrao(texto, 0);
}

// The one group inside a tax group (ICMS00, PISAliq ...), or null.
xmlNode* Grupo(xmlNode* imposto, const char* tributo) {
  const auto filhos = FilhosDe(FilhoDe(imposto, tributo));
  return filhos.empty() ? nullptr : filhos.front();
}

// What the items add up to, in hundredths, under the names of the totals.
struct TSomas {
  int64_t vBC = 0, vICMS = 0, vICMSDeson = 0, vICMSDesonDeduzido = 0, vBCST = 0, vST = 0,
          vFCPST = 0, vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0, vIPIDevol = 0,
          vPIS = 0, vCOFINS = 0, vOutro = 0, vTotTrib = 0;
};

TSomas SomarItens(xmlNode* infNFe) {
  TSomas s;
  for (xmlNode* det : FilhosDe(infNFe, "det")) {
    xmlNode* prod = FilhoDe(det, "prod");
    xmlNode* imposto = FilhoDe(det, "imposto");
    if (Campo(prod, "indTot") == "1") s.vProd += Centavos(Campo(prod, "vProd"));
    s.vFrete += Centavos(Campo(prod, "vFrete"));
    s.vSeg += Centavos(Campo(prod, "vSeg"));
    s.vDesc += Centavos(Campo(prod, "vDesc"));
    s.vOutro += Centavos(Campo(prod, "vOutro"));
    s.vTotTrib += Centavos(Campo(imposto, "vTotTrib"));
    if (xmlNode* icms = Grupo(imposto, "ICMS")) {
      s.vBC += Centavos(Campo(icms, "vBC"));
      s.vICMS += Centavos(Campo(icms, "vICMS"));
      const int64_t deson = Centavos(Campo(icms, "vICMSDeson"));
      s.vICMSDeson += deson;
      if (Campo(icms, "indDeduzDeson") == "1") s.vICMSDesonDeduzido += deson;
      s.vBCST += Centavos(Campo(icms, "vBCST"));
      s.vST += Centavos(Campo(icms, "vICMSST"));
      s.vFCPST += Centavos(Campo(icms, "vFCPST"));
    }
    s.vII += Centavos(Campo(FilhoDe(imposto, "II"), "vII"));
    s.vIPI += Centavos(Campo(FilhoDe(FilhoDe(imposto, "IPI"), "IPITrib"), "vIPI"));
    s.vIPIDevol += Centavos(Campo(FilhoDe(FilhoDe(det, "impostoDevol"), "IPI"), "vIPIDevol"));
    // PIS and COFINS of the items under ICMS only: a service's go to ISSQN.
    if (!FilhoDe(imposto, "ISSQN")) {
      s.vPIS += Centavos(Campo(Grupo(imposto, "PIS"), "vPIS"));
      s.vCOFINS += Centavos(Campo(Grupo(imposto, "COFINS"), "vCOFINS"));
    }
  }
  return s;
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
  if (cpf.size() != 11 || !EhSoDigitos(cpf) || SoZeros(cpf)) return false;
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
  if (InstanteUtc(Campo(ide, "dhEmi"), dhEmi)) {
    if (dhEmi > agora_ + tolerancia && Quebra(703)) return 703;
    if (dhEmi < agora_ - atraso && Quebra(228)) return 228;
    // An NFC-e goes out as it is made; only one issued in contingency may
    // arrive later.
    if (Campo(ide, "mod") == "65" && Campo(ide, "tpEmis") == "1" &&
        dhEmi < agora_ - int64_t{o_.nfceDelayMinutes} * 60 && Quebra(704))
      return 704;
  }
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

int TRegrasDaAutoridade::Itens(xmlNode* infNFe) const {
  // The authority's rounding allowance, plus what the binary product of
  // two decimals may miss.
  const double tolerancia = o_.itemValueTolerance + 1e-9;
  for (xmlNode* det : FilhosDe(infNFe, "det")) {
    xmlNode* prod = FilhoDe(det, "prod");
    const double vProd = Numero(Campo(prod, "vProd"));
    if (std::fabs(vProd - Numero(Campo(prod, "qCom")) * Numero(Campo(prod, "vUnCom"))) >
            tolerancia &&
        Quebra(629))
      return 629;
    if (std::fabs(vProd - Numero(Campo(prod, "qTrib")) * Numero(Campo(prod, "vUnTrib"))) >
            tolerancia &&
        Quebra(630))
      return 630;
  }
  return 0;
}

int TRegrasDaAutoridade::Totais(xmlNode* infNFe) const {
  xmlNode* total = FilhoDe(infNFe, "total");
  xmlNode* t = FilhoDe(total, "ICMSTot");
  const TSomas s = SomarItens(infNFe);
  auto total_ = [t](const char* nome) { return Centavos(Campo(t, nome)); };
  const struct {
    const char* nome;
    int64_t soma;
    int cStat;
  } kTotais[] = {
      {"vBC", s.vBC, 531},         {"vICMS", s.vICMS, 532},   {"vICMSDeson", s.vICMSDeson, 795},
      {"vBCST", s.vBCST, 533},     {"vST", s.vST, 534},       {"vProd", s.vProd, 564},
      {"vFrete", s.vFrete, 535},   {"vSeg", s.vSeg, 536},     {"vDesc", s.vDesc, 537},
      {"vII", s.vII, 601},         {"vIPI", s.vIPI, 538},     {"vPIS", s.vPIS, 602},
      {"vCOFINS", s.vCOFINS, 603}, {"vOutro", s.vOutro, 604},
  };
  for (const auto& k : kTotais)
    if (total_(k.nome) != k.soma && Quebra(k.cStat)) return k.cStat;

  // The invoice's value from its parts.
  const int64_t vNF = total_("vProd") - total_("vDesc") - s.vICMSDesonDeduzido + total_("vST") +
                      total_("vFCPST") + total_("vFrete") + total_("vSeg") + total_("vOutro") +
                      total_("vII") + total_("vIPI") + total_("vIPIDevol") +
                      Centavos(Campo(FilhoDe(total, "ISSQNtot"), "vServ"));
  if (total_("vNF") != vNF && Quebra(610)) return 610;
  // The approximate taxes are optional; given, they add up too.
  if (FilhoDe(t, "vTotTrib") && total_("vTotTrib") != s.vTotTrib && Quebra(685)) return 685;
  return 0;
}

int TRegrasDaAutoridade::NFe(xmlNode* infNFe) const {
  if (const int c = Tempos(FilhoDe(infNFe, "ide"))) return c;
  if (const int c = Documentos(infNFe)) return c;
  if (const int c = Itens(infNFe)) return c;
  return Totais(infNFe);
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
  if (const int c = Documento(cnpj, "", 207, 0)) return c;
  if (!cpf.empty() && !CpfValido(cpf) && Quebra(401)) return 401;
  if (StrToIntDef(Campo(infInut, "nNFIni"), 0) > StrToIntDef(Campo(infInut, "nNFFin"), 0) &&
      Quebra(224))
    return 224;
  return 0;
}

}  // namespace nfe::authority

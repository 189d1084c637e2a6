#include "tools/authority/authority_state.h"

#include <stdexcept>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe::authority {

namespace {

// One record a line: its kind, then its fields in Base64, tab-separated, so
// that XML with any character survives.
std::string Linha(const std::string& tipo, const std::vector<std::string>& campos) {
  std::string l = tipo;
  for (const std::string& c : campos) l += "\t" + CodificarBase64(c);
  return l + "\n";
}

int Int(const std::string& s) { return static_cast<int>(StrToIntDef(s, 0)); }

}  // namespace

TAuthorityState::TAuthorityState(std::string arquivo) : arquivo_(std::move(arquivo)) {
  if (!arquivo_.empty() && ArquivoExiste(arquivo_)) Ler();
}

const TEventoRegistrado* TAuthorityState::Cancelamento(const std::string& chave) const {
  for (const auto& [id, e] : eventos)
    if (e.chave == chave && (e.tpEvento == "110111" || e.tpEvento == "110112")) return &e;
  return nullptr;
}

const TInutilizacaoRegistrada* TAuthorityState::InutilizacaoDe(const std::string& cnpj, int modelo,
                                                               int serie, int numero) const {
  for (const auto& i : inutilizacoes)
    if (i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && numero >= i.inicio &&
        numero <= i.fim)
      return &i;
  return nullptr;
}

std::string TAuthorityState::NovoProtocolo(int cUF) {
  return "1" + InteiroComZeros(cUF, 2) + FormatDateTime("yy", Now()) +
         InteiroComZeros(++sequencia_, 10);
}

std::string TAuthorityState::NovoRecibo(int cUF) {
  return InteiroComZeros(cUF, 2) + "1" + InteiroComZeros(++sequencia_, 12);
}

void TAuthorityState::Distribuir(const std::string& schema, const std::string& xml,
                                 std::vector<std::string> cnpjs) {
  documentos.push_back({++ultimoNsu_, schema, xml, std::move(cnpjs)});
}

void TAuthorityState::Gravar() const {
  if (arquivo_.empty()) return;
  std::string t = Linha("SEQ", {std::to_string(sequencia_), std::to_string(ultimoNsu_)});
  for (const auto& [k, n] : notas)
    t += Linha("NOTA", {n.chave, n.cnpjEmitente, n.cnpjDestinatario, std::to_string(n.modelo),
                        std::to_string(n.serie), std::to_string(n.numero), std::to_string(n.cStat),
                        n.nProt, n.digVal, n.dhRecbto,
                        std::to_string(DateTimeToUnix(n.autorizadaEm)), n.nfe, n.protNFe});
  for (const auto& [k, e] : eventos)
    t += Linha("EVENTO", {e.id, e.chave, e.tpEvento, std::to_string(e.cStat), e.nProt,
                          e.dhRegEvento, e.procEventoNFe, e.cnpj});
  for (const auto& i : inutilizacoes)
    t += Linha("INUT",
               {i.cnpj, std::to_string(i.modelo), std::to_string(i.serie), std::to_string(i.ano),
                std::to_string(i.inicio), std::to_string(i.fim), i.nProt, i.dhRecbto});
  for (const auto& [k, r] : recibos) {
    std::vector<std::string> campos = {r.nRec, std::to_string(r.consultasPendentes),
                                       std::to_string(r.cUF)};
    campos.insert(campos.end(), r.protocolos.begin(), r.protocolos.end());
    t += Linha("RECIBO", campos);
  }
  for (const auto& d : documentos) {
    std::vector<std::string> campos = {std::to_string(d.nsu), d.schema, d.xml};
    campos.insert(campos.end(), d.cnpjs.begin(), d.cnpjs.end());
    t += Linha("DOC", campos);
  }
  GravarArquivoAtomico(arquivo_, t, 0600);
}

void TAuthorityState::Ler() {
  for (const std::string& linha : SplitLines(LerArquivo(arquivo_))) {
    if (linha.empty()) continue;
    auto partes = Split(linha, '\t');
    const std::string tipo = partes[0];
    std::vector<std::string> c;
    for (size_t i = 1; i < partes.size(); ++i) c.push_back(DecodificarBase64(partes[i]));
    auto exigir = [&](size_t n) {
      if (c.size() < n) throw std::runtime_error("arquivo de estado corrompido: " + arquivo_);
    };
    if (tipo == "SEQ") {
      exigir(2);
      sequencia_ = StrToIntDef(c[0], 0);
      ultimoNsu_ = StrToIntDef(c[1], 0);
    } else if (tipo == "NOTA") {
      exigir(13);
      TNotaRegistrada n{c[0],
                        c[1],
                        c[2],
                        Int(c[3]),
                        Int(c[4]),
                        Int(c[5]),
                        Int(c[6]),
                        c[7],
                        c[8],
                        c[9],
                        UnixToDateTime(StrToIntDef(c[10], 0)),
                        c[11],
                        c[12]};
      notas[n.chave] = n;
    } else if (tipo == "EVENTO") {
      exigir(8);
      eventos[c[0]] = {c[0], c[1], c[2], Int(c[3]), c[4], c[5], c[6], c[7]};
    } else if (tipo == "INUT") {
      exigir(8);
      inutilizacoes.push_back(
          {c[0], Int(c[1]), Int(c[2]), Int(c[3]), Int(c[4]), Int(c[5]), c[6], c[7]});
    } else if (tipo == "RECIBO") {
      exigir(3);
      TReciboPendente r{c[0], Int(c[1]), {c.begin() + 3, c.end()}, Int(c[2])};
      recibos[r.nRec] = r;
    } else if (tipo == "DOC") {
      exigir(3);
      documentos.push_back({StrToIntDef(c[0], 0), c[1], c[2], {c.begin() + 3, c.end()}});
    } else {
      throw std::runtime_error("arquivo de estado corrompido: " + arquivo_);
    }
  }
}

}  // namespace nfe::authority

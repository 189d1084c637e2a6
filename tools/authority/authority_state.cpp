/*
 * Keeps the authority's invoices, events, voided ranges, pending receipts and distributed
 * documents in memory, with indexes for lookups, and can mirror every change into an append-only
 * file. Each Registrar method and Distribuir updates memory first, then hands one line to Anexar,
 * which writes it behind a SEQ line carrying both counters. On construction Ler replays the file
 * line by line through Aplicar, which reuses the same Guardar helpers, so a later record of a key
 * overrides an earlier one. The file must be read and repaired before it is opened for appending.
 */
#include "tools/authority/authority_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe::authority {

namespace {

// One record a line: its kind, then its fields in Base64, tab-separated, so
// that XML with any character survives. A record of a key already kept
// replaces it when read back.
std::string Linha(const std::string& tipo, const std::vector<std::string>& campos) {
  std::string l = tipo;
  // The kind stays plain so Aplicar can compare it directly; only fields are encoded, so a tab or
  // newline inside XML cannot split a record.
  for (const std::string& c : campos) l += "\t" + CodificarBase64(c);
  return l + "\n";
}

// Narrows the parsed value to int, for fields written from int values such as model, series,
// number and status.
int Int(const std::string& s) { return static_cast<int>(StrToIntDef(s, 0)); }

// The largest sequence each number the authority hands out has room for: a
// protocol's 10 digits (after "1", the state and the year), a receipt's 12
// (after the state and "1"), an NSU's 15.
constexpr int64_t kMaiorSequenciaDoProtocolo = 9'999'999'999;
// Both formats come to 15 characters: a protocol is 1 + 2 + 2 + 10, a receipt 2 + 1 + 12.
constexpr int64_t kMaiorSequenciaDoRecibo = 999'999'999'999;
constexpr int64_t kMaiorNsu = 999'999'999'999'999;

bool EhCancelamento(const std::string& tpEvento) {
  return tpEvento == "110111" || tpEvento == "110112";
}

}  // namespace

TAuthorityState::TAuthorityState(std::string arquivo) : arquivo_(std::move(arquivo)) {
  if (arquivo_.empty()) return;
  // Reading comes first because Ler may truncate a torn last line by path, before the append
  // descriptor exists.
  if (ArquivoExiste(arquivo_)) Ler();
  // O_APPEND puts every write at the current end; O_CREAT with 0600 makes the file when absent.
  fd_ = std::make_unique<FileDescriptor>(
      ::open(arquivo_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd_->Get() < 0)
    throw std::runtime_error("não abriu o arquivo de estado " + arquivo_ + ": " +
                             std::strerror(errno));
}

const TNotaRegistrada* TAuthorityState::Nota(const std::string& chave) const {
  auto it = notas_.find(chave);
  return it == notas_.end() ? nullptr : &it->second;
}

std::string TAuthorityState::ChaveDoNumero(const std::string& cnpj, int modelo, int serie,
                                           int numero) const {
  auto it = porNumero_.find({cnpj, modelo, serie, numero});
  return it == porNumero_.end() ? "" : it->second;
}

const TNotaRegistrada* TAuthorityState::NotaNaFaixa(const std::string& cnpj, int modelo, int serie,
                                                    int inicio, int fim) const {
  // Tuples compare field by field, so one issuer, model and series keep their numbers together in
  // ascending order. With 5 and 12 stored and a range of 6 to 10, lower_bound lands on 12, which
  // is past the range's end, so the result is null.
  auto it = porNumero_.lower_bound({cnpj, modelo, serie, inicio});
  if (it == porNumero_.end() || it->first > std::make_tuple(cnpj, modelo, serie, fim))
    return nullptr;
  return Nota(it->second);
}

std::vector<const TEventoRegistrado*> TAuthorityState::EventosDaChave(
    const std::string& chave) const {
  std::vector<const TEventoRegistrado*> r;
  auto [de, ate] = eventosPorChave_.equal_range(chave);
  // The multimap keeps equal keys in insertion order, hence the sort; ids compare as strings.
  for (auto it = de; it != ate; ++it) r.push_back(&eventos_.at(it->second));
  std::sort(r.begin(), r.end(), [](auto* a, auto* b) { return a->id < b->id; });
  return r;
}

const TEventoRegistrado* TAuthorityState::Cancelamento(const std::string& chave) const {
  // When a key has several cancellations, the first in id order is returned.
  for (const TEventoRegistrado* e : EventosDaChave(chave))
    if (EhCancelamento(e->tpEvento)) return e;
  return nullptr;
}

const TInutilizacaoRegistrada* TAuthorityState::InutilizacaoDe(const std::string& cnpj, int modelo,
                                                               int serie, int numero) const {
  // A linear scan with inclusive bounds; the year is not compared, and among overlapping ranges
  // the first registered wins.
  for (const auto& i : inutilizacoes_)
    if (i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && numero >= i.inicio &&
        numero <= i.fim)
      return &i;
  return nullptr;
}

TReciboPendente* TAuthorityState::Recibo(const std::string& nRec) {
  auto it = recibos_.find(nRec);
  // Changes through this pointer stay in memory; nothing reaches the file until RegistrarRecibo is
  // called with the receipt.
  return it == recibos_.end() ? nullptr : &it->second;
}

std::string TAuthorityState::XmlDoDocumento(const TDocumentoDistribuido& d) const {
  // A document with its own text returns it as is; one with neither text nor key returns "".
  if (!d.xml.empty() || d.chave.empty()) return d.xml;
  const TNotaRegistrada* n = Nota(d.chave);
  if (!n) return "";
  return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + n->nfe +
         n->protNFe + "</nfeProc>";
}

std::vector<const TDocumentoDistribuido*> TAuthorityState::DocumentosDe(
    const std::string& cnpj) const {
  std::vector<const TDocumentoDistribuido*> r;
  auto it = documentosPorCnpj_.find(cnpj);
  if (it != documentosPorCnpj_.end())
    for (size_t i : it->second) r.push_back(&documentos_[i]);
  return r;
}

// Protocols and receipts share one sequence, so no two numbers are alike;
// once it has no room left there is no number to give.
std::string TAuthorityState::NovoProtocolo(int cUF) {
  // The check precedes the increment, so the counter never passes the limit: from 9,999,999,998
  // one call yields 9999999999 and the next returns "" without counting.
  if (sequencia_ >= kMaiorSequenciaDoProtocolo) return "";
  return "1" + InteiroComZeros(cUF, 2) + FormatDateTime("yy", Now()) +
         InteiroComZeros(++sequencia_, 10);
}

std::string TAuthorityState::NovoRecibo(int cUF) {
  // The receipt limit is larger, so receipts continue after protocols run out: from 9,999,999,999
  // with cUF 35 the next receipt is "35", "1", then "010000000000".
  if (sequencia_ >= kMaiorSequenciaDoRecibo) return "";
  return InteiroComZeros(cUF, 2) + "1" + InteiroComZeros(++sequencia_, 12);
}

void TAuthorityState::GuardarNota(const TNotaRegistrada& n) {
  notas_[n.chave] = n;
  porNumero_[{n.cnpjEmitente, n.modelo, n.serie, n.numero}] = n.chave;
}

void TAuthorityState::GuardarEvento(const TEventoRegistrado& e) {
  // An id enters the index only when first seen, so re-registering or replaying an event never
  // lists it twice for its key.
  if (!eventos_.count(e.id)) eventosPorChave_.emplace(e.chave, e.id);
  eventos_[e.id] = e;
}

void TAuthorityState::GuardarDocumento(TDocumentoDistribuido d) {
  // Taking the maximum keeps the NSU counter at the highest document seen, whatever order records
  // are replayed in.
  ultimoNsu_ = std::max(ultimoNsu_, d.nsu);
  // A CNPJ named twice receives the document once.
  std::unordered_set<std::string_view> vistos;
  for (const std::string& cnpj : d.cnpjs)
    if (vistos.insert(cnpj).second) documentosPorCnpj_[cnpj].push_back(documentos_.size());
  documentos_.push_back(std::move(d));
}

void TAuthorityState::RegistrarNota(const TNotaRegistrada& n) {
  // Memory is updated before the append, so a failed write throws with the note already kept in
  // memory.
  GuardarNota(n);
  // The field order must match the positions Aplicar reads under NOTA; dhEmi comes last because
  // Aplicar accepts a record without it.
  Anexar(
      Linha("NOTA", {n.chave, n.cnpjEmitente, n.cnpjDestinatario, std::to_string(n.modelo),
                     std::to_string(n.serie), std::to_string(n.numero), std::to_string(n.cStat),
                     n.nProt, n.digVal, n.dhRecbto, std::to_string(DateTimeToUnix(n.autorizadaEm)),
                     n.nfe, n.protNFe, n.dhEmi}));
}

void TAuthorityState::RegistrarEvento(const TEventoRegistrado& e) {
  GuardarEvento(e);
  Anexar(Linha("EVENTO", {e.id, e.chave, e.tpEvento, std::to_string(e.cStat), e.nProt,
                          e.dhRegEvento, e.procEventoNFe, e.cnpj}));
}

void TAuthorityState::RegistrarInutilizacao(const TInutilizacaoRegistrada& i) {
  inutilizacoes_.push_back(i);
  Anexar(Linha("INUT",
               {i.cnpj, std::to_string(i.modelo), std::to_string(i.serie), std::to_string(i.ano),
                std::to_string(i.inicio), std::to_string(i.fim), i.nProt, i.dhRecbto}));
}

void TAuthorityState::RegistrarRecibo(const TReciboPendente& r) {
  recibos_[r.nRec] = r;
  std::vector<std::string> campos = {r.nRec, std::to_string(r.consultasPendentes),
                                     std::to_string(r.cUF)};
  // Protocols follow the three fixed fields; Aplicar takes everything from the fourth on back into
  // the list.
  campos.insert(campos.end(), r.protocolos.begin(), r.protocolos.end());
  Anexar(Linha("RECIBO", campos));
}

bool TAuthorityState::Distribuir(const std::string& schema, const std::string& xml,
                                 std::vector<std::string> cnpjs, const std::string& chave) {
  // Checked before adding, so ultimoNsu_ + 1 neither exceeds 15 digits nor overflows when a file
  // sets it at the largest int64.
  if (ultimoNsu_ >= kMaiorNsu) return false;
  // With a key the text is dropped; XmlDoDocumento rebuilds it from the registered invoice.
  TDocumentoDistribuido d{ultimoNsu_ + 1, schema, chave.empty() ? xml : "", std::move(cnpjs),
                          chave};
  std::vector<std::string> campos = {std::to_string(d.nsu), d.schema, d.xml, d.chave};
  campos.insert(campos.end(), d.cnpjs.begin(), d.cnpjs.end());
  // Keeping the document first raises ultimoNsu_, so the SEQ line Anexar writes already carries
  // the new NSU.
  GuardarDocumento(std::move(d));
  Anexar(Linha("DOCUMENTO", campos));
  return true;
}

void TAuthorityState::Anexar(const std::string& linha) {
  if (!fd_) return;
  // The counters go with every record, in the same write, so a restart
  // never hands out a number twice.
  const std::string texto =
      Linha("SEQ", {std::to_string(sequencia_), std::to_string(ultimoNsu_)}) + linha;
  size_t feito = 0;
  // write may take only part of the text, so the loop resumes where it stopped; an interruption
  // retries, other failures or a zero return throw, leaving a torn line the next Ler cuts off.
  while (feito < texto.size()) {
    const ssize_t n = ::write(fd_->Get(), texto.data() + feito, texto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw std::runtime_error("não gravou o arquivo de estado " + arquivo_ + ": " +
                               std::strerror(errno));
    feito += static_cast<size_t>(n);
  }
}

void TAuthorityState::Ler() {
  const std::string texto = LerArquivo(arquivo_);
  // A record is whole only with its line end: a crash while appending left
  // the rest, which goes, so the next record starts on a line of its own.
  const size_t fim = texto.rfind('\n');
  // For "A\nB" the last line end is at 1, so 2 bytes stay and "B" is cut; with no line end the
  // file becomes empty.
  const size_t inteiro = fim == std::string::npos ? 0 : fim + 1;
  if (inteiro < texto.size() && ::truncate(arquivo_.c_str(), static_cast<off_t>(inteiro)) != 0)
    throw std::runtime_error("não reparou o arquivo de estado " + arquivo_);
  size_t inicio = 0;
  while (inicio < inteiro) {
    // This find always succeeds, since the byte just before inteiro is a line end.
    const size_t quebra = texto.find('\n', inicio);
    std::string_view linha(texto.data() + inicio, quebra - inicio);
    inicio = quebra + 1;
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    if (linha.empty()) continue;
    auto partes = Split(linha, '\t');
    std::vector<std::string> c;
    for (size_t i = 1; i < partes.size(); ++i) c.push_back(DecodificarBase64(partes[i]));
    // Records apply in file order, so for notes, events and receipts the last record of a key is
    // what stays.
    Aplicar(partes[0], c);
  }
}

void TAuthorityState::Aplicar(const std::string& tipo, const std::vector<std::string>& c) {
  auto exigir = [&](size_t n) {
    if (c.size() < n) throw std::runtime_error("arquivo de estado corrompido: " + arquivo_);
  };
  if (tipo == "SEQ") {
    exigir(2);
    // The maximum keeps a stale SEQ line from lowering counters already raised by earlier lines.
    sequencia_ = std::max<int64_t>(sequencia_, StrToIntDef(c[0], 0));
    ultimoNsu_ = std::max<int64_t>(ultimoNsu_, StrToIntDef(c[1], 0));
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
                      c[12],
                      c.size() > 13 ? c[13] : ""};
    GuardarNota(n);
  } else if (tipo == "EVENTO") {
    exigir(8);
    GuardarEvento({c[0], c[1], c[2], Int(c[3]), c[4], c[5], c[6], c[7]});
  } else if (tipo == "INUT") {
    exigir(8);
    inutilizacoes_.push_back(
        {c[0], Int(c[1]), Int(c[2]), Int(c[3]), Int(c[4]), Int(c[5]), c[6], c[7]});
  } else if (tipo == "RECIBO") {
    exigir(3);
    // The aggregate order is nRec, pending count, protocols, cUF, hence c[2] last.
    TReciboPendente r{c[0], Int(c[1]), {c.begin() + 3, c.end()}, Int(c[2])};
    recibos_[r.nRec] = r;
  } else if (tipo == "DOC") {  // as files of earlier versions keep them
    // These records have no key field, so their CNPJs start at the fourth field and the key stays
    // empty.
    exigir(3);
    GuardarDocumento({StrToIntDef(c[0], 0), c[1], c[2], {c.begin() + 3, c.end()}, ""});
  } else if (tipo == "DOCUMENTO") {
    exigir(4);
    GuardarDocumento({StrToIntDef(c[0], 0), c[1], c[2], {c.begin() + 4, c.end()}, c[3]});
  } else {
    // An unknown kind throws, and the constructor with it.
    throw std::runtime_error("arquivo de estado corrompido: " + arquivo_);
  }
}

}  // namespace nfe::authority

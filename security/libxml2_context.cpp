#include "security/libxml2_context.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace nfe {

namespace {

// Local files may be loaded only while this thread parses a schema, and only
// from the schema's own folder (its includes and imports).
thread_local const std::string* pastaPermitida = nullptr;

xmlExternalEntityLoader carregadorPadrao = nullptr;

xmlParserInputPtr CarregadorSeguro(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (pastaPermitida && url) {
    std::string caminho = url;
    if (caminho.rfind("file://", 0) == 0) caminho = caminho.substr(7);
    std::error_code ec;
    auto canon = std::filesystem::weakly_canonical(caminho, ec);
    if (!ec && canon.string().rfind(*pastaPermitida, 0) == 0 && carregadorPadrao)
      return carregadorPadrao(canon.string().c_str(), id, ctxt);
  }
  return nullptr;
}

void IgnorarErro(void*, xmlErrorPtr) {}

}  // namespace

bool InicializarLibXml2() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    xmlInitParser();
    carregadorPadrao = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(CarregadorSeguro);
    ok = true;
  });
  return ok;
}

XmlDocPtr LerXmlSeguro(const std::string& xml, bool semBrancos) {
  // No DTD loading and no network; entities of an internal subset are
  // replaced, external ones are refused by the entity loader.
  const int opcoes = XML_PARSE_NONET | XML_PARSE_NOENT | (semBrancos ? XML_PARSE_NOBLANKS : 0);
  return XmlDocPtr(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, opcoes));
}

bool TemUltimoErroLibXml2() {
  xmlErrorPtr e = xmlGetLastError();
  return e && e->code != 0;
}

std::string DescricaoUltimoErroLibXml2(const std::string& texto) {
  xmlErrorPtr e = xmlGetLastError();
  if (!e || e->code == 0) return texto;
  return texto + " --> " + std::to_string(e->code) + " - " + (e->message ? e->message : "");
}

TCapturaErrosLibXml2::TCapturaErrosLibXml2()
    : anteriorCtx_(xmlStructuredErrorContext), anterior_(xmlStructuredError) {
  xmlSetStructuredErrorFunc(nullptr, IgnorarErro);
  xmlResetLastError();
}

TCapturaErrosLibXml2::~TCapturaErrosLibXml2() {
  xmlSetStructuredErrorFunc(anteriorCtx_, anterior_);
}

namespace {
struct SchemaCacheItem {
  std::filesystem::file_time_type modificado;
  uintmax_t tamanho = 0;
  std::shared_ptr<xmlSchema> schema;
};
}  // namespace

std::shared_ptr<xmlSchema> SchemaEmCache(const std::string& arquivo, std::string& MsgErro) {
  static std::mutex trava;
  static std::map<std::string, SchemaCacheItem> cache;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path canon = fs::weakly_canonical(arquivo, ec);
  if (ec) canon = arquivo;
  auto modificado = fs::last_write_time(canon, ec);
  auto tamanho = fs::file_size(canon, ec);

  // Parsing under the lock keeps one parse per file even when several
  // threads ask at once; validation itself runs outside it.
  std::lock_guard<std::mutex> lock(trava);
  auto it = cache.find(canon.string());
  if (it != cache.end() && it->second.modificado == modificado && it->second.tamanho == tamanho)
    return it->second.schema;

  // Ends in "/" so that a sibling folder sharing the name's start is not in it.
  std::string pasta = canon.parent_path().string();
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  pastaPermitida = &pasta;
  struct Restaurar {
    ~Restaurar() { pastaPermitida = nullptr; }
  } restaurar;

  std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> pctx(
      xmlSchemaNewParserCtxt(canon.string().c_str()), xmlSchemaFreeParserCtxt);
  if (!pctx) {
    MsgErro = DescricaoUltimoErroLibXml2(
        "Error: não foi possivel criar um contexto de validação para o Schema");
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(pctx.get(), IgnorarErro, nullptr);
  xmlSchemaPtr s = xmlSchemaParse(pctx.get());
  if (!s) {
    MsgErro = DescricaoUltimoErroLibXml2("Erro: Schema inválido");
    return nullptr;
  }
  std::shared_ptr<xmlSchema> schema(s, xmlSchemaFree);
  cache[canon.string()] = SchemaCacheItem{modificado, tamanho, schema};
  return schema;
}

}  // namespace nfe

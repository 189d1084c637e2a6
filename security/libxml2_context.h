#pragma once
// libxml2 set-up shared by the signer and the schema cache: one-time
// initialisation, a parser that never reaches the network or external
// entities, and error capture per thread.
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>

#include "platform/deleter_from_fn.h"

namespace nfe {

struct XmlDocDeleter {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// xmlFree is a pointer to a function, not a function.
struct XmlCharDeleter {
  void operator()(xmlChar* c) const noexcept { xmlFree(c); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, DeleterFromFn<xmlBufferFree>>;
using XmlOutputBufferPtr = std::unique_ptr<xmlOutputBuffer, DeleterFromFn<xmlOutputBufferClose>>;
using XmlSaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, DeleterFromFn<xmlSaveClose>>;
using XmlSchemaValidCtxtPtr =
    std::unique_ptr<xmlSchemaValidCtxt, DeleterFromFn<xmlSchemaFreeValidCtxt>>;

// Initialises libxml2 once per process; false when that failed.
bool InicializarLibXml2();

// Parses outside XML: no network, no external entities or DTDs; internal
// entities are replaced. Null on failure (the last error tells why).
// semBrancos drops the blank text between elements.
XmlDocPtr LerXmlSeguro(const std::string& xml, bool semBrancos = false);

// libxml2's last error of this thread: text + " --> " + code + " - " + message,
// or the text alone when there is none.
std::string DescricaoUltimoErroLibXml2(const std::string& texto);
bool TemUltimoErroLibXml2();

// While alive on a thread, errors of libxml2 on that thread are only kept as
// the last error (not printed), and the last error starts empty.
class TCapturaErrosLibXml2 {
 public:
  TCapturaErrosLibXml2();
  ~TCapturaErrosLibXml2();
  TCapturaErrosLibXml2(const TCapturaErrosLibXml2&) = delete;
  TCapturaErrosLibXml2& operator=(const TCapturaErrosLibXml2&) = delete;

 private:
  void* anteriorCtx_;
  xmlStructuredErrorFunc anterior_;
};

// A parsed XSD schema, parsed once per process and file, and parsed again
// when the file changes. Null with MsgErro set on failure.
std::shared_ptr<xmlSchema> SchemaEmCache(const std::string& arquivo, std::string& MsgErro);

}  // namespace nfe

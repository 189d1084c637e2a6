#pragma once
// Reading a SOAP 1.2 request as the authority does, and writing replies in
// the forms the authorities use.
#include <string>
#include <vector>

#include "security/libxml2_context.h"

namespace nfe::authority {

struct TSoapMessage {
  std::string root;     // local name of the message's root ("consStatServ")
  std::string rootNs;   // its namespace
  std::string message;  // the message as sent, without the envelope
  XmlDocPtr doc;        // the message parsed on its own
  bool zipped = false;  // sent in nfeDadosMsgZip
};

// Checks the envelope (SOAP 1.2 Envelope, a Body whose element nfeDadosMsg is
// in `serviceNs`, directly or inside `wrapper`; or nfeDadosMsgZip holding the
// message gzipped in Base64) and takes the message out of it. False with
// `erro` set when the envelope is not one.
bool LerMensagemSoap(const std::string& envelope, const std::string& serviceNs,
                     const std::string& wrapper, TSoapMessage& msg, std::string& erro);

// XSD validation of a message against a schema file of `schemasDir` (the
// build's schemas folder when empty); false with the first error in `erro`.
bool ValidarEsquema(const std::string& schemasDir, const std::string& xml,
                    const std::string& schema, std::string& erro);

// Text of the first element of that local name below `node` (itself
// included); "" when absent.
std::string TextoDe(xmlNode* node, const char* localName);
// The first element of that local name below `node` (itself included).
xmlNode* ElementoDe(xmlNode* node, const char* localName);
// An attribute of an element, "" when absent.
std::string AtributoDe(xmlNode* node, const char* name);
// The element children of `node`, all of them or those of that local name.
std::vector<xmlNode*> FilhosDe(xmlNode* node, const char* localName = nullptr);
// The first element child of that local name, or null.
xmlNode* FilhoDe(xmlNode* node, const char* localName);
// The element as text, with the namespace declarations it needs.
std::string XmlDoElemento(xmlNode* node);

// Each element `nome` of the text, as written (from "<nome" to "</nome>"),
// in order; elements of that name must not nest.
std::vector<std::string> ElementosBrutos(const std::string& texto, const std::string& nome);

// The XML text again: indented or compact, with or without the declaration.
std::string FormatarXml(const std::string& xml, bool indent, bool declaration);

}  // namespace nfe::authority

#pragma once
// TLeitorXml: reads a reply of the authority as an XML tree. Fields are found
// by element name and namespace, so a comment, a processing instruction,
// another letter case or a prefix of another namespace never stands in for
// them, and what is written on from a reply is written from the same tree
// the fields were read from.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/leitor.h"

// libxml2's node and document, known here by name only.
struct _xmlNode;
struct _xmlDoc;
typedef struct _xmlNode xmlNode;  // NOLINT: libxml2's own spelling
typedef struct _xmlDoc xmlDoc;    // NOLINT

namespace nfe {

inline constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNamespaceAssinatura = "http://www.w3.org/2000/09/xmldsig#";

class TLeitorXml {
 public:
  // Parses texto (UTF-8). False when it is not well-formed XML with
  // well-formed namespaces, or when it carries a document type declaration:
  // no reply of the authority has one, and its entities could reach files.
  bool Carregar(std::string_view texto);
  bool Carregado() const { return doc_ != nullptr; }
  const xmlNode* Raiz() const;

  // The element of the NF-e namespace and this name, in document order from
  // `de` (itself included); null when none. In a document that never
  // declares the NF-e namespace, elements without namespace count as the
  // NF-e's: they are documents cut out without their declaration. Where the
  // document declares it, an element without namespace (xmlns="") is not.
  static const xmlNode* Procurar(const xmlNode* de, std::string_view nome,
                                 std::string_view ns = kNamespaceNFe);
  // The first child element of that name and namespace, or all of them.
  static const xmlNode* Filho(const xmlNode* pai, std::string_view nome,
                              std::string_view ns = kNamespaceNFe);
  static std::vector<const xmlNode*> Filhos(const xmlNode* pai, std::string_view nome,
                                            std::string_view ns = kNamespaceNFe);
  static bool EhElemento(const xmlNode* no, std::string_view nome,
                         std::string_view ns = kNamespaceNFe);
  // The child elements of pai, in order (comments, text and CDATA left out).
  static std::vector<const xmlNode*> Elementos(const xmlNode* pai);
  // The element's name without prefix, and its namespace as this program
  // reads it (the rule of Procurar); empty for null.
  static std::string_view NomeLocal(const xmlNode* no);
  static std::string_view Namespace(const xmlNode* no);
  // The element's own text and CDATA, as they are (not trimmed).
  static std::string Conteudo(const xmlNode* no);

  // The element's own text (its text and CDATA children), trimmed; empty
  // for null.
  static std::string Texto(const xmlNode* no);
  // The text of the child element `nome` of pai.
  static std::string Texto(const xmlNode* pai, std::string_view nome,
                           std::string_view ns = kNamespaceNFe);
  // The child's text converted as TLeitor::rCampo converts a field; its text
  // was decoded once by the parser and is not decoded again.
  static TValorLido Campo(const xmlNode* pai, TpcnTipoCampo tipo, std::string_view nome);
  // An attribute without namespace, decoded; empty when absent.
  static std::string Atributo(const xmlNode* no, const char* nome);

  // The element written again as text to stand inside an element of the
  // namespace `contexto` (the NF-e's by default; empty: a document of its
  // own): its elements unprefixed, a namespace declared where it changes
  // (or where the element declared it), each attribute's prefix declared
  // once, comments and processing instructions left out, CDATA written as
  // text. Read back, it gives the same elements, attributes and text (a CR
  // included). A reply's element written this way keeps its bytes when the
  // authority wrote it plainly.
  static std::string Escrever(const xmlNode* no, std::string_view contexto = kNamespaceNFe);
  // Text and attribute values escaped as Escrever writes them.
  static std::string EscaparTexto(std::string_view texto);
  static std::string EscaparAtributo(std::string_view valor);

 private:
  struct LiberarDoc {
    void operator()(xmlDoc* d) const noexcept;
  };
  std::unique_ptr<xmlDoc, LiberarDoc> doc_;
};

}  // namespace nfe

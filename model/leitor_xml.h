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

// The largest reply read: far above any real one (a distribution reply of
// fifty documents is some 13 MB), small enough to refuse a runaway answer;
// the transport takes no more by default.
inline constexpr size_t kTamanhoMaximoResposta = 64u * 1024 * 1024;

class TLeitorXml {
 public:
  TLeitorXml();
  ~TLeitorXml();
  TLeitorXml(TLeitorXml&&) noexcept;
  TLeitorXml& operator=(TLeitorXml&&) noexcept;

  // Parses texto (UTF-8). False when it is not well-formed XML with
  // well-formed namespaces, or when it carries a document type declaration:
  // no reply of the authority has one, and its entities could reach files.
  bool Carregar(std::string_view texto);
  // Parses a reply as it came from the server: in the encoding it declares
  // (UTF-8 with or without its signature, ISO-8859-1, ...), blank space
  // before the declaration allowed, up to kTamanhoMaximoResposta bytes. A
  // reply in another encoding is held as UTF-8 with its declaration saying
  // so: the characters, and so the signatures over them, are the same.
  // False with the reason in erro when it cannot be read.
  bool CarregarResposta(std::string_view bytes, std::string* erro = nullptr);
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
  // The element that holds it; null for the root.
  static const xmlNode* Pai(const xmlNode* no);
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

  // The element as text to stand inside an element of the namespace
  // `contexto` (the NF-e's by default; empty: a document of its own). When
  // it holds no comment, processing instruction or CDATA, these are the very
  // bytes it was read from; otherwise it is written from the tree with its
  // own prefixes and declarations, comments and processing instructions left
  // out, CDATA written as text. Either way the namespace declarations it
  // uses from its ancestors are added to it (the default one only where it
  // differs from `contexto`), so every signature inside it verifies in the
  // copy, and read back it gives the same elements, attributes and text.
  static std::string Escrever(const xmlNode* no, std::string_view contexto = kNamespaceNFe);
  // The text the document was parsed from (UTF-8), when it is known.
  static std::string_view TextoDoDocumento(const xmlNode* no);
  // Text and attribute values escaped as Escrever writes them.
  static std::string EscaparTexto(std::string_view texto);
  static std::string EscaparAtributo(std::string_view valor);

  // What is kept of a parsed text beside its tree (its bytes, where each
  // element stands in them); known to leitor_xml.cpp only.
  struct Documento;

 private:
  struct LiberarDoc {
    void operator()(xmlDoc* d) const noexcept;
  };
  bool Analisar(std::string texto);
  std::unique_ptr<Documento> dados_;
  std::unique_ptr<xmlDoc, LiberarDoc> doc_;
};

}  // namespace nfe

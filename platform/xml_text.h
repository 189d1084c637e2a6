#pragma once
// Plain-text helpers for XML documents held as UTF-8 bytes.
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

// "&", "<" and ">" become their entities (enough for element text); quotes
// also turns '"' into "&quot;" (attribute values) and apostrophes "'" into
// "&#39;".
std::string EscaparMarcacao(std::string_view text, bool quotes = false, bool apostrophes = false);
// decode = false: "&", "<", ">", '"' and "'" become their entities.
// decode = true: the XML and Portuguese named entities and numeric references
// become characters; isUtf8 says the text's bytes are UTF-8 (the result stays
// UTF-8 either way in this program).
std::string ConverterEntidadesXml(std::string_view text, bool decode, bool isUtf8 = true);
// Content of the first element named tag ("" when absent); withTags keeps the
// element's own tags; acceptPrefix matches "<ns:tag"; ignoreCase on the name.
std::string ConteudoDaTag(std::string_view xml, std::string_view tag, bool withTags = false,
                          bool acceptPrefix = true, bool ignoreCase = false);
// First non-empty content among several tag names.
std::string ConteudoDeTags(std::string_view xml, const std::vector<std::string>& tags,
                           bool withTags = false, bool acceptPrefix = true,
                           bool ignoreCase = false);
bool XmlDeclaraUTF8(std::string_view xml);
std::string XmlParaUTF8(std::string_view xml);
std::string DeclaracaoDoXml(std::string_view xml);
std::string XmlSemDeclaracao(std::string_view xml, bool allOccurrences = true);
std::string XmlComDeclaracao(
    std::string_view xml,
    std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

}  // namespace nfe

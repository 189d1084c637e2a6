#pragma once
// The operator's own questions to the tax authority about one invoice: by the
// receipt number of its batch or by its access key. Each answers the text of
// the result window's log tab and the reply to show as XML.
#include <string>

namespace nfe {

class TVEVuNFe;

struct TResultadoConsulta {
  std::string Log;  // the reply, then the summary lines when there are some
  std::string Xml;  // the reply document as the authority sent it, without its envelope
};

// A failure of the call is raised to the caller.
TResultadoConsulta ConsultaRecibo(TVEVuNFe& componente, const std::string& numrec);
TResultadoConsulta ConsultaChave(TVEVuNFe& componente, const std::string& numChave);

// Writes the reply as UTF-8 XML to "temp.xml" of the program's folder (with
// its trailing "/"), over the previous one; answers the file's path.
std::string GravarXMLConsulta(const std::string& pastaPrograma, const std::string& RetWS);

}  // namespace nfe

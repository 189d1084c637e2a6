/*
 * Collects one outgoing message and drops links to fiscal components when the mail component goes.
 * Attachments hold either a file path or bytes read from a stream. TextoSemTags builds the
 * plain-text body.
 */
#include "client/vevu_mail.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <iterator>

#include "client/vevu_dfe.h"

namespace nfe {

TVEVuMail::~TVEVuMail() {
  // The components must not keep a link to a mail component that is gone.
  const std::vector<TVEVuDFe*> componentes = FComponentes;
  for (TVEVuDFe* c : componentes) c->MAIL(nullptr);
}

void TVEVuMail::Clear() {
  FPara.clear();
  FCC.clear();
  FBCC.clear();
  FReplyTo.clear();
  Subject.clear();
  Body.clear();
  AltBody.clear();
  FAnexos.clear();
}

void TVEVuMail::AddAttachment(std::istream& AStream, const std::string& ANome) {
  // Clearing the error flags first lets seekg(0) work on a stream already read to its end, so the
  // whole content is always taken, whatever the caller read before.
  AStream.clear();
  AStream.seekg(0);
  FAnexos.push_back(
      {ANome, "",
       std::string(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>())});
}

void TVEVuMail::AddAttachment(const std::string& AArquivo) {
  // Only the path and the shown file name are kept. The file is not read here, so Conteudo stays
  // empty.
  FAnexos.push_back({std::filesystem::path(AArquivo).filename().string(), AArquivo, ""});
}

std::string TextoSemTags(const std::string& ATexto) {
  std::string texto;
  bool dentro = false;
  for (char c : ATexto) {
    // A '>' outside a tag is kept, so "a > b" comes back unchanged.
    if (c == '<')
      dentro = true;
    else if (c == '>' && dentro)
      dentro = false;
    else if (!dentro)
      texto.push_back(c);
  }
  return texto;
}

}  // namespace nfe

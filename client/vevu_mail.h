#pragma once
// TVEVuMail: the mail component the fiscal components hand their documents
// to. It gathers one message (addresses, subject, bodies, attachments); a
// concrete mail component sends it in Send. A component linked to it through
// MAIL is unlinked when the mail component goes.
#include <iosfwd>
#include <string>
#include <vector>

namespace nfe {

class TVEVuDFe;

// One attachment: a file by its path, or bytes under a name.
struct TAnexoEmail {
  std::string Nome;      // the name the recipient sees
  std::string Arquivo;   // the file to attach; '' for bytes
  std::string Conteudo;  // the bytes, when not a file
};

class TVEVuMail {
 public:
  TVEVuMail() = default;
  virtual ~TVEVuMail();
  TVEVuMail(const TVEVuMail&) = delete;
  TVEVuMail& operator=(const TVEVuMail&) = delete;

  // Empties the message: addresses, subject, bodies and attachments.
  void Clear();
  void AddAddress(const std::string& AEndereco) { FPara.push_back(AEndereco); }
  void AddCC(const std::string& AEndereco) { FCC.push_back(AEndereco); }
  void AddBCC(const std::string& AEndereco) { FBCC.push_back(AEndereco); }
  void AddReplyTo(const std::string& AEndereco) { FReplyTo.push_back(AEndereco); }
  void ClearAttachments() { FAnexos.clear(); }
  // The stream's bytes, read whole from its start, under that name.
  void AddAttachment(std::istream& AStream, const std::string& ANome);
  // A file, under its own name.
  void AddAttachment(const std::string& AArquivo);

  std::string Subject;
  std::string Body;
  std::string AltBody;  // the body as plain text
  const std::vector<std::string>& Para() const { return FPara; }
  const std::vector<std::string>& CC() const { return FCC; }
  const std::vector<std::string>& BCC() const { return FBCC; }
  const std::vector<std::string>& ReplyTo() const { return FReplyTo; }
  const std::vector<TAnexoEmail>& Anexos() const { return FAnexos; }

  // Sends the message as it stands.
  virtual void Send() = 0;

 private:
  friend class TVEVuDFe;
  std::vector<std::string> FPara, FCC, FBCC, FReplyTo;
  std::vector<TAnexoEmail> FAnexos;
  std::vector<TVEVuDFe*> FComponentes;  // linked to this one through MAIL
};

// The text with every markup tag ("<...>") removed.
std::string TextoSemTags(const std::string& ATexto);

}  // namespace nfe

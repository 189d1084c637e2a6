#pragma once
// The invoice collection of the NF-e component. Each NotaFiscal owns its
// document with the writer and reader that work on it, and keeps the XML
// texts and the state that signing, validation and the services leave.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "client/configuracoes.h"
#include "formats/nfe_reader.h"
#include "formats/nfe_writer.h"
#include "model/nfe.h"
#include "platform/object_list.h"

namespace nfe {

class TVEVuDFeDANFeReport;
class TVEVuNFe;
class TNotasFiscais;

class NotaFiscal {
 public:
  explicit NotaFiscal(TNotasFiscais& Collection);
  ~NotaFiscal();
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  TNFe& NFe() { return *FNFe; }
  const TNFe& NFe() const { return *FNFe; }

  std::string GerarXML();
  std::string GerarTXT();
  // Generates, signs, adds the NFC-e QR code and key-query address, and
  // saves when the configuration asks for it.
  void Assinar();
  // Schema validation; raises EVEVuNFeException with ErroValidacao (or
  // ErroValidacaoCompleto) on failure.
  void Validar();
  bool VerificarAssinatura();
  // Local checks of the authority's rejection rules: True when none applies;
  // otherwise ErroRegrasdeNegocios lists every rule that did.
  bool ValidarRegrasdeNegocios();
  bool ChaveConfereComCampos() const;
  // Loads an XML text into the document; always true, the reader's
  // exceptions pass to the caller.
  bool LerXML(const std::string& AXML);
  void LerArqIni(const std::string& AIniString);
  std::string GerarNFeIni();

  bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
  bool GravarTXT(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
  bool GravarStream(std::ostream& AStream);
  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "",
                                          std::string PathArquivo = "");

  // Hand this invoice to the linked print-out; without one,
  // EVEVuNFeException "Componente DA<model> não associado.".
  void Imprimir();
  void ImprimirPDF();
  bool ImprimirPDF(std::ostream& AStream);
  // E-mails the XML (and with EnviaPDF and a linked print-out, its PDF)
  // through the component's mail component.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr, bool EnviaPDF = true,
                   const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr,
                   const std::vector<std::string>* sReplyTo = nullptr);

  const std::string& XMLOriginal() const { return FXMLOriginal; }
  // Stored in its UTF-8 form; XMLAssinado follows when the text is signed.
  void XMLOriginal(const std::string& AValue);
  // Signs first when there is no signed text yet.
  const std::string& XMLAssinado();
  const std::string& XML() const { return FXMLOriginal; }
  void XML(const std::string& AValue) { LerXML(AValue); }
  const std::string& Alertas() const { return FAlertas; }
  const std::string& ErroValidacao() const { return FErroValidacao; }
  const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
  const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
  const std::string& NomeArq() const { return FNomeArq; }
  void NomeArq(const std::string& v) { FNomeArq = v; }

  std::string NumID() const;
  int cStat() const;
  const std::string& Msg() const;
  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;

 private:
  TVEVuNFe& Componente() const;
  // The linked print-out, or the model's "Componente DA..." failure.
  TVEVuDFeDANFeReport& DANFE() const;
  TConfiguracoesNFe& Configuracoes() const { return *FConfiguracoes; }
  std::string NomeArquivoPadrao() const;
  std::string PastaArquivoPadrao() const;
  // The text to validate or check: the signed one, else the original.
  const std::string& TextoParaConferir() const;
  void CopiarOpcoesDoGerador();

  TNotasFiscais* FColecao;
  std::unique_ptr<TNFe> FNFe;
  std::unique_ptr<TNFeW> FNFeW;
  std::unique_ptr<TNFeR> FNFeR;
  TConfiguracoesNFe* FConfiguracoes;
  std::string FXMLAssinado;
  std::string FXMLOriginal;
  std::string FAlertas;
  std::string FErroValidacao;
  std::string FErroValidacaoCompleto;
  std::string FErroRegrasdeNegocios;
  std::string FNomeArq;
};

class TNotasFiscais {
 public:
  explicit TNotasFiscais(TVEVuNFe& AOwner);

  TVEVuNFe& VEVuNFe() const { return *FVEVuNFe; }

  NotaFiscal& Add();
  NotaFiscal& Insert(int Index);
  NotaFiscal& Items(int Index) { return FItens[Index]; }
  NotaFiscal& operator[](int Index) { return FItens[Index]; }
  int Count() const { return FItens.Count(); }
  void Clear() { FItens.Clear(); }

  void GerarNFe();
  void Assinar();
  void Validar();
  bool VerificarAssinatura(std::string& Erros);
  // Every invoice's business-rule checks; each distinct failure text once.
  bool ValidarRegrasdeNegocios(std::string& Erros);

  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);
  bool LoadFromIni(const std::string& AIniString);
  std::string GerarIni();

  bool GravarXML(const std::string& APathNomeArquivo = "");
  bool GravarTXT(const std::string& APathNomeArquivo = "");

  // Hand every invoice at once to the linked print-out; without one,
  // EVEVuNFeException "Componente DANFE não associado.".
  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirPDF(std::ostream& AStream);
  void ImprimirResumidoPDF();
  void ImprimirResumidoPDF(std::ostream& AStream);

 private:
  TVEVuDFeDANFeReport& ChecarDANFEAssociado();

  TVEVuNFe* FVEVuNFe;
  TVEVuObjectList<NotaFiscal> FItens;
};

// Now in the configured state: the local time when the time zone follows the
// system, otherwise now moved from the machine's offset to the state's.
TDateTime DataHoraDaUF(TVEVuNFe& AVEVuNFe);

// The element `Grupo` of the namespace cut out of a text, with the text's own
// declaration in front; '' when absent.
std::string ExtrairGrupoComNamespace(const std::string& AXML, const std::string& Grupo,
                                     const std::string& NameSpace);

}  // namespace nfe

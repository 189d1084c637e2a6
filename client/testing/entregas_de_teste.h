#pragma once
// A mail component and a print-out that send and print nothing but keep
// what they were handed, for the tests of the component's e-mail and print
// hand-offs.
#include <ostream>
#include <string>
#include <vector>

#include "client/dfe_report.h"
#include "client/vevu_mail.h"

namespace nfe::testing {

// Keeps a copy of every message at Send.
class TMailDeTeste : public TVEVuMail {
 public:
  struct TMensagem {
    std::vector<std::string> Para, CC, BCC, ReplyTo;
    std::string Subject, Body, AltBody;
    std::vector<TAnexoEmail> Anexos;
  };
  void Send() override {
    Enviadas.push_back({Para(), CC(), BCC(), ReplyTo(), Subject, Body, AltBody, Anexos()});
  }
  std::vector<TMensagem> Enviadas;
};

// Keeps "<operation> <nNF of the document, or 'todas'>" of every print;
// a PDF is named after its operation in the PDF folder and its stream form
// writes that name into the stream.
class TImpressaoDeTeste : public TVEVuDFeDANFeReport {
 public:
  std::vector<std::string> Impressos;
  bool canceladaAoImprimir = false;

  void ImprimirDANFE(const TNFe* ANFe) override {
    canceladaAoImprimir = Cancelada();
    Anotar("ImprimirDANFE", ANFe);
  }
  void ImprimirDANFEResumido(const TNFe* ANFe) override { Anotar("ImprimirDANFEResumido", ANFe); }
  void ImprimirDANFEPDF(const TNFe* ANFe) override { Pdf("ImprimirDANFEPDF", ANFe); }
  void ImprimirDANFEPDF(std::ostream& s, const TNFe* ANFe) override {
    s << Pdf("ImprimirDANFEPDF", ANFe);
  }
  void ImprimirDANFEResumidoPDF(const TNFe* ANFe) override {
    Pdf("ImprimirDANFEResumidoPDF", ANFe);
  }
  void ImprimirDANFEResumidoPDF(std::ostream& s, const TNFe* ANFe) override {
    s << Pdf("ImprimirDANFEResumidoPDF", ANFe);
  }
  void ImprimirEVENTO(const TNFe* ANFe) override { Anotar("ImprimirEVENTO", ANFe); }
  void ImprimirEVENTOPDF(const TNFe* ANFe) override { Pdf("ImprimirEVENTOPDF", ANFe); }
  void ImprimirINUTILIZACAO(const TNFe* ANFe) override { Anotar("ImprimirINUTILIZACAO", ANFe); }
  void ImprimirINUTILIZACAOPDF(const TNFe* ANFe) override { Pdf("ImprimirINUTILIZACAOPDF", ANFe); }

 private:
  void Anotar(const std::string& operacao, const TNFe* ANFe) {
    Impressos.push_back(operacao + " " + (ANFe ? std::to_string(ANFe->Ide.nNF) : "todas"));
  }
  const std::string& Pdf(const std::string& operacao, const TNFe* ANFe) {
    Anotar(operacao, ANFe);
    FPArquivoPDF = PathPDF() + operacao + ".pdf";
    return FPArquivoPDF;
  }
};

}  // namespace nfe::testing

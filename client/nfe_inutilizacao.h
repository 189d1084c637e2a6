/*
 * The voiding service's interface. Setters hold the request's range and identity before the call.
 * Getters expose the reply fields and the processed document that the response handling fills.
 */
#pragma once
// TNFeInutilizacao voids a range of invoice numbers at the authority of the
// configured state: a signed inutNFe request and, on success (102), the
// processed document ProcInutNFe with the request and the reply.
#include <string>

#include "client/dfe_web_service.h"

namespace nfe {

class TNFeInutilizacao : public TNFeWebService {
 public:
  explicit TNFeInutilizacao(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TNFeInutilizacao"; }

  // FID is overwritten with the generated Id whenever the request is built.
  const std::string& ID() const { return FID; }
  void ID(const std::string& v) { FID = v; }
  const std::string& Protocolo() const { return FProtocolo; }
  void Protocolo(const std::string& v) { FProtocolo = v; }
  // The numeric model code. Codes that CodeToModeloDF rejects fail when the URL is chosen.
  int Modelo() const { return FModelo; }
  void Modelo(int v) { FModelo = v; }
  int Serie() const { return FSerie; }
  void Serie(int v) { FSerie = v; }
  const std::string& CNPJ() const { return FCNPJ; }
  void CNPJ(const std::string& v) { FCNPJ = v; }
  int Ano() const { return FAno; }
  void Ano(int v) { FAno = v; }
  int NumeroInicial() const { return FNumeroInicial; }
  void NumeroInicial(int v) { FNumeroInicial = v; }
  int NumeroFinal() const { return FNumeroFinal; }
  void NumeroFinal(int v) { FNumeroFinal = v; }
  const std::string& Justificativa() const { return FJustificativa; }
  // Trimmed; raises when empty or shorter than 15 characters.
  void Justificativa(const std::string& AValue);

  // Reply fields: reset by Clear and written from each reply.
  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  // Set for statuses 102 and 563, even when saving is off.
  const std::string& NomeArquivo() const { return FNomeArquivo; }
  void NomeArquivo(const std::string& v) { FNomeArquivo = v; }
  const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void PrepararIntegrador() override;
  bool TratarResposta() override;
  std::string TextoResumo() override;
  std::string PrefixoDosArquivos() override;

 private:
  std::string FID;
  std::string FProtocolo;
  int FModelo = 0;
  int FSerie = 0;
  std::string FCNPJ;
  int FAno = 0;
  int FNumeroInicial = 0;
  int FNumeroFinal = 0;
  std::string FJustificativa;
  std::string Fversao;
  // A default that Clear replaces with the configured environment.
  TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  TDateTime FdhRecbto = 0;
  std::string FNomeArquivo;
  std::string FXML_ProcInutNFe;
};

}  // namespace nfe

#pragma once
// Web-service layouts and service names, schema kinds, document model,
// layout version and QR-code version, and the client's status.
#include <cstdint>
#include <string>

#include "model/conversions.h"

namespace nfe {

enum class TLayOut : uint8_t {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
  LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC
};

// Each names a schema file; schErro stands for none.
enum class TSchemaNFe : uint8_t {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe
};

enum class TpcnModeloDF : uint8_t { moNFe, moNFCe };
enum class TpcnVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum class TpcnVersaoQrCode : uint8_t { veqr000, veqr100, veqr200 };

// State that the web-service client reports while it works.
enum class TStatusVEVuNFe : uint8_t {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
  stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento,
  stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};

// Key of the web-service address table. Three layouts share "RecepcaoEvento",
// which reads back as LayNFeEventoAN.
std::string LayOutToServiceName(TLayOut value);
TLayOut ServiceNameToLayOut(const std::string& name, bool& ok);
// Schema kind of the layout's request (schErro for none).
TSchemaNFe LayOutToSchemaNFe(TLayOut value);
// Schema-file stem: the identifier without "sch" ("consStatServ").
std::string SchemaNFeToName(TSchemaNFe value);
// Event detail schema stem ("e110110"); empty for non-event kinds.
std::string SchemaNFeToEventSchemaName(TSchemaNFe value);

std::string ModeloDFToCode(TpcnModeloDF value);
TpcnModeloDF CodeToModeloDF(const std::string& code, bool& ok);
// "NFCe" for moNFCe, "NFe" otherwise.
std::string ModeloDFToName(TpcnModeloDF value);

std::string VersaoDFToCode(TpcnVersaoDF value);
double VersaoDFToNumber(TpcnVersaoDF value);
// Always sets ok; below 3 (or not a number) is ve200, [3, 3.1) ve300,
// [3.1, 4) ve310, 4 and above ve400.
TpcnVersaoDF NumberToVersaoDF(double number, bool& ok);

std::string VersaoQrCodeToCode(TpcnVersaoQrCode value);
double VersaoQrCodeToNumber(TpcnVersaoQrCode value);

}  // namespace nfe

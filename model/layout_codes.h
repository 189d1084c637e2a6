#pragma once
// Web-service layouts and service names, schema kinds, document model,
// layout version and QR-code version, and the client's status.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "model/conversions.h"

namespace nfe {

enum class TLayOut : uint8_t {
  LayNfeRecepcao,
  LayNfeRetRecepcao,
  LayNfeCancelamento,
  LayNfeInutilizacao,
  LayNfeConsulta,
  LayNfeStatusServico,
  LayNfeCadastro,
  LayNFeCCe,
  LayNFeEvento,
  LayNFeEventoAN,
  LayNFeConsNFeDest,
  LayNFeDownloadNFe,
  LayNfeAutorizacao,
  LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe,
  LayDistDFeInt,
  LayNFCeEPEC
};

// Each names a schema file; schErro stands for none.
enum class TSchemaNFe : uint8_t {
  schErro,
  schNfe,
  schcancNFe,
  schInutNFe,
  schEnvCCe,
  schEnvEventoCancNFe,
  schEnvConfRecebto,
  schEnvEPEC,
  schconsReciNFe,
  schconsSitNFe,
  schconsStatServ,
  schconsCad,
  schenvEvento,
  schconsNFeDest,
  schdownloadNFe,
  schretEnviNFe,
  schadmCscNFCe,
  schdistDFeInt,
  scheventoEPEC,
  schCancSubst,
  schPedProrrog1,
  schPedProrrog2,
  schCanPedProrrog1,
  schCanPedProrrog2,
  schManifDestConfirmacao,
  schManifDestCiencia,
  schManifDestDesconhecimento,
  schManifDestOperNaoRealizada,
  schCompEntrega,
  schCancCompEntrega,
  schAtorInteressadoNFe
};

enum class TpcnModeloDF : uint8_t { moNFe, moNFCe };
enum class TpcnVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum class TpcnVersaoQrCode : uint8_t { veqr000, veqr100, veqr200 };

// State that the web-service client reports while it works.
enum class TStatusVEVuNFe : uint8_t {
  stIdle,
  stNFeStatusServico,
  stNFeRecepcao,
  stNFeRetRecepcao,
  stNFeConsulta,
  stNFeCancelamento,
  stNFeInutilizacao,
  stNFeRecibo,
  stNFeCadastro,
  stNFeEmail,
  stNFeCCe,
  stNFeEvento,
  stConsNFeDest,
  stDownloadNFe,
  stAdmCSCNFCe,
  stDistDFeInt,
  stEnvioWebService
};

// --- tables (entry order matters: see conversions.h) ----------------------------

inline constexpr CodeEntry<TLayOut> ServiceNameTable[] = {
    {TLayOut::LayNfeRecepcao, "NfeRecepcao"},
    {TLayOut::LayNfeRetRecepcao, "NfeRetRecepcao"},
    {TLayOut::LayNfeCancelamento, "NfeCancelamento"},
    {TLayOut::LayNfeInutilizacao, "NfeInutilizacao"},
    {TLayOut::LayNfeConsulta, "NfeConsultaProtocolo"},
    {TLayOut::LayNfeStatusServico, "NfeStatusServico"},
    {TLayOut::LayNfeCadastro, "NfeConsultaCadastro"},
    {TLayOut::LayNFeCCe, "RecepcaoEvento"},
    {TLayOut::LayNFeEvento, "RecepcaoEvento"},
    {TLayOut::LayNFeEventoAN, "RecepcaoEvento"},
    {TLayOut::LayNFeConsNFeDest, "NfeConsultaDest"},
    {TLayOut::LayNFeDownloadNFe, "NfeDownloadNF"},
    {TLayOut::LayNfeAutorizacao, "NfeAutorizacao"},
    {TLayOut::LayNfeRetAutorizacao, "NfeRetAutorizacao"},
    {TLayOut::LayAdministrarCSCNFCe, "AdministrarCSCNFCe"},
    {TLayOut::LayDistDFeInt, "NFeDistribuicaoDFe"},
    {TLayOut::LayNFCeEPEC, "EventoEPEC"},
};

// Event detail schema stems: "e" and the event code.
inline constexpr CodeEntry<TSchemaNFe> EventSchemaNameTable[] = {
    {TSchemaNFe::schEnvCCe, "e110110"},
    {TSchemaNFe::schcancNFe, "e110111"},
    {TSchemaNFe::schCancSubst, "e110112"},
    {TSchemaNFe::schEnvEPEC, "e110140"},
    {TSchemaNFe::schPedProrrog1, "e111500"},
    {TSchemaNFe::schPedProrrog2, "e111501"},
    {TSchemaNFe::schCanPedProrrog1, "e111502"},
    {TSchemaNFe::schCanPedProrrog2, "e111503"},
    {TSchemaNFe::schManifDestConfirmacao, "e210200"},
    {TSchemaNFe::schManifDestCiencia, "e210210"},
    {TSchemaNFe::schManifDestDesconhecimento, "e210220"},
    {TSchemaNFe::schManifDestOperNaoRealizada, "e210240"},
    {TSchemaNFe::schCompEntrega, "e110130"},
    {TSchemaNFe::schCancCompEntrega, "e110131"},
    {TSchemaNFe::schAtorInteressadoNFe, "e110150"},
};

inline constexpr CodeEntry<TpcnModeloDF> ModeloDFTable[] = {
    {TpcnModeloDF::moNFe, "55"},
    {TpcnModeloDF::moNFCe, "65"},
};

inline constexpr CodeEntry<TpcnVersaoDF> VersaoDFTable[] = {
    {TpcnVersaoDF::ve200, "2.00"},
    {TpcnVersaoDF::ve300, "3.00"},
    {TpcnVersaoDF::ve310, "3.10"},
    {TpcnVersaoDF::ve400, "4.00"},
};

inline constexpr CodeEntry<TpcnVersaoQrCode> VersaoQrCodeTable[] = {
    {TpcnVersaoQrCode::veqr000, "0"},
    {TpcnVersaoQrCode::veqr100, "1"},
    {TpcnVersaoQrCode::veqr200, "2"},
};

struct LayOutSchemaEntry {
  TLayOut LayOut;
  TSchemaNFe Schema;
};

// Schema kind of each layout's request; a layout without an entry has none.
inline constexpr LayOutSchemaEntry LayOutSchemaTable[] = {
    {TLayOut::LayNfeRecepcao, TSchemaNFe::schNfe},
    {TLayOut::LayNfeAutorizacao, TSchemaNFe::schNfe},
    {TLayOut::LayNfeRetRecepcao, TSchemaNFe::schconsReciNFe},
    {TLayOut::LayNfeCancelamento, TSchemaNFe::schcancNFe},
    {TLayOut::LayNfeInutilizacao, TSchemaNFe::schInutNFe},
    {TLayOut::LayNfeConsulta, TSchemaNFe::schconsSitNFe},
    {TLayOut::LayNfeStatusServico, TSchemaNFe::schconsStatServ},
    {TLayOut::LayNfeCadastro, TSchemaNFe::schconsCad},
    {TLayOut::LayNFeCCe, TSchemaNFe::schenvEvento},
    {TLayOut::LayNFeEvento, TSchemaNFe::schenvEvento},
    {TLayOut::LayNFeEventoAN, TSchemaNFe::schenvEvento},
    {TLayOut::LayNFeConsNFeDest, TSchemaNFe::schconsNFeDest},
    {TLayOut::LayNFeDownloadNFe, TSchemaNFe::schdownloadNFe},
    {TLayOut::LayNfeRetAutorizacao, TSchemaNFe::schretEnviNFe},
    {TLayOut::LayAdministrarCSCNFCe, TSchemaNFe::schadmCscNFCe},
    {TLayOut::LayDistDFeInt, TSchemaNFe::schdistDFeInt},
    {TLayOut::LayNFCeEPEC, TSchemaNFe::scheventoEPEC},
};

// Identifiers of the TSchemaNFe members, indexed by ordinal.
inline constexpr std::string_view SchemaNFeNames[] = {
    "schErro",
    "schNfe",
    "schcancNFe",
    "schInutNFe",
    "schEnvCCe",
    "schEnvEventoCancNFe",
    "schEnvConfRecebto",
    "schEnvEPEC",
    "schconsReciNFe",
    "schconsSitNFe",
    "schconsStatServ",
    "schconsCad",
    "schenvEvento",
    "schconsNFeDest",
    "schdownloadNFe",
    "schretEnviNFe",
    "schadmCscNFCe",
    "schdistDFeInt",
    "scheventoEPEC",
    "schCancSubst",
    "schPedProrrog1",
    "schPedProrrog2",
    "schCanPedProrrog1",
    "schCanPedProrrog2",
    "schManifDestConfirmacao",
    "schManifDestCiencia",
    "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada",
    "schCompEntrega",
    "schCancCompEntrega",
    "schAtorInteressadoNFe",
};
static_assert(std::size(SchemaNFeNames) ==
              static_cast<std::size_t>(TSchemaNFe::schAtorInteressadoNFe) + 1);

template <typename E>
struct NumberEntry {
  E Value;
  double Number;
};

// Numbers of the versions; a value without an entry gives 0.
inline constexpr NumberEntry<TpcnVersaoDF> VersaoDFNumberTable[] = {
    {TpcnVersaoDF::ve200, 2.0},
    {TpcnVersaoDF::ve300, 3.0},
    {TpcnVersaoDF::ve310, 3.1},
    {TpcnVersaoDF::ve400, 4.0},
};

inline constexpr NumberEntry<TpcnVersaoQrCode> VersaoQrCodeNumberTable[] = {
    {TpcnVersaoQrCode::veqr100, 1.0},
    {TpcnVersaoQrCode::veqr200, 2.0},
};

// --- conversions ---------------------------------------------------------------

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

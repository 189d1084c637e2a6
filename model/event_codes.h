#pragma once
// Event types shared by every document kind, their codes and names, the
// per-document-kind event-code readers, and the codes of other fiscal messages.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/conversions.h"

namespace nfe {

// Several members share a code across document kinds ("110112" is both
// teEncerramento and teCancSubst), so codes are read per document kind.
enum class TpcnTpEvento : uint8_t {
  teNaoMapeado,
  teCCe,
  teCancelamento,
  teManifDestConfirmacao,
  teManifDestCiencia,
  teManifDestDesconhecimento,
  teManifDestOperNaoRealizada,
  teEncerramento,
  teEPEC,
  teInclusaoCondutor,
  teMultiModal,
  teRegistroPassagem,
  teRegistroPassagemBRId,
  teEPECNFe,
  teRegistroCTe,
  teRegistroPassagemNFeCancelado,
  teRegistroPassagemNFeRFID,
  teCTeCancelado,
  teMDFeCancelado,
  teVistoriaSuframa,
  tePedProrrog1,
  tePedProrrog2,
  teCanPedProrrog1,
  teCanPedProrrog2,
  teEventoFiscoPP1,
  teEventoFiscoPP2,
  teEventoFiscoCPP1,
  teEventoFiscoCPP2,
  teRegistroPassagemNFe,
  teConfInternalizacao,
  teCTeAutorizado,
  teMDFeAutorizado,
  tePrestDesacordo,
  teGTV,
  teMDFeAutorizado2,
  teNaoEmbarque,
  teMDFeCancelado2,
  teMDFeAutorizadoComCTe,
  teRegPasNfeProMDFe,
  teRegPasNfeProMDFeCte,
  teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe,
  teAverbacaoExportacao,
  teAutCteComplementar,
  teCancCteComplementar,
  teCTeSubstituicao,
  teCTeAnulacao,
  teLiberacaoEPEC,
  teLiberacaoPrazoCanc,
  teAutorizadoRedespacho,
  teautorizadoRedespIntermed,
  teAutorizadoSubcontratacao,
  teautorizadoServMultimodal,
  teCancSubst,
  teAlteracaoPoltrona,
  teComprEntrega,
  teCancComprEntrega,
  teInclusaoDFe,
  teAutorizadoSubstituicao,
  teAutorizadoAjuste,
  teLiberacaoPrazoCancelado,
  tePagamentoOperacao,
  teExcessoBagagem,
  teEncerramentoFisco,
  teComprEntregaNFe,
  teCancComprEntregaNFe,
  teAtorInteressadoNFe,
  teComprEntregaCTe,
  teCancComprEntregaCTe,
  teConfirmaServMDFe,
  teAlteracaoPagtoServMDFe
};

enum class TpcnTipoAutor : uint8_t {
  taEmpresaEmitente,
  taEmpresaDestinataria,
  taEmpresa,
  taFisco,
  taRFB,
  taOutros
};
enum class TAutorizacao : uint8_t { taNaoPermite, taPermite };
enum class TpcnIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
enum class TSituacaoDFe : uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum class TpcteModal : uint8_t {
  mdRodoviario,
  mdAereo,
  mdAquaviario,
  mdFerroviario,
  mdDutoviario,
  mdMultimodal
};
enum class TSchemaDFe : uint8_t {
  schresNFe,
  schresEvento,
  schprocNFe,
  schprocEventoNFe,
  schresCTe,
  schprocCTe,
  schprocCTeOS,
  schprocEventoCTe,
  schresMDFe,
  schprocMDFe,
  schprocEventoMDFe,
  schresBPe,
  schprocBPe,
  schprocEventoBPe,
  schprocGTVe
};

// --- tables (entry order matters: see conversions.h) ----------------------------

// Code of each event type, indexed by ordinal.
inline constexpr std::string_view TpEventoCodes[] = {
    "-99999",  // teNaoMapeado
    "110110",  // teCCe
    "110111",  // teCancelamento
    "210200",  // teManifDestConfirmacao
    "210210",  // teManifDestCiencia
    "210220",  // teManifDestDesconhecimento
    "210240",  // teManifDestOperNaoRealizada
    "110112",  // teEncerramento
    "110113",  // teEPEC
    "110114",  // teInclusaoCondutor
    "110160",  // teMultiModal
    "310620",  // teRegistroPassagem
    "510620",  // teRegistroPassagemBRId
    "110140",  // teEPECNFe
    "610600",  // teRegistroCTe
    "610501",  // teRegistroPassagemNFeCancelado
    "610550",  // teRegistroPassagemNFeRFID
    "610601",  // teCTeCancelado
    "610611",  // teMDFeCancelado
    "990900",  // teVistoriaSuframa
    "111500",  // tePedProrrog1
    "111501",  // tePedProrrog2
    "111502",  // teCanPedProrrog1
    "111503",  // teCanPedProrrog2
    "411500",  // teEventoFiscoPP1
    "411501",  // teEventoFiscoPP2
    "411502",  // teEventoFiscoCPP1
    "411503",  // teEventoFiscoCPP2
    "610500",  // teRegistroPassagemNFe
    "990910",  // teConfInternalizacao
    "000000",  // teCTeAutorizado
    "610610",  // teMDFeAutorizado
    "610110",  // tePrestDesacordo
    "110170",  // teGTV
    "310610",  // teMDFeAutorizado2
    "110115",  // teNaoEmbarque
    "310611",  // teMDFeCancelado2
    "610614",  // teMDFeAutorizadoComCTe
    "610510",  // teRegPasNfeProMDFe
    "610514",  // teRegPasNfeProMDFeCte
    "610554",  // teRegPasAutMDFeComCte
    "610615",  // teCancelamentoMDFeAutComCTe
    "790700",  // teAverbacaoExportacao
    "240130",  // teAutCteComplementar
    "240131",  // teCancCteComplementar
    "240140",  // teCTeSubstituicao
    "240150",  // teCTeAnulacao
    "240160",  // teLiberacaoEPEC
    "240170",  // teLiberacaoPrazoCanc
    "440130",  // teAutorizadoRedespacho
    "440140",  // teautorizadoRedespIntermed
    "440150",  // teAutorizadoSubcontratacao
    "440160",  // teautorizadoServMultimodal
    "110112",  // teCancSubst
    "110116",  // teAlteracaoPoltrona
    "110180",  // teComprEntrega
    "110181",  // teCancComprEntrega
    "110115",  // teInclusaoDFe
    "240140",  // teAutorizadoSubstituicao
    "240150",  // teAutorizadoAjuste
    "240170",  // teLiberacaoPrazoCancelado
    "110116",  // tePagamentoOperacao
    "110117",  // teExcessoBagagem
    "310112",  // teEncerramentoFisco
    "110130",  // teComprEntregaNFe
    "110131",  // teCancComprEntregaNFe
    "110150",  // teAtorInteressadoNFe
    "610130",  // teComprEntregaCTe
    "610131",  // teCancComprEntregaCTe
    "110117",  // teConfirmaServMDFe
    "110118",  // teAlteracaoPagtoServMDFe
};
static_assert(std::size(TpEventoCodes) ==
              static_cast<std::size_t>(TpcnTpEvento::teAlteracaoPagtoServMDFe) + 1);

// Folder names of event files; members without an entry give the empty text.
inline constexpr CodeEntry<TpcnTpEvento> TpEventoNameTable[] = {
    {TpcnTpEvento::teNaoMapeado, "NaoMapeado"},
    {TpcnTpEvento::teCCe, "CCe"},
    {TpcnTpEvento::teCancelamento, "Cancelamento"},
    {TpcnTpEvento::teManifDestConfirmacao, "ManifDestConfirmacao"},
    {TpcnTpEvento::teManifDestCiencia, "ManifDestCiencia"},
    {TpcnTpEvento::teManifDestDesconhecimento, "ManifDestDesconhecimento"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, "ManifDestOperNaoRealizada"},
    {TpcnTpEvento::teEncerramento, "Encerramento"},
    {TpcnTpEvento::teEPEC, "EPEC"},
    {TpcnTpEvento::teInclusaoCondutor, "InclusaoCondutor"},
    {TpcnTpEvento::teMultiModal, "MultiModal"},
    {TpcnTpEvento::teRegistroPassagem, "RegistroPassagem"},
    {TpcnTpEvento::teRegistroPassagemBRId, "RegistroPassagemBRId"},
    {TpcnTpEvento::teEPECNFe, "EPECNFe"},
    {TpcnTpEvento::teRegistroCTe, "RegistroCTe"},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, "RegistroPassagemNFeCancelado"},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, "RegistroPassagemNFeRFID"},
    {TpcnTpEvento::teCTeCancelado, "CTeCancelado"},
    {TpcnTpEvento::teMDFeCancelado, "MDFeCancelado"},
    {TpcnTpEvento::teVistoriaSuframa, "VistoriaSuframa"},
    {TpcnTpEvento::tePedProrrog1, "PedProrrog1"},
    {TpcnTpEvento::tePedProrrog2, "PedProrrog2"},
    {TpcnTpEvento::teCanPedProrrog1, "CanPedProrrog1"},
    {TpcnTpEvento::teCanPedProrrog2, "CanPedProrrog2"},
    {TpcnTpEvento::teEventoFiscoPP1, "EventoFiscoPP1"},
    {TpcnTpEvento::teEventoFiscoPP2, "EventoFiscoPP2"},
    {TpcnTpEvento::teEventoFiscoCPP1, "EventoFiscoCPP1"},
    {TpcnTpEvento::teEventoFiscoCPP2, "EventoFiscoCPP2"},
    {TpcnTpEvento::teRegistroPassagemNFe, "RegistroPassagemNFe"},
    {TpcnTpEvento::teConfInternalizacao, "ConfInternalizacao"},
    {TpcnTpEvento::teCTeAutorizado, "CTeAutorizado"},
    {TpcnTpEvento::teMDFeAutorizado, "MDFeAutorizado"},
    {TpcnTpEvento::tePrestDesacordo, "PrestDesacordo"},
    {TpcnTpEvento::teGTV, "GTV"},
    {TpcnTpEvento::teMDFeAutorizado2, "MDFeAutorizado2"},
    {TpcnTpEvento::teNaoEmbarque, "NaoEmbarque"},
    {TpcnTpEvento::teMDFeCancelado2, "MDFeCancelado2"},
    {TpcnTpEvento::teMDFeAutorizadoComCTe, "MDFeAutorizadoComCTe"},
    {TpcnTpEvento::teRegPasNfeProMDFe, "RegPasNfeProMDFe"},
    {TpcnTpEvento::teRegPasNfeProMDFeCte, "RegPasNfeProMDFeCte"},
    {TpcnTpEvento::teRegPasAutMDFeComCte, "RegPasAutMDFeComCte"},
    {TpcnTpEvento::teCancelamentoMDFeAutComCTe, "CancelamentoMDFeAutComCTe"},
    {TpcnTpEvento::teAverbacaoExportacao, "AverbacaoExportacao"},
    {TpcnTpEvento::teAutCteComplementar, "AutCteComplementar"},
    {TpcnTpEvento::teCancCteComplementar, "CancCteComplementar"},
    {TpcnTpEvento::teCTeSubstituicao, "CTeSubstituicao"},
    {TpcnTpEvento::teCTeAnulacao, "CTeAnulacao"},
    {TpcnTpEvento::teLiberacaoEPEC, "LiberacaoEPEC"},
    {TpcnTpEvento::teLiberacaoPrazoCanc, "LiberacaoPrazoCanc"},
    {TpcnTpEvento::teAutorizadoRedespacho, "AutorizadoRedespacho"},
    {TpcnTpEvento::teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
    {TpcnTpEvento::teAutorizadoSubcontratacao, "AutorizadoSubcontratacao"},
    {TpcnTpEvento::teautorizadoServMultimodal, "AutorizadoServMultimodal"},
    {TpcnTpEvento::teCancSubst, "CancelamentoPorSubstituicao"},
    {TpcnTpEvento::teAlteracaoPoltrona, "AlteracaoPoltrona"},
    {TpcnTpEvento::teExcessoBagagem, "ExcessoBagagem"},
    {TpcnTpEvento::teEncerramentoFisco, "EncerramentoFisco"},
    {TpcnTpEvento::teComprEntregaNFe, "teComprEntregaNFe"},
    {TpcnTpEvento::teCancComprEntregaNFe, "CancComprEntregaNFe"},
    {TpcnTpEvento::teAtorInteressadoNFe, "AtorInteressadoNFe"},
    {TpcnTpEvento::teComprEntregaCTe, "teComprEntregaCTe"},
    {TpcnTpEvento::teCancComprEntregaCTe, "CancComprEntregaCTe"},
};

// NF-e event codes: each shared code once ("110112" is teCancSubst).
inline constexpr CodeEntry<TpcnTpEvento> TpEventoNFeTable[] = {
    {TpcnTpEvento::teNaoMapeado, "-99999"},
    {TpcnTpEvento::teCCe, "110110"},
    {TpcnTpEvento::teCancelamento, "110111"},
    {TpcnTpEvento::teCancSubst, "110112"},
    {TpcnTpEvento::teEPECNFe, "110140"},
    {TpcnTpEvento::tePedProrrog1, "111500"},
    {TpcnTpEvento::tePedProrrog2, "111501"},
    {TpcnTpEvento::teCanPedProrrog1, "111502"},
    {TpcnTpEvento::teCanPedProrrog2, "111503"},
    {TpcnTpEvento::teManifDestConfirmacao, "210200"},
    {TpcnTpEvento::teManifDestCiencia, "210210"},
    {TpcnTpEvento::teManifDestDesconhecimento, "210220"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, "210240"},
    {TpcnTpEvento::teRegistroCTe, "610600"},
    {TpcnTpEvento::teMDFeAutorizadoComCTe, "610614"},
    {TpcnTpEvento::teAverbacaoExportacao, "790700"},
    {TpcnTpEvento::teVistoriaSuframa, "990900"},
    {TpcnTpEvento::teConfInternalizacao, "990910"},
    {TpcnTpEvento::teComprEntrega, "110180"},
    {TpcnTpEvento::teRegPasAutMDFeComCte, "610554"},
    {TpcnTpEvento::teRegPasNfeProMDFe, "610510"},
    {TpcnTpEvento::teCancelamentoMDFeAutComCTe, "610615"},
    {TpcnTpEvento::teMDFeAutorizado, "610610"},
    {TpcnTpEvento::teComprEntregaNFe, "110130"},
    {TpcnTpEvento::teCancComprEntregaNFe, "110131"},
    {TpcnTpEvento::teAtorInteressadoNFe, "110150"},
    {TpcnTpEvento::teComprEntregaCTe, "610130"},
    {TpcnTpEvento::teCancComprEntregaCTe, "610131"},
    {TpcnTpEvento::teCTeCancelado, "610601"},
};

inline constexpr CodeEntry<TpcnTipoAutor> TipoAutorTable[] = {
    {TpcnTipoAutor::taEmpresaEmitente, "1"},
    {TpcnTipoAutor::taEmpresaDestinataria, "2"},
    {TpcnTipoAutor::taEmpresa, "3"},
    {TpcnTipoAutor::taFisco, "5"},
    {TpcnTipoAutor::taRFB, "6"},
    {TpcnTipoAutor::taOutros, "9"},
};

inline constexpr CodeEntry<TAutorizacao> AutorizacaoTable[] = {
    {TAutorizacao::taNaoPermite, "0"},
    {TAutorizacao::taPermite, "1"},
};

inline constexpr CodeEntry<TpcnIndOperacao> IndOperacaoTable[] = {
    {TpcnIndOperacao::ioConsultaCSC, "1"},
    {TpcnIndOperacao::ioNovoCSC, "2"},
    {TpcnIndOperacao::ioRevogaCSC, "3"},
};

inline constexpr CodeEntry<TSituacaoDFe> SituacaoDFeTable[] = {
    {TSituacaoDFe::snAutorizado, "1"},
    {TSituacaoDFe::snDenegado, "2"},
    {TSituacaoDFe::snCancelado, "3"},
    {TSituacaoDFe::snEncerrado, "4"},
};

inline constexpr CodeEntry<TpcteModal> ModalTable[] = {
    {TpcteModal::mdRodoviario, "01"}, {TpcteModal::mdAereo, "02"},
    {TpcteModal::mdAquaviario, "03"}, {TpcteModal::mdFerroviario, "04"},
    {TpcteModal::mdDutoviario, "05"}, {TpcteModal::mdMultimodal, "06"},
};

// Identifiers of the TSchemaDFe members, indexed by ordinal.
inline constexpr std::string_view SchemaDFeNames[] = {
    "schresNFe",         "schresEvento", "schprocNFe",       "schprocEventoNFe", "schresCTe",
    "schprocCTe",        "schprocCTeOS", "schprocEventoCTe", "schresMDFe",       "schprocMDFe",
    "schprocEventoMDFe", "schresBPe",    "schprocBPe",       "schprocEventoBPe", "schprocGTVe",
};
static_assert(std::size(SchemaDFeNames) == static_cast<std::size_t>(TSchemaDFe::schprocGTVe) + 1);

// --- event types ---------------------------------------------------------------

// Six-digit code of the event (never fails for a declared member).
std::string TpEventoToCode(TpcnTpEvento value);
// Folder name of the event's files; empty text for the members without one.
std::string TpEventoToName(TpcnTpEvento value);
// Event-code reader of NF-e: unlisted codes give teNaoMapeado with ok false.
TpcnTpEvento CodeToTpEventoNFe(const std::string& code, bool& ok);

// --- event-code readers by document kind -----------------------------------------

// Reads an event code for one document kind.
using TStrToTpEvento = TpcnTpEvento (*)(const std::string& code, bool& ok);

struct TStrToTpEventoDFe {
  TStrToTpEvento StrToTpEventoMethod = nullptr;
  std::string NomeDFe;  // upper case
};

// The process-wide registry in registration order. It comes into being on
// first use with the NF-e reader already registered as "NFE".
const std::vector<TStrToTpEventoDFe>& TpEventoConverters();

// Adds converter under the upper-cased name unless that name is registered.
// Meant for start-up, before other threads exist.
void RegisterTpEventoConverter(TStrToTpEvento converter, const std::string& nomeDFe);

// Reads code with the converter of the document kind, which sets ok; without
// one the result is teNaoMapeado and ok is left as it was.
TpcnTpEvento CodeToTpEventoByDFe(const std::string& code, const std::string& nomeDFe, bool& ok);

// --- other message codes -----------------------------------------------------------

std::string TipoAutorToCode(TpcnTipoAutor value);
TpcnTipoAutor CodeToTipoAutor(const std::string& code, bool& ok);
std::string AutorizacaoToCode(TAutorizacao value);
TAutorizacao CodeToAutorizacao(const std::string& code, bool& ok);
std::string IndOperacaoToCode(TpcnIndOperacao value);
TpcnIndOperacao CodeToIndOperacao(const std::string& code, bool& ok);
TSituacaoDFe CodeToSituacaoDFe(const std::string& code, bool& ok);
TpcteModal CodeToModal(const std::string& code, bool& ok);

// Kind of a distributed document from its schema name ("resNFe_v1.01");
// raises EVEVuException for a name that is no member.
TSchemaDFe NameToSchemaDFe(const std::string& name);

}  // namespace nfe

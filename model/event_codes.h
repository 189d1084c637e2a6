#pragma once
// Event types shared by every document kind, their codes and names, the
// per-document-kind event-code readers, and the codes of other fiscal messages.
#include <cstdint>
#include <string>
#include <vector>

#include "model/conversions.h"

namespace nfe {

// Several members share a code across document kinds ("110112" is both
// teEncerramento and teCancSubst), so codes are read per document kind.
enum class TpcnTpEvento : uint8_t {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
  teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
  teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
  teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
  teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
  tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
  teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
  teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
  teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
  teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
  teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
  teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
  teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
  teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe
};

enum class TpcnTipoAutor : uint8_t { taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros };
enum class TAutorizacao : uint8_t { taNaoPermite, taPermite };
enum class TpcnIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
enum class TSituacaoDFe : uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum class TpcteModal : uint8_t { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
enum class TSchemaDFe : uint8_t {
  schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
  schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
  schprocEventoBPe, schprocGTVe
};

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

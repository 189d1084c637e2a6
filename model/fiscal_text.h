#pragma once
// Fiscal text and code routines shared by the XML generator and reader, the
// access-key routines and the group writers. None of them raises or keeps
// state: a bad code gives an empty text, 0, False or -1.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace nfe {

// --- state codes (statistics institute numbering) --------------------------
// Two letters of a state code; "DF" for 90 and 91; "" for an invalid code.
std::string SiglaUFDoCodigo(int codigo);
// Code of one of the 27 states (upper-case letters); 0 for "EX" and the rest.
int CodigoDaSiglaUF(std::string_view uf);
// One of the 27 state codes, 90 or 91.
bool CodigoUFValido(int codigo);
// One of the 27 states or "EX" (abroad), upper case only.
bool SiglaUFValida(std::string_view uf);

// --- text -------------------------------------------------------------------
// Free text prepared for an XML element: accents removed when asked, the
// text taken through the system code page, & < > " ' written as entities,
// double blanks collapsed when asked, line breaks replaced, trimmed.
std::string TratarTextoParaXML(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                               bool substituirQuebras, std::string_view quebraLinha);
// The reverse for element content: a CDATA section loses its marks, otherwise
// the five entities and hexadecimal references are decoded; trimmed.
std::string DecodificarTextoXML(std::string_view texto);
// YYYY-MM-DDTHH:NN:SS, without offset and milliseconds.
std::string TextoDataHoraXML(TDateTime dataHora);
// The rightmost `tamanho` characters of zeros followed by the number:
// (5, 3) gives "005", (12345, 3) gives "345".
std::string NumeroComZeros(int64_t numero, int tamanho);
// A copy of valorSe when the condition holds, else of valorSenao.
template <class T>
T EscolherVariant(bool condicao, const T& valorSe, const T& valorSenao) {
  return condicao ? valorSe : valorSenao;
}
// 1-based position of trecho in texto at or after inicio; 0 when absent.
int PosicaoAPartirDe(std::string_view trecho, std::string_view texto, int inicio);
// lista is "|item|item|...": True when texto begins with a non-empty item.
bool ComecaComItemDaLista(std::string_view texto, std::string_view lista);

// --- code checks --------------------------------------------------------------
// 1: in the country table; 0: outside it with a matching check digit; -1: bad.
int VerificarCodigoPais(int codigo);
bool ItemListaServicoValido(int item);
bool CodigoMunicipioValido(int codigo);
bool SUFRAMAValida(std::string_view inscricao);
// The model of a referenced paper invoice: 1, or also 2 from layout 4.00.
bool ModeloRefNFValido(int modelo, double versao);
// True exactly when the validator gives no message for the number.
bool CNPJValido(std::string_view cnpj);
bool CPFValido(std::string_view cpf);
bool GTINValido(std::string_view gtin);
bool PrefixoGTINValido(std::string_view gtin);
bool CNPJouCPFValido(std::string_view documento);
bool IEValidaNaUF(std::string_view ie, std::string_view uf);
// Checks that depend on the current year take today from the program clock.
bool RegistroExportacaoValido(std::string_view nRE);
bool AtoDrawbackValido(std::string_view nDraw);
bool NumeroRECOPIValido(std::string_view nRECOPI);
bool CodigoNVEValido(std::string_view nve);

}  // namespace nfe

#pragma once
// The 44-digit access key of an NF-e: built, checked and taken apart.
// Positions (1-based): cUF 1-2, AAMM 3-6, CNPJ/CPF 7-20, model 21-22,
// series 23-25, number 26-34, emission type 35, numeric code 36-43, check
// digit 44. None of these routines raises.
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace nfe {

// codigo -1 or 0 draws a fresh numeric code; -2 or below writes zeros.
// prefixo -1 gives an 8-digit code; otherwise a 1-digit prefix and 7 digits.
std::string MontarChaveAcesso(int uf, TDateTime dataEmissao, std::string_view cnpjCpf, int serie,
                              int numero, int tipoEmissao, int codigo, int modelo, int prefixo);
// A fresh numeric code of `digitos` digits for document `numero`, drawn from
// the operating system's random generator: the code protects the key from
// being guessed.
int SortearCodigoNumerico(int numero, int digitos);
// False when the code equals the document number or is a repeated digit or an
// ascending run (forbidden tables for 7 and 8 digits).
bool CodigoNumericoPermitido(int codigo, int numero, int digitos);
// Modulo-11 check digit, weights from the right starting at
// multiplicadorInicial and wrapping after multiplicadorFinal.
std::string DigitoVerificadorModulo11(std::string_view documento, int multiplicadorInicial,
                                      int multiplicadorFinal);
// Check digit of the first 43 digits; True only for exactly 43 digits.
bool CalcularDigitoChave(std::string_view chave, int& digito);
bool ChaveDeAcessoValida(std::string_view chave);
// Four digits whose last two form a month 01-12.
bool AnoMesValido(std::string_view aamm);

// Extractors; a field that cannot be read gives 0.
std::string ModeloDaChave(std::string_view chave);
int CodigoUFDaChave(std::string_view chave);
int SerieDaChave(std::string_view chave);
int CodigoNumericoDaChave(std::string_view chave);
int TipoEmissaoDaChave(std::string_view chave);
int DigitoDaChave(std::string_view chave);
std::string CNPJCPFDaChave(std::string_view chave);

}  // namespace nfe

#pragma once
// The authority's business rules that no schema expresses: times against
// its clock, the check digits of every CNPJ and CPF, what an NFC-e may not
// carry, the totals and the payments against the items, and identifiers
// against the fields they are made of. Each check
// answers the status code of the first rule broken, 0 when none; a rule
// switched off (TAuthorityOptions::lenientRules) is passed over.
#include <libxml/tree.h>

#include <cstdint>
#include <string>

#include "platform/date_time.h"
#include "tools/authority/authority_server.h"

namespace nfe::authority {

bool CnpjValido(const std::string& cnpj);
// A CPF of one repeated digit (111.111.111-11) has right check digits and is
// still refused.
bool CpfValido(const std::string& cpf);

// UTC seconds of a date-time with its offset ("2026-03-07T16:13:00-03:00",
// "...Z"); false when the text is no such date-time.
bool InstanteUtc(const std::string& texto, int64_t& segundos);

class TRegrasDaAutoridade {
 public:
  // `agora`: the authority's clock, in its local time.
  TRegrasDaAutoridade(const TAuthorityOptions& options, TDateTime agora);

  // One invoice (its infNFe): its times and its kind of emission, every
  // CNPJ and CPF, what an NFC-e may not carry, each item's value, the
  // totals and the payments.
  int NFe(xmlNode* infNFe) const;
  // One event (its infEvento), before the invoice is looked up: its Id, its
  // author's document, its time against the clock.
  int Evento(xmlNode* infEvento) const;
  // The event against the invoice it names, emitted at `dhEmi`.
  int EventoDaNota(xmlNode* infEvento, const std::string& dhEmi) const;
  // One voiding request (its infInut): its Id, the CNPJ, the year, the range.
  int Inutilizacao(xmlNode* infInut) const;
  // A document named by a query: `codigoCnpj` or `codigoCpf` when its check
  // digits are wrong.
  int Documento(const std::string& cnpj, const std::string& cpf, int codigoCnpj,
                int codigoCpf) const;

 private:
  bool Quebra(int cStat) const { return o_.lenientRules.count(cStat) == 0; }
  int Tempos(xmlNode* ide) const;
  int Documentos(xmlNode* infNFe) const;
  int NFCe(xmlNode* infNFe) const;
  int Itens(xmlNode* infNFe) const;
  int Totais(xmlNode* infNFe) const;
  int Pagamentos(xmlNode* infNFe) const;

  const TAuthorityOptions& o_;
  int64_t agora_;  // UTC seconds
  int ano_;        // the year, by the authority's local clock
};

}  // namespace nfe::authority

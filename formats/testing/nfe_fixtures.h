#pragma once
// Realistic NFC-e documents (model 65, layout 4.00, homologation, São Paulo)
// for the writer and reader tests. Each routine fills a fresh TNFe: issuer,
// identification, items with their taxes, totals, transport, payment,
// additional data and technical responsible; the amounts add up.
#include <string>
#include <vector>

#include "model/nfe.h"

namespace nfe::testing {

// Issue date of every fixture: 2026-03-07 16:13:00 (local time of SP).
TDateTime DataEmissaoDeTeste();

// A sale of `quantidadeItens` items to an unidentified consumer: no dest.
void PreencherNFCeConsumidorNaoIdentificado(TNFe& NFe, int quantidadeItens = 1);
// A sale of 1 item to a consumer identified by CPF only (no address).
void PreencherNFCeConsumidorComCPF(TNFe& NFe);
// A sale of 1 item to a foreign buyer (idEstrangeiro, address abroad).
void PreencherNFCeConsumidorEstrangeiro(TNFe& NFe);

// After a first run of the writer (infNFe.ID set): the signature values a
// signing step would read back and the NFC-e QR-code text and key-query
// address, so that the next run writes Signature and infNFeSupl.
void PreencherAssinaturaEQrCode(TNFe& NFe);

}  // namespace nfe::testing

namespace nfe::testing {

// The first element `tag` of the text, from "<tag" to its "</tag>" (or to
// "/>" when it is empty); "" when absent.
std::string TrechoXml(const std::string& xml, const std::string& tag);
// How many of the alert lines contain `trecho`.
int AlertasCom(const std::vector<std::string>& alertas, const std::string& trecho);

}  // namespace nfe::testing

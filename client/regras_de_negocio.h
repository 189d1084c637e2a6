#pragma once
// Local checks of the authority's rejection rules, run on an invoice before
// it is sent so that the obvious rejections show up without an exchange.
// They are rules of thumb: some are narrower or wider than the authority's
// own, and they never replace its answer.
#include <string>
#include <vector>

#include "client/configuracoes.h"
#include "model/nfe.h"
#include "platform/date_time.h"

namespace nfe {

class TVEVuNFe;

// True when the access key in infNFe.ID carries the document's own state,
// year and month, issuer, model, series, number, emission type and numeric
// code (the check digit is left to ChaveDeAcessoValida).
bool ChaveConfereComCampos(const TNFe& NFe);

// Runs every rule on the document; each rule that applies adds one line
// ("code-text", item rules with "[nItem: N]") in the order the rules run.
// `DataHoraRecebimento` is the moment the authority would receive it. A sum
// of amounts that no amount holds (items, instalments, payments) ends the
// checks with a last line "Valor fora do intervalo aceito na soma de <tag>
// ...", so the document is refused.
std::vector<std::string> AplicarRegrasDeNegocio(const TNFe& NFe, const TConfiguracoesNFe& Conf,
                                                TDateTime DataHoraRecebimento);

}  // namespace nfe

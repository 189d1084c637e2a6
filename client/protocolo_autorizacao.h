#pragma once
// What of the authority's reply proves an NF-e's authorisation: the
// protocol elements a reply holds, the text of one as it goes into the
// processed document, and whether an authorisation came with the protocol
// it was given under. The synchronous send, the receipt query and the key
// query all go by these, so that none of them records an authorisation the
// others would not.
#include <string>
#include <string_view>
#include <vector>

#include "model/leitor_xml.h"
#include "platform/date_time.h"

namespace nfe {

// The protocol elements named `nome` among the children of `pai`, in order:
// those of the NF-e namespace, and those of another namespace whose infProt
// is the NF-e's (an authority has answered for hours with protNFe in the
// signature's namespace and infProt declaring the NF-e's). An element of
// that name whose infProt is not the NF-e's is no protocol.
std::vector<const xmlNode*> ProtocolosDoRetorno(const xmlNode* pai,
                                                std::string_view nome = "protNFe");

// The protocol element as it is handed on to the processed document, to
// stand inside an element of the NF-e namespace: the element as read; one of
// another namespace is written in the NF-e's, with its version and its
// infProt, since the document's schema knows the protocol only there.
std::string TextoDoProtocolo(const xmlNode* prot);

// An authorisation's status: 100, or 150 (granted out of time).
bool StatusDeAutorizacao(int cStat);

// Why a protocol taken for an authorisation proves none: the fields it
// lacks of those an authorisation is given under (status 100 or 150, key,
// number, time of receipt, digest). "" when it has them all.
std::string FaltaNoProtocolo(int cStat, const std::string& chave, const std::string& nProt,
                             TDateTime dhRecbto, const std::string& digVal);

// A reply that says the key is authorised but holds no protocol of it.
std::string AutorizacaoSemProtocolo(int cStat, const std::string& chave);
// A reply with more than one protocol for one key: none of them is taken.
std::string ProtocoloEmDobro(const std::string& chave);

}  // namespace nfe

#pragma once
// A sale as the point of sale writes it into a fresh shared database, and the
// sender of the main window talking to the authority stand-in with every
// service the send tick uses in its services file.
#include <cstdint>
#include <string>
#include <vector>

#include "client/testing/autoridade_de_teste.h"
#include "monitor/envio_nfce.h"
#include "monitor/registro_log.h"
#include "monitor/testing/programa_teste.h"

namespace nfe::teste {

// A sale as the point of sale writes it.
struct TPagamentoVenda {
  int tipo = 1;          // TIPO_PAGAMENTO
  double valor = 0;
  std::string bandeira;  // CARTAO_BANDEIRA
  double troco = 0;
};

struct TVenda {
  int64_t id = 1;
  int crt = 1;  // 1 Simples Nacional, 3 normal regime
  int itens = 2;
  int tipoAmbiente = 1;
  int tipoNF = 1;
  std::string versao = "4.00";
  int indicadorPresenca = 1;
  int modFrete = 9;
  bool consumidor = false;  // identified by CPF
  std::string cstIcms = "00";
  std::string cstPis = "01";
  double desconto = 0.50;  // on the first item
  std::vector<TPagamentoVenda> pagamentos{};  // empty: cash with change
};

// Inserts the rows; the amounts are made consistent (totals, change).
void InserirVenda(TBancoTeste& banco, const TVenda& v);

class EnvioNFCeBase : public testing::AutoridadeTest {
 protected:
  void SetUp() override;

  int64_t Coluna(int64_t id, const std::string& coluna);
  std::string Texto(int64_t id, const std::string& coluna);
  // "DESCRICAO|STATUS" of each history row of the invoice, oldest first.
  std::vector<std::string> Historico(int64_t id);
  bool NoLog(const std::string& trecho) const;

  TProgramaTeste programa;
  TRegistroLog historico;
  TEnvioNFCe envio{programa.dm, componente, historico};
};

}  // namespace nfe::teste

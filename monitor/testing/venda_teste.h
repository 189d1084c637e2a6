#pragma once
// A sale as the point of sale writes it into the shared database: the invoice
// row with its issuer (the test certificate's CNPJ), items with taxes,
// payments and totals, consistent enough for the authority to accept it.
#include <cstdint>
#include <string>
#include <vector>

#include "database/testing/test_database.h"

namespace nfe::teste {

struct TPagamentoVenda {
  int tipo = 1;  // TIPO_PAGAMENTO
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
  double desconto = 0.50;                     // on the first item
  std::vector<TPagamentoVenda> pagamentos{};  // empty: cash with change
};

// Inserts the rows; the amounts are made consistent (totals, change).
void InserirVenda(TBancoTeste& banco, const TVenda& v);

}  // namespace nfe::teste

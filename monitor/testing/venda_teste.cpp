/*
 * Writes one test sale into the database as plain SQL inserts built from strings. For each item it
 * writes an NFCE_ITEM row and its NFCE_ITEM_IMPOSTO row, then the NFCE header, the issuer, the
 * recipient when asked, the totals and the payments. The tax amounts and totals are summed while
 * the items are written, so the NFCE_TOTAL row matches the item rows it follows. Every row id is
 * derived from v.id, so two sales with different ids do not collide.
 */
#include "monitor/testing/venda_teste.h"

#include <cmath>

#include "platform/date_time.h"
#include "platform/numbers.h"
#include "security/testing/test_certificates.h"

namespace nfe::teste {

void InserirVenda(TBancoTeste& banco, const TVenda& v) {
  const std::string id = std::to_string(v.id);
  double vProd = 0, vBC = 0, vICMS = 0, vPIS = 0, vCOFINS = 0;
  for (int i = 1; i <= v.itens; ++i) {
    // The item id is v.id * 1000 + i, so item 2 of sale 7 is 7002; its tax row reuses the same id.
    const std::string idItem = std::to_string(v.id * 1000 + i);
    // Price and quantity follow from the position: item 1 is 2.50 × 2 = 5.00 and item 2 is 5.00 ×
    // 1.5 = 7.50, so the default two items give vProd 12.50.
    const double preco = 2.5 * i;
    const double qtd = i % 2 ? 2 : 1.5;
    const double total = preco * qtd;
    // Only the first item carries the discount, so with the defaults its base is 5.00 − 0.50 =
    // 4.50.
    const double desconto = i == 1 ? v.desconto : 0;
    vProd += total;
    banco.Executar(
        "insert into NFCE_ITEM (ID, ID_NFCE, ITEM_SEQUENCIAL, CODIGO_PRODUTO, EAN, "
        "DESCRICAO_PRODUTO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_PRODUTO, "
        "EAN_TRIBUTAVEL, UNIDADE_TRIBUTAVEL, QUANTIDADE_TRIBUTAVEL, VALOR_UNITARIO_TRIBUTAVEL, "
        "DESCONTO, TIPO_ITEM) values (" +
        idItem + ", " + id + ", " + std::to_string(i) + ", 'P" + std::to_string(i) +
        "', 'SEM GTIN', 'Pão de açúcar nº " + std::to_string(i) + "', '19052090', 5102, 'UN', " +
        RealParaTexto(qtd) + ", " + RealParaTexto(preco) + ", " + RealParaTexto(total) +
        ", 'SEM GTIN', 'UN', " + RealParaTexto(qtd) + ", " + RealParaTexto(preco) + ", " +
        RealParaTexto(desconto) + ", 0)");
    const double base = total - desconto;
    std::string icms;  // ICMS_CSOSN, ICMS_CST, ICMS_VBC, ICMS_PICMS, ICMS_VICMS
    // Under CRT 1 the item gets CSOSN 102 with no ICMS values, and vBC and vICMS stay 0. Otherwise
    // only CST "00" is taxed, at 18%; any other CST is written with zero amounts.
    if (v.crt == 1) {
      icms = "'102', null, 0, 0, 0";
    } else if (v.cstIcms == "00") {
      // Rounded to cents: a base of 7.50 gives round(135) / 100 = 1.35.
      const double valor = std::round(base * 18) / 100;
      vBC += base;
      vICMS += valor;
      icms = "null, '00', " + RealParaTexto(base) + ", 18, " + RealParaTexto(valor);
    } else {
      icms = "null, '" + v.cstIcms + "', 0, 0, 0";
    }
    // PIS at 1.65% and COFINS at 7.6% apply only to CST "01". For a base of 4.50 that gives
    // round(7.425) / 100 = 0.07 and round(34.2) / 100 = 0.34.
    const bool tributado = v.cstPis == "01";
    const double pis = tributado ? std::round(base * 1.65) / 100 : 0;
    const double cofins = tributado ? std::round(base * 7.6) / 100 : 0;
    vPIS += pis;
    vCOFINS += cofins;
    const std::string bc = tributado ? RealParaTexto(base) : "0";
    // VALOR_TOTAL_TRIBUTOS is a fixed 1.25 per item, which is why the totals row writes 1.25 *
    // itens.
    banco.Executar(
        "insert into NFCE_ITEM_IMPOSTO (ID, ID_ITEM, ICMS_ORIGEM, ICMS_MODBC, ICMS_MODBCST, "
        "VALOR_TOTAL_TRIBUTOS, PIS_CST, PIS_VBC, PIS_PPIS, PIS_VPIS, COFINS_CST, COFINS_VBC, "
        "COFINS_PCOFINS, COFINS_VCOFINS, ICMS_CSOSN, ICMS_CST, ICMS_VBC, ICMS_PICMS, ICMS_VICMS) "
        "values (" +
        idItem + ", " + idItem + ", 0, 3, 0, 1.25, '" + v.cstPis + "', " + bc + ", " +
        (tributado ? "1.65" : "0") + ", " + RealParaTexto(pis) + ", '" + v.cstPis + "', " + bc +
        ", " + (tributado ? "7.6" : "0") + ", " + RealParaTexto(cofins) + ", " + icms + ")");
  }
  const double vDesc = v.desconto;
  // The invoice total is rounded to cents: 12.50 − 0.50 = 12.00 with the defaults.
  const double vNF = std::round((vProd - vDesc) * 100) / 100;
  banco.Executar(
      "insert into NFCE (ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, "
      "COD_MODELO_DF, SERIE_DF, NUMERO_NF, LOTE_NF, DATA_EMISSAO, TIPO_NF, TIPO_EMISSAO, "
      "TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, FINALIDADE_NFE, TIPO_IMPRESSAO, CONSUMIDOR_FINAL, "
      "INDICADOR_PRESENCA, TRANSPORTE_MODFRETE, STATUS_ENVIO, STATUS_NFCE, ULTIMO_STATUS_SEFAZ) "
      "values (" +
      id + ", 65, " + v.versao + ", " + id + ", 'VENDA AO CONSUMIDOR', 0, 65, 1, " + id + ", 0, '" +
      FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + "', " + std::to_string(v.tipoNF) + ", 1, " +
      std::to_string(v.tipoAmbiente) + ", 35, 3550308, 1, 4, 1, " +
      std::to_string(v.indicadorPresenca) + ", " + std::to_string(v.modFrete) + ", 0, 0, 0)");
  banco.Executar(
      "insert into NFCE_EMITENTE (ID, ID_NFCE, CNPJ, CPF_CNPJ, IE, RAZAO_SOCIAL, NOME_FANTASIA, "
      "CRT, END_LOGRADOURO, END_NUMERO, END_BAIRRO, END_CODIGO_MUNICIPIO, END_NOME_MUNICIPIO, "
      "END_UF, END_CEP, END_TELEFONE) values (" +
      id + ", " + id + ", '" + nfe::testing::CertificadosDeTeste().cnpj +
      "', 1, '111222333444', 'Padaria São João Ltda', "
      "'Pão & Cia', " +
      std::to_string(v.crt) +
      ", 'Rua da Consolação', '1000', 'Consolação', "
      "3550308, 'São Paulo', 'SP', '01302000', '1133334444')");
  // The recipient row exists only when consumidor is set; without it the sale has no identified
  // buyer.
  if (v.consumidor)
    banco.Executar(
        "insert into NFCE_DESTINATARIO (ID, ID_NFCE, CPF, CPF_CNPJ, RAZAO_SOCIAL, INDICADOR_IE, "
        "END_CODIGO_MUNICIPIO) values (" +
        id + ", " + id + ", '12345678909', 0, 'José Conceição', 9, 3550308)");
  banco.Executar(
      "insert into NFCE_TOTAL (ID, ID_NFCE, ICMSTOT_VBC, ICMSTOT_VICMS, ICMSTOT_VPROD, "
      "ICMSTOT_VDESC, ICMSTOT_VPIS, ICMSTOT_VCOFINS, ICMSTOT_VNF, ICMSST_VTOTTRIB) values (" +
      id + ", " + id + ", " + RealParaTexto(vBC) + ", " + RealParaTexto(vICMS) + ", " +
      RealParaTexto(vProd) + ", " + RealParaTexto(vDesc) + ", " + RealParaTexto(vPIS) + ", " +
      RealParaTexto(vCOFINS) + ", " + RealParaTexto(vNF) + ", " + RealParaTexto(1.25 * v.itens) +
      ")");
  // With no payments given, one payment of type 1 is made up. It pays vNF rounded up to a whole
  // amount, and the difference is the change: 12.00 pays 12 with 0 change, and 12.30 pays 13 with
  // 0.70 change.
  std::vector<TPagamentoVenda> pagamentos = v.pagamentos;
  if (pagamentos.empty()) {
    const double pago = std::ceil(vNF);
    pagamentos.push_back({1, pago, "", std::round((pago - vNF) * 100) / 100});
  }
  // Payment ids are v.id * 100 + n, with n starting at 1, so the payments of sale 7 are 701, 702
  // and so on.
  int n = 0;
  for (const TPagamentoVenda& p : pagamentos)
    banco.Executar(
        "insert into NFCE_PAGAMENTO (ID, ID_NFCE, FORMA_PAGAMENTO, TIPO_PAGAMENTO, "
        "VALOR_PAGAMENTO, TIPO_INTEGRACAO, CARTAO_BANDEIRA, TROCO) values (" +
        std::to_string(v.id * 100 + ++n) + ", " + id + ", 0, " + std::to_string(p.tipo) + ", " +
        RealParaTexto(p.valor) + ", 2, " + (p.bandeira.empty() ? "null" : "'" + p.bandeira + "'") +
        ", " + RealParaTexto(p.troco) + ")");
}

}  // namespace nfe::teste

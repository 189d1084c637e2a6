/*
 * Tests how TNFeW writes the parties: the issuer, the issuing office, the recipient, the pick-up
 * and delivery places and the authorised parties. It also covers the municipality normalisation
 * that reads a city table from the source tree's test data. The fixture regenerates its own NFC-e
 * and cuts out one group with TrechoXml. Table-driven tests build a fresh TNFe for each case from
 * the shared fillers, so no case inherits another's changes. Alerts are matched by substring
 * through AlertasCom.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// The city table folder used when normalisation is on; an extra segment under it makes the look-up
// fail.
const std::string kPastaMunicipios = std::string(NFE_SOURCE_DIR) + "/model/testdata/municipios";
constexpr const char* kNomeHomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class EscreverPartesTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override { PreencherNFCeConsumidorNaoIdentificado(nfe); }
  std::string Grupo(const std::string& tag) {
    w.GerarXml();
    return TrechoXml(w.Gerador.ArquivoFormatoXML, tag);
  }
  int Alertas(const std::string& trecho) const {
    return AlertasCom(w.Gerador.ListaDeAlertas, trecho);
  }

  // Declared before w, which is bound to it on construction.
  TNFe nfe;
  TNFeW w{nfe};
};

TEST_F(EscreverPartesTest, WritesTheIssuerWithItsAddressInBrazil) {
  nfe.Emit.EnderEmit.cPais = 0;  // the issuer is always in Brazil
  nfe.Emit.CNAE = "4712100";     // left out without IM
  // A stored country of 0 still comes out as 1058, and CNAE is dropped because IM is empty.
  EXPECT_EQ(Grupo("emit"),
            "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADINHO BOA VISTA LTDA</xNome>"
            "<xFant>MERCADINHO BOA VISTA</xFant><enderEmit><xLgr>AVENIDA PAULISTA</xLgr>"
            "<nro>1578</nro><xCpl>LOJA 2</xCpl><xBairro>BELA VISTA</xBairro><cMun>3550308</cMun>"
            "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01310200</CEP><cPais>1058</cPais>"
            "<xPais>BRASIL</xPais><fone>1132514000</fone></enderEmit><IE>110042490114</IE>"
            "<CRT>1</CRT></emit>");
  EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty()) << w.Gerador.ListaDeAlertas[0];
}

TEST_F(EscreverPartesTest, IssuerRegistrationFields) {
  struct Caso {
    const char* IE;
    const char* IM;
    bool validar;
    const char* esperado;
    const char* alerta;
  };
  // Validation is off in the first three cases, so only the IE format and the IM/CNAE pairing are
  // checked there. The last three cases turn validation on.
  const Caso casos[] = {
      {"ISENTO", "", false, "<IE>ISENTO</IE><CRT>", nullptr},
      {"isento", "", false, "<IE/><CRT>", nullptr},  // not the exemption word: no digits
      {"110.042.490.114", "12345", false, "<IE>110042490114</IE><IM>12345</IM><CNAE>4712100</CNAE>",
       nullptr},
      {"", "", true, "<IE/>", "ID:C17/IE(Inscrição Estadual) - Nenhum valor informado."},
      {"110042490115", "", true, "<IE>110042490115</IE>",
       "ID:C17/IE(Inscrição Estadual) - Conteúdo inválido."},
      {"110042490114", "", true, "<IE>110042490114</IE>", nullptr},
  };
  for (const Caso& c : casos) {
    nfe.Emit.IE = c.IE;
    nfe.Emit.IM = c.IM;
    nfe.Emit.CNAE = "4712100";
    w.Opcoes.ValidarInscricoes = c.validar;
    const std::string emit = Grupo("emit");
    EXPECT_NE(emit.find(c.esperado), std::string::npos) << c.IE << ": " << emit;
    // Any C17 alert counts here, so the cases without an expected message prove there is no C17
    // alert at all.
    EXPECT_EQ(Alertas("ID:C17"), c.alerta ? 1 : 0) << c.IE;
    if (c.alerta) {
      EXPECT_EQ(Alertas(c.alerta), 1) << c.IE;
    }
  }
}

TEST_F(EscreverPartesTest, WritesTheIssuingOfficeOnlyWithItsCnpj) {
  // Spaces only count as no CNPJ, so no group is written and TrechoXml returns an empty string.
  nfe.Avulsa.CNPJ = "   ";
  EXPECT_EQ(Grupo("avulsa"), "");
  nfe.Avulsa.CNPJ = "46377222000129";
  nfe.Avulsa.xOrgao = "SECRETARIA DA FAZENDA";
  nfe.Avulsa.matr = "123456";
  nfe.Avulsa.xAgente = "FISCAL";
  nfe.Avulsa.UF = "SP";
  nfe.Avulsa.vDAR = Currency(15.5);
  nfe.Avulsa.repEmi = "POSTO FISCAL";
  // Unset optional fields such as fone, nDAR, dEmi and dPag are left out, and vDAR gets two
  // decimals.
  EXPECT_EQ(Grupo("avulsa"),
            "<avulsa><CNPJ>46377222000129</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao>"
            "<matr>123456</matr><xAgente>FISCAL</xAgente><UF>SP</UF><vDAR>15.50</vDAR>"
            "<repEmi>POSTO FISCAL</repEmi></avulsa>");
}

TEST_F(EscreverPartesTest, RecipientOfAnNFCe) {
  struct Caso {
    const char* nome;
    void (*preparar)(TNFe&);
    const char* esperado;
  };
  // Outside production the recipient's name is always replaced by the homologation text.
  const Caso casos[] = {
      {"CPF without address", PreencherNFCeConsumidorComCPF,
       "<dest><CPF>11144477735</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
       "FISCAL</xNome><indIEDest>9</indIEDest></dest>"},
      {"production keeps the name",
       [](TNFe& n) {
         PreencherNFCeConsumidorComCPF(n);
         n.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
         n.Dest.Email = "jose@example.com.br";
       },
       "<dest><CPF>11144477735</CPF><xNome>JOSE DA SILVA</xNome><indIEDest>9</indIEDest>"
       "<email>jose@example.com.br</email></dest>"},
      {"foreign buyer", PreencherNFCeConsumidorEstrangeiro,
       "<dest><idEstrangeiro>P4366918</idEstrangeiro><xNome>NF-E EMITIDA EM AMBIENTE DE "
       "HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>MAIN STREET</xLgr><nro>221</nro>"
       "<xBairro>DOWNTOWN</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
       "<cPais>2496</cPais><xPais>ESTADOS UNIDOS</xPais></enderDest><indIEDest>9</indIEDest>"
       "</dest>"},
      {"abroad without foreign id",
       [](TNFe& n) {
         // Country 1600 is not Brazil, so the foreign ID is required and is written empty; the
         // optional xPais is left out.
         PreencherNFCeConsumidorEstrangeiro(n);
         n.Dest.idEstrangeiro.clear();
         n.Dest.EnderDest.cPais = 1600;
         n.Dest.EnderDest.xPais.clear();
         n.Dest.EnderDest.UF = "EX";
       },
       "<dest><idEstrangeiro/><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
       "FISCAL</xNome><enderDest><xLgr>MAIN STREET</xLgr><nro>221</nro><xBairro>DOWNTOWN</xBairro>"
       "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1600</cPais></enderDest>"
       "<indIEDest>9</indIEDest></dest>"},
      {"country 0 counts as abroad in the address",
       [](TNFe& n) {
         // Country 0 calls for no foreign ID, so the CNPJ is written. The address still gets the
         // EXTERIOR/EX values, and cPais, being 0, is left out.
         PreencherNFCeConsumidorComCPF(n);
         n.Dest.CNPJCPF = "46377222000129";
         n.Dest.EnderDest.xLgr = "RUA AUGUSTA";
         n.Dest.EnderDest.nro = "10";
         n.Dest.EnderDest.xBairro = "CONSOLACAO";
         n.Dest.EnderDest.cMun = 3550308;
         n.Dest.EnderDest.xMun = "SAO PAULO";
         n.Dest.EnderDest.UF = "SP";
         n.Dest.EnderDest.cPais = 0;
         n.Dest.EnderDest.xPais.clear();
       },
       "<dest><CNPJ>46377222000129</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM "
       "VALOR FISCAL</xNome><enderDest><xLgr>RUA AUGUSTA</xLgr><nro>10</nro>"
       "<xBairro>CONSOLACAO</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
       "</enderDest><indIEDest>9</indIEDest></dest>"},
  };
  for (const Caso& c : casos) {
    TNFe outra;
    c.preparar(outra);
    TNFeW escritor(outra);
    escritor.GerarXml();
    EXPECT_EQ(TrechoXml(escritor.Gerador.ArquivoFormatoXML, "dest"), c.esperado) << c.nome;
  }
}

TEST_F(EscreverPartesTest, RecipientOfAnNFeIsAlwaysComplete) {
  // On model 55 an empty CNPJ/CPF becomes fourteen zeros, and the address is written with its
  // empty street, which raises one required-field alert.
  nfe.Ide.modelo = 55;
  nfe.Dest.CNPJCPF = "";
  nfe.Dest.xNome = "IGNORADO EM HOMOLOGACAO";
  const std::string dest = Grupo("dest");
  EXPECT_EQ(dest.rfind(std::string("<dest><CNPJ>00000000000000</CNPJ><xNome>") + kNomeHomologacao +
                           "</xNome><enderDest><xLgr/>",
                       0),
            0u)
      << dest;
  EXPECT_EQ(Alertas("TAG:<dest><enderDest> ID:E06/xLgr(Logradouro) - Nenhum valor informado."), 1);
}

TEST_F(EscreverPartesTest, RecipientStateRegistrationByIndicatorAndVersion) {
  struct Caso {
    double versao;
    TpcnindIEDest indicador;
    const char* IE;
    const char* esperado;  // the text between xNome and the closing of dest
  };
  // The 3.00 and 2.00 cases show the indicator ignored before 3.10: it is not written, the model
  // is set to contribuinte, and at 2.00 an empty IE is still written as an empty tag.
  const Caso casos[] = {
      {4.00, TpcnindIEDest::inIsento, "110042490114", "<indIEDest>2</indIEDest>"},
      {4.00, TpcnindIEDest::inNaoContribuinte, "", "<indIEDest>9</indIEDest>"},
      {4.00, TpcnindIEDest::inContribuinte, "ISENTO", "<indIEDest>1</indIEDest><IE>ISENTO</IE>"},
      {4.00, TpcnindIEDest::inContribuinte, "110.042.490.114",
       "<indIEDest>1</indIEDest><IE>110042490114</IE>"},
      {4.00, TpcnindIEDest::inContribuinte, "   ", "<indIEDest>1</indIEDest>"},  // blank on NFC-e
      {3.00, TpcnindIEDest::inIsento, "110042490114", "<IE>110042490114</IE>"},
      {2.00, TpcnindIEDest::inNaoContribuinte, "", "<IE/>"},
  };
  for (const Caso& c : casos) {
    TNFe outra;
    PreencherNFCeConsumidorComCPF(outra);
    outra.infNFe.SetVersao(c.versao);
    outra.Dest.indIEDest = c.indicador;
    outra.Dest.IE = c.IE;
    TNFeW escritor(outra);
    escritor.GerarXml();
    const std::string dest = TrechoXml(escritor.Gerador.ArquivoFormatoXML, "dest");
    EXPECT_TRUE(dest.ends_with(std::string("</xNome>") + c.esperado + "</dest>"))
        << c.versao << " " << c.IE << ": " << dest;
    if (c.versao < 3.10) {
      EXPECT_EQ(outra.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    }
  }
}

TEST_F(EscreverPartesTest, PickupFollowsTheIssuersCountryAndDeliveryIsWrittenAsStored) {
  // A blank street and an empty street both suppress the group.
  nfe.Retirada.xLgr = "   ";
  nfe.Entrega.xLgr = "";
  w.GerarXml();
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("<retirada>"), std::string::npos);
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("<entrega>"), std::string::npos);

  for (TRetirada* local : {&nfe.Retirada}) {
    local->CNPJCPF = "1114447773";  // not zero-padded here
    local->xLgr = "RUA DAS FLORES";
    local->nro = "S/N";
    local->xBairro = "CENTRO";
    local->cMun = 3509502;
    local->xMun = "CAMPINAS";
    local->UF = "SP";
    local->cPais = 1600;  // ignored: the issuer's country decides
    local->IE = "ISENTO";
  }
  nfe.Entrega.CNPJCPF = "11144477735";
  nfe.Entrega.xNome = "JOSE DA SILVA";
  nfe.Entrega.xLgr = "AV BRASIL";
  nfe.Entrega.nro = "500";
  nfe.Entrega.xBairro = "JARDIM";
  nfe.Entrega.cMun = 3304557;
  nfe.Entrega.xMun = "RIO DE JANEIRO";
  nfe.Entrega.UF = "RJ";
  nfe.Entrega.cPais = 1058;
  nfe.Entrega.IE = "110.042.490.114";
  // With the issuer in Brazil, the pick-up place keeps its stored municipality and state, and its
  // own cPais 1600 is still written.
  nfe.Emit.EnderEmit.cPais = 1058;
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(TrechoXml(xml, "retirada"),
            "<retirada><CPF>1114447773</CPF><xLgr>RUA DAS FLORES</xLgr><nro>S/N</nro>"
            "<xBairro>CENTRO</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF>"
            "<cPais>1600</cPais><IE>ISENTO</IE></retirada>");
  // The ten-digit CPF raises two alerts: one for CPF and one for the combined CNPJ-CPF field.
  EXPECT_EQ(Alertas("ID:F02a/CPF(CPF) - Conteúdo inválido."), 1);
  EXPECT_EQ(Alertas("ID:F02-F02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."), 1);
  // Delivery keeps its stored values, and its IE is reduced to digits.
  EXPECT_EQ(TrechoXml(xml, "entrega"),
            "<entrega><CPF>11144477735</CPF><xNome>JOSE DA SILVA</xNome><xLgr>AV BRASIL</xLgr>"
            "<nro>500</nro><xBairro>JARDIM</xBairro><cMun>3304557</cMun>"
            "<xMun>RIO DE JANEIRO</xMun><UF>RJ</UF><cPais>1058</cPais><IE>110042490114</IE>"
            "</entrega>");

  // With the issuer abroad the pick-up place is abroad too.
  nfe.Emit.EnderEmit.cPais = 1600;
  // Grupo regenerates the XML with the changed issuer country.
  EXPECT_NE(Grupo("retirada").find("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"),
            std::string::npos);
}

TEST_F(EscreverPartesTest, NormalisingLooksMunicipalitiesUpInTheCityTable) {
  w.Opcoes.NormatizarMunicipios = true;
  w.Opcoes.PathArquivoMunicipios = kPastaMunicipios;
  TNFe estrangeira;
  PreencherNFCeConsumidorEstrangeiro(estrangeira);  // abroad: no look-up at all
  estrangeira.Emit.EnderEmit.xMun.clear();          // name and state come from the code
  estrangeira.Emit.EnderEmit.UF = "RJ";
  TNFeW escritorEstrangeira(estrangeira);
  escritorEstrangeira.Opcoes = w.Opcoes;
  escritorEstrangeira.GerarXml();
  const std::string& xml = escritorEstrangeira.Gerador.ArquivoFormatoXML;
  // The cleared issuer name is looked up by code 3550308, and the table also replaces RJ with SP.
  EXPECT_NE(
      TrechoXml(xml, "enderEmit").find("<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"),
      std::string::npos)
      << TrechoXml(xml, "enderEmit");
  // The abroad recipient keeps the fixed values, and no look-up is made for it.
  EXPECT_NE(
      TrechoXml(xml, "enderDest").find("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"),
      std::string::npos);

  struct Caso {
    const char* xMun;
    const char* UF;
    const char* esperado;
    bool alerta;
  };
  // mossoro is found in RN and keeps its spelling. Atlantida is not in the SP table, so cMun stays
  // 0 and the invalid-code alert follows.
  const Caso casos[] = {
      {"mossoro", "RN", "<cMun>2408003</cMun><xMun>mossoro</xMun><UF>RN</UF>", false},
      {"Atlantida", "SP", "<cMun>0</cMun><xMun>Atlantida</xMun><UF>SP</UF>", true},
  };
  for (const Caso& c : casos) {
    TNFe outra;
    PreencherNFCeConsumidorComCPF(outra);
    TenderDest& ender = outra.Dest.EnderDest;
    ender.xLgr = "RUA UM";
    ender.nro = "1";
    ender.xBairro = "CENTRO";
    ender.cMun = 0;
    ender.xMun = c.xMun;
    ender.UF = c.UF;
    TNFeW escritor(outra);
    // Options are copied so that this writer reads the same table.
    escritor.Opcoes = w.Opcoes;
    escritor.GerarXml();
    EXPECT_NE(TrechoXml(escritor.Gerador.ArquivoFormatoXML, "enderDest").find(c.esperado),
              std::string::npos)
        << c.xMun;
    bool temAlerta = false;
    for (const std::string& a : escritor.Gerador.ListaDeAlertas)
      temAlerta |=
          a.find("ID:E10/cMun(Código do Município) - Conteúdo inválido.") != std::string::npos;
    EXPECT_EQ(temAlerta, c.alerta) << c.xMun;
  }
}

// A missing table folder makes the look-up of the emptied issuer name throw out of GerarXml.
TEST_F(EscreverPartesTest, ALookupErrorEndsTheRun) {
  w.Opcoes.NormatizarMunicipios = true;
  w.Opcoes.PathArquivoMunicipios = kPastaMunicipios + "/nenhuma";
  nfe.Emit.EnderEmit.xMun.clear();
  EXPECT_THROW(w.GerarXml(), RUROdUZiZarivadev);
}

TEST_F(EscreverPartesTest, MoreThanTenAuthorisedPartiesAreAllWrittenThenAlerted) {
  // Odd indexes store a formatted CPF, which is written as digits only; even indexes store a CNPJ.
  for (int i = 0; i < 11; ++i)
    nfe.autXML.New().CNPJCPF = i % 2 ? "111.444.777-35" : "11222333000181";
  w.GerarXml();
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>11144477735</CPF>"
                     "</autXML>"),
            std::string::npos);
  size_t n = 0;
  for (size_t p = 0; (p = xml.find("<autXML>", p)) != std::string::npos; ++p) ++n;
  // All eleven are written, and then one alert reports the maximum of 10.
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(Alertas("ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - "
                    "Máximo 10."),
            1);
}

}  // namespace
}  // namespace nfe

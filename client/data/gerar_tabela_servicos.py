#!/usr/bin/env python3
"""Writes VEVuNFeServicos.ini, the services address table the program
carries, from the authorities' published addresses (a folder holding
wsnfe_4.00_mod55.xml, wsnfe_4.00_mod65.xml, autorizadores.json and
uri_consulta_nfce.json).

    gerar_tabela_servicos.py <data folder> > VEVuNFeServicos.ini
"""
import json
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

UFS = ["AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
       "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"]
AMBIENTES = [("P", "producao"), ("H", "homologacao")]
NS = "http://www.portalfiscal.inf.br/nfe/wsdl/"

# Tag of the published list -> service name the program looks up.
SERVICOS = {
    "NfeStatusServico": "NfeStatusServico",
    "NfeAutorizacao": "NfeAutorizacao",
    "NfeRetAutorizacao": "NfeRetAutorizacao",
    "NfeConsultaProtocolo": "NfeConsultaProtocolo",
    "NfeInutilizacao": "NfeInutilizacao",
    "RecepcaoEvento": "RecepcaoEvento",
    "NfeConsultaCadastro": "NfeConsultaCadastro",
    "CscNFCe": "AdministrarCSCNFCe",
    "NfeDistribuicaoDFe": "NFeDistribuicaoDFe",
    "NfeConsultaDest": "NfeConsultaDest",
    "NfeDownloadNF": "NfeDownloadNF",
}
# Services under other tags in particular sections.
SERVICOS_POR_SECAO = {"NFCe_SP": {"RecepcaoEPEC": "EventoEPEC"}}


def versao(v):
    return "%.2f" % float(v)


def ler_ws(arquivo):
    """sigla -> letter -> list of (service, version, address, operation, method)."""
    r = {}
    for uf in ET.parse(arquivo).getroot().findall("UF"):
        sigla = uf.find("sigla").text.strip()
        for letra, amb in AMBIENTES:
            e = uf.find(amb)
            r.setdefault(sigla, {})[letra] = [] if e is None else [
                (c.tag, c.get("version"), (c.text or "").strip(), c.get("operation"),
                 c.get("method")) for c in e]
    return r


def main():
    pasta = Path(sys.argv[1])
    ws = {"NFe": ler_ws(pasta / "wsnfe_4.00_mod55.xml"),
          "NFCe": ler_ws(pasta / "wsnfe_4.00_mod65.xml")}
    autorizadores = json.loads((pasta / "autorizadores.json").read_text())
    consulta = json.loads((pasta / "uri_consulta_nfce.json").read_text())
    metodos = {}  # (service, version) -> (operation, method) for the namespace sections
    avisos = []
    out = []

    def secao(nome, linhas):
        out.append("[%s]" % nome)
        out.extend(linhas)
        out.append("")

    def soap_de(sigla, letra):
        """SP, BA and a few others name the register operation "consultaCadastro"."""
        for tag, _, _, _, metodo in ws["NFe"].get(sigla, {}).get(letra, []):
            if tag == "NfeConsultaCadastro" and metodo == "consultaCadastro":
                return "SOAP_V4_BA" if sigla == "BA" else "SOAP_V4_SP"
        return "SOAP_V4"

    def enderecos(kind, sigla, letra, nome_secao):
        linhas, soap = [], soap_de(sigla, letra)
        extras = SERVICOS_POR_SECAO.get(nome_secao.rsplit("_", 1)[0], {})
        for tag, ver, url, operacao, metodo in ws[kind].get(sigla, {}).get(letra, []):
            servico = extras.get(tag) or SERVICOS.get(tag)
            if not servico or not url:
                continue
            linhas.append("%s_%s=%s" % (servico, versao(ver), url))
            if servico == "NfeRetAutorizacao" and metodo != "nfeRetAutorizacaoLote":
                avisos.append("%s: %s uses %s" % (nome_secao, servico, metodo))
            metodos.setdefault((servico, versao(ver)), (operacao, metodo))
        return linhas, soap

    def com_namespaces(linhas, sigla, soap):
        if not linhas:
            return linhas
        wsdl = "WSDL_V4_SP" if sigla == "SP" else "WSDL_V4"
        return ["WSDL=" + wsdl, "SoapAction=" + soap] + linhas

    out.append("; NF-e, modelo 55")
    out.append("")
    for letra, _ in AMBIENTES:
        for sigla in UFS:
            nome = "NFe_%s_%s" % (sigla, letra)
            aut = autorizadores["55"].get(sigla, "SVRS")
            if aut == sigla:
                linhas, soap = enderecos("NFe", sigla, letra, nome)
                secao(nome, com_namespaces(linhas, sigla, soap))
            else:
                secao(nome, ["Usar=NFe_%s_%s" % (aut, letra)])
    for letra, _ in AMBIENTES:
        for nome_sec, sigla in [("SVAN", "SVAN"), ("SVRS", "SVRS"), ("SVC-AN", "SVCAN"),
                                ("SVC-RS", "SVCRS"), ("AN", "AN")]:
            nome = "NFe_%s_%s" % (nome_sec, letra)
            linhas, soap = enderecos("NFe", sigla, letra, nome)
            secao(nome, com_namespaces(linhas, sigla, soap))

    def cadastro_nfe(sigla, letra):
        """The register consultation of the state's NF-e authority."""
        aut = autorizadores["55"].get(sigla, "SVRS")
        aut = {"SVC-AN": "SVCAN", "SVC-RS": "SVCRS"}.get(aut, aut)
        for tag, ver, url, operacao, metodo in ws["NFe"].get(aut, {}).get(letra, []):
            if tag == "NfeConsultaCadastro" and url:
                return ["NfeConsultaCadastro_%s=%s" % (versao(ver), url)]
        return []

    out.append("; NFC-e, modelo 65")
    out.append("")
    for letra, amb in AMBIENTES:
        for sigla in UFS:
            nome = "NFCe_%s_%s" % (sigla, letra)
            qr = [url for tag, _, url, _, _ in ws["NFCe"].get(sigla, {}).get(letra, [])
                  if tag == "NfeConsultaQR" and url]
            extras = []
            if qr:
                extras.append("URL-QRCode=" + qr[0])
            else:
                avisos.append("%s: no QR-code address" % nome)
            extras.append("URL-ConsultaNFCe=" + consulta["1" if letra == "P" else "2"][sigla])
            # The register is the same for both models: the NF-e authority's.
            extras = cadastro_nfe(sigla, letra) + extras
            aut = autorizadores["65"].get(sigla, "SVRS")
            if aut == sigla:
                linhas, soap = enderecos("NFCe", sigla, letra, nome)
                secao(nome, com_namespaces(linhas, sigla, soap) + extras)
            else:
                secao(nome, ["Usar=NFCe_%s_%s" % (aut, letra)] + extras)
    for letra, _ in AMBIENTES:
        secao("NFCe_SVAN_%s" % letra, [])
        nome = "NFCe_SVRS_%s" % letra
        linhas, soap = enderecos("NFCe", "SVRS", letra, nome)
        secao(nome, com_namespaces(linhas + cadastro_nfe("SVRS", letra), "SVRS", soap))

    def namespaces(acao, cadastro=None):
        linhas = []
        for (servico, ver), (operacao, metodo) in sorted(metodos.items()):
            if cadastro and servico == "NfeConsultaCadastro":
                metodo = cadastro
            ns = NS + operacao
            linhas.append("%s_%s=%s" % (servico, ver, ns + "/" + metodo if acao else ns))
        return linhas

    # The consultation of the register is "consultaCadastro4" at most
    # authorities and "consultaCadastro" at SP, BA and a few others.
    secao("WSDL_V4", namespaces(False))
    secao("SOAP_V4", namespaces(True, "consultaCadastro4"))
    secao("WSDL_V4_SP", namespaces(False))
    secao("SOAP_V4_SP", namespaces(True, "consultaCadastro"))
    secao("SOAP_V4_BA", namespaces(True, "consultaCadastro"))

    sys.stdout.write("\n".join(out) + "\n")
    for a in avisos:
        sys.stderr.write("aviso: %s\n" % a)


if __name__ == "__main__":
    main()

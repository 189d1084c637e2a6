/*
 * Holds the descriptive fields of one certificate and a list type that owns such entries. Most
 * setters only store their value. The IssuerName and SubjectName setters also parse their text and
 * overwrite Certificadora, RazaoSocial and CNPJ, so they must come before any manual setting of
 * those three.
 */
#pragma once
// Description of one certificate and the owning list of a store listing.
#include <string>

#include "platform/date_time.h"
#include "platform/object_list.h"
#include "security/ssl_types.h"

namespace nfe {

class TDadosCertificado {
 public:
  TDadosCertificado() { Clear(); }

  void Clear();

  const std::string& ThumbPrint() const { return FThumbPrint; }
  void ThumbPrint(const std::string& v) { FThumbPrint = v; }
  const std::string& Certificadora() const { return FCertificadora; }
  // Stored as given; a later IssuerName call with a different name replaces it.
  void Certificadora(const std::string& v) { FCertificadora = v; }
  const std::string& CNPJ() const { return FCNPJ; }
  void CNPJ(const std::string& v) { FCNPJ = v; }
  TDateTime DataVenc() const { return FDataVenc; }
  void DataVenc(TDateTime v) { FDataVenc = v; }
  const std::string& IssuerName() const { return FIssuerName; }
  void IssuerName(const std::string& v);  // derives Certificadora
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void NumeroSerie(const std::string& v) { FNumeroSerie = v; }
  const std::string& RazaoSocial() const { return FRazaoSocial; }
  // Stored as given; a later SubjectName call with a different name replaces it, and CNPJ as well.
  void RazaoSocial(const std::string& v) { FRazaoSocial = v; }
  const std::string& SubjectName() const { return FSubjectName; }
  void SubjectName(const std::string& v);  // derives RazaoSocial and CNPJ
  TSSLTipoCertificado Tipo() const { return FTipo; }
  void Tipo(TSSLTipoCertificado v) { FTipo = v; }
  const std::string& DERBase64() const { return FDER64base; }
  void DERBase64(const std::string& v) { FDER64base = v; }

  // Static, so names can be parsed without an object; each returns an empty string when the text
  // has no "CN=".
  static std::string GetCNPJFromSubjectName(const std::string& subjectName);
  static std::string GetRazaoSocialFromSubjectName(const std::string& subjectName);
  static std::string GetCertificadoraFromIssuerName(const std::string& issuerName);

 private:
  std::string FThumbPrint;
  std::string FCertificadora;
  std::string FCNPJ;
  TDateTime FDataVenc = 0;
  std::string FIssuerName;
  std::string FNumeroSerie;
  std::string FRazaoSocial;
  std::string FSubjectName;
  TSSLTipoCertificado FTipo = TSSLTipoCertificado::tpcDesconhecido;
  std::string FDER64base;
};

// New appends a default-built entry and returns it to be filled in place; Add appends a copy of
// the given entry.
class TListaCertificados : public TVEVuObjectList<TDadosCertificado> {
 public:
  TDadosCertificado& New() { return TVEVuObjectList<TDadosCertificado>::Add(); }
  // Returns Count() - 1 read right after the base Add, the new entry's position when the base
  // appends at the end.
  int Add(const TDadosCertificado& item) {
    TVEVuObjectList<TDadosCertificado>::Add(item);
    return Count() - 1;
  }
};

}  // namespace nfe

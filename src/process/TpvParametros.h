#pragma once
// Named parameters of a process: an ordered collection of name and value
// pairs that a screen hands to the code it runs.
//
// Names are compared trimmed of blanks and control characters, with only the
// letters a-z raised (pStAsunto, PSTASUNTO and " pstasunto " are one name;
// accented letters compare exactly). Adding under an existing name updates
// that parameter, whose stored name does not change. Lookups never fail: a
// missing name is added with a Null value, conversions fall back to an empty
// text, 0 or false.
//
// The exchange form (AssignToVarArray / AssignFromVarArray) is a variant
// array: "<%PARAMETROS%>", the names joined by ";", the values in order, and
// a final Empty element.
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "util/Variant.h"

namespace quelvo {

// A parameter name that cannot travel in the exchange form.
class EParametroInvalido : public std::runtime_error {
 public:
  explicit EParametroInvalido(const QString& message)
      : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

class TpvParametro {
 public:
  TpvParametro(const QString& nombre, const Variant& valor) : FNombre(nombre), FValor(valor) {}

  const QString& Nombre() const { return FNombre; }
  void SetNombre(const QString& nombre) { FNombre = nombre; }
  const Variant& Valor() const { return FValor; }
  void SetValor(const Variant& valor) { FValor = valor; }

  // Getters never fail: Empty, Null or a value that does not convert give
  // "", 0 or false. Setters replace the value and its kind.
  QString AsString() const;
  void SetAsString(const QString& valor) { FValor = valor; }
  qint32 AsInteger() const;
  void SetAsInteger(qint32 valor) { FValor = valor; }
  double AsFloat() const;
  void SetAsFloat(double valor) { FValor = valor; }
  bool AsBoolean() const;  // only the variant rules: "SI" is false
  void SetAsBoolean(bool valor) { FValor = valor; }
  double AsDate() const;
  void SetAsDate(double valor) { FValor = valor; }  // kept as a plain number, not a date
  double AsDateTime() const;
  void SetAsDateTime(double valor) { FValor = VarFromDate(valor); }

 private:
  QString FNombre;
  Variant FValor;
};

class TpvParametros : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kMarcador = "<%PARAMETROS%>";

  explicit TpvParametros(QObject* aOwner = nullptr);
  ~TpvParametros() override;

  // Sets the value under the name (adding the parameter when it is new).
  // A name holding ";" is refused with EParametroInvalido: it could not be
  // read back from the exchange form.
  TpvParametros& SetParam(const QString& pNombre, const Variant& pValor);
  // The parameter of that name; added with a Null value when absent.
  TpvParametro& GetParametro(const QString& pNombre);
  void DeleteParam(const QString& pNombre);
  // The parameter at 0 <= Index < Count(), otherwise nullptr.
  TpvParametro* ByIndex(int Index) const;
  int Count() const { return static_cast<int>(FLista.size()); }
  TpvParametros& Clear();

  // One line per parameter: name, " = ", the value as text, CR LF.
  QString ToString() const;

  TpvParametros& AssignToVarArray(Variant& pVarArray) const;
  TpvParametros& AssignToVarArray(Variant& pVarArray) {
    static_cast<const TpvParametros*>(this)->AssignToVarArray(pVarArray);
    return *this;
  }
  TpvParametros& AssignFromVarArray(const Variant& pVarArray);

  // The name comparison form: trimmed, a-z raised.
  static QString ClaveNombre(const QString& nombre);

 private:
  TpvParametro* Buscar(const QString& nombre) const;
  std::vector<std::unique_ptr<TpvParametro>> FLista;
};

}  // namespace quelvo

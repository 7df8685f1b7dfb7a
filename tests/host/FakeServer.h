#pragma once
// A small in-memory application server for the host tests: each provider
// answers with a fixed result and records what it was asked.
#include <QHash>
#include <ostream>

#include "host/AppServer.h"

namespace quelvo::test {

class FakeServer : public IAppServer {
 public:
  QHash<QString, TServerResult> results;  // by provider name (upper case)
  QString failWith;                       // when set, every open fails with it
  QString lastProvider, lastCommand;
  TServerParams lastParams;
  qint64 opens = 0;

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override {
    ++opens;
    lastProvider = provider;
    lastCommand = commandText;
    lastParams = params;
    if (!failWith.isEmpty()) throw EServerError(failWith);
    auto it = results.find(provider.toUpper());
    if (it == results.end()) throw EServerError("Proveedor desconocido: " + provider);
    return it.value();
  }
  bool HasProvider(const QString& provider) const override { return results.contains(provider.toUpper()); }
  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output, QString& error) override {
    output = input;
    error = name == "Falla" ? QStringLiteral("falló") : QString();
    return error.isEmpty() ? 0 : 1;
  }
  Variant BuscarPathProgramaArreglo(const Variant&, const Variant&, const Variant&, const Variant&, Variant& output) override {
    output = VarFromArray({QStringLiteral("")});
    return 0;
  }
  Variant Generic(const Variant&, Variant&) override { return 0; }
  Variant EjecutarSQL(const Variant&, Variant&, QString&) override { return 1; }
  Variant DiviPol(const Variant&, Variant&, QString&) override { return 0; }
  Variant BuscarFechaServidor() override { return VarFromDate(45000.5); }
  Variant EjecutarPNmDiasTrabajados(const Variant&, Variant&, QString&) override { return 1; }
  qint64 RoundTrips() const override { return opens; }
};

}  // namespace quelvo::test

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

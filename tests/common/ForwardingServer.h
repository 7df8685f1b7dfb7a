/*
 * Relays each overridden call to the wrapped IAppServer with the same arguments and returns its
 * result, so output and error references are filled in by the inner server. The pointer to that
 * server is its only state. A derived class overrides a call, notes or changes it, and calls this
 * class's version to carry on.
 */
#pragma once
// A server that hands every call to another one. Tests derive from it to
// record or change the few calls they look at and leave the rest alone.
#include "host/AppServer.h"

namespace quelvo::test {

class TForwardingServer : public IAppServer {
 public:
  // The inner server isn't owned: it is never deleted here, must not be null and has to outlive
  // this object.
  explicit TForwardingServer(IAppServer* inner) : mInner(inner) {}

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override {
    return mInner->OpenProvider(provider, commandText, params);
  }
  bool HasProvider(const QString& provider) const override { return mInner->HasProvider(provider); }
  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                         QString& error) override {
    return mInner->ExecRemoteFunction(name, input, output, error);
  }
  using IAppServer::BuscarPathProgramaArreglo;
  // This override alone would hide any other overload of the name in IAppServer; the using line
  // keeps them callable.
  Variant BuscarPathProgramaArreglo(const Variant& a, const Variant& b, const Variant& c, const Variant& d,
                                    Variant& output) override {
    return mInner->BuscarPathProgramaArreglo(a, b, c, d, output);
  }
  Variant Generic(const Variant& input, Variant& output) override { return mInner->Generic(input, output); }
  Variant EjecutarSQL(const Variant& input, Variant& output, QString& error) override {
    return mInner->EjecutarSQL(input, output, error);
  }
  Variant DiviPol(const Variant& input, Variant& output, QString& error) override {
    return mInner->DiviPol(input, output, error);
  }
  Variant BuscarFechaServidor() override { return mInner->BuscarFechaServidor(); }
  Variant EjecutarPNmDiasTrabajados(const Variant& input, Variant& output, QString& error) override {
    return mInner->EjecutarPNmDiasTrabajados(input, output, error);
  }
  qint64 RoundTrips() const override { return mInner->RoundTrips(); }
  // Nothing here pairs BeginReads with EndReads; that stays with the caller.
  void BeginReads() override { mInner->BeginReads(); }
  void EndReads() override { mInner->EndReads(); }

 protected:
  IAppServer* Inner() const { return mInner; }

 private:
  IAppServer* mInner;
};

}  // namespace quelvo::test

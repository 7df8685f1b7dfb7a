#pragma once
// The embedded server object (internal to the server library).
#include <memory>

#include "server/EmbeddedServer.h"
#include "server/FileStore.h"
#include "server/SqlSession.h"

namespace quelvo {

class TEmbeddedServer final : public IAppServer {
 public:
  explicit TEmbeddedServer(const TServerSettings& settings);

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override;
  bool HasProvider(const QString& provider) const override;
  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                         QString& error) override;
  Variant BuscarPathProgramaArreglo(const Variant& programs, const Variant& credentials, const Variant& userType,
                                    const Variant& userCode, Variant& output) override;
  using IAppServer::BuscarPathProgramaArreglo;  // the by-reference form asks the one above
  Variant Generic(const Variant& input, Variant& output) override;
  Variant EjecutarSQL(const Variant& input, Variant& output, QString& error) override;
  Variant DiviPol(const Variant& input, Variant& output, QString& error) override;
  Variant BuscarFechaServidor() override;
  Variant EjecutarPNmDiasTrabajados(const Variant& input, Variant& output, QString& error) override;
  qint64 RoundTrips() const override { return mRoundTrips; }
  void BeginReads() override { mSession->BeginReads(); }
  void EndReads() override { mSession->EndReads(); }

  TSqlSession& Session() { return *mSession; }
  const TFileStore& FileStore() const { return mFileStore; }

 private:
  // Remote functions (RemoteFunctions.cpp).
  void LeerArchivoIni(const VariantArray& input, VariantArray& output);
  void GuardarArchivoIni(const VariantArray& input);
  void CalcularSueldoPromedio2(const VariantArray& input, VariantArray& output);
  void EnvioCorreo(const VariantArray& input);

  void CreateDatabase();
  // SQLite demo database: built (or built again from the current demo
  // files) into a temporary file under a lock and renamed into place, so
  // several processes starting at once never see or remove each other's
  // half-built file.
  void PrepareDemoDatabase();

  TServerSettings mSettings;
  std::unique_ptr<TSqlSession> mSession;
  TFileStore mFileStore;
  qint64 mRoundTrips = 0;
};

// Days worked by a contract in the year that ends on a cut-off date, in the
// commercial calendar of payroll (months of 30 days): from the later of the
// contract's start and the day after the cut-off one year earlier, up to the
// earlier of the cut-off and the contract's end. Shared by the days-worked
// method and the average salary.
double CommercialDaysWorked(double start, double end);
double DaysBetween360(double from, double to);  // inclusive, months of 30 days

}  // namespace quelvo

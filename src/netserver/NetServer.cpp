/*
 * Serves the application server's calls over gRPC with TLS. A login checks the user in the
 * database and hands out a random ticket; the other calls look the ticket up, check the companies
 * they name against those granted to the user, and run the work on a pool of threads that own the
 * database connections. Large requests, results and files travel in parts. The sessions are shared
 * by the gRPC threads under a mutex, and the pools must be running before the listening port
 * opens.
 */
#include "netserver/NetServer.h"

#include <grpcpp/grpcpp.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "library/QueryHelpers.h"
#include "net/VariantCodec.h"
#include "netserver/CompanyGrants.h"
#include "netserver/UserTable.h"
#include "quelvo_red.grpc.pb.h"
#include "server/MailSettings.h"
#include "server/SqlDialect.h"
#include "util/TpvUtils.h"

namespace quelvo {

QString DefaultNetServerSettingsFile() { return ServerSettingsFilePath(); }

// The defaults are set first, placed beside the settings file, and the file's values then replace
// them. An unreadable file, a bad number or an unknown driver raises EServerError.
TNetServerSettings LoadNetServerSettings(const QString& file) {
  TNetServerSettings s;
  const QString folder = QFileInfo(file).absolutePath();
  s.database.driver = QStringLiteral("SQLITE");
  s.database.databasePath = folder + QStringLiteral("/Quelvo.sqlite");
  s.database.fileStoreRoot = folder + QStringLiteral("/Archivos");
  s.database.outboxDir = folder + QStringLiteral("/Correo/Salida");
  s.database.mailSettingsFile = file;
  // A missing file is not an error: the SQLite defaults are returned, with no certificate or key
  // path, which TNetServer's constructor then refuses.
  if (!QFileInfo::exists(file)) return s;
  QSettings ini(file, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError)
    throw EServerError(QStringLiteral("No se pudo leer el archivo de configuración \"%1\"").arg(file));
  // A relative path is taken from the settings file's folder, not from the process's working
  // directory. A blank value gives the fallback unchanged.
  auto path = [&](const QString& key, const QString& fallback) {
    const QString v = ini.value(key).toString().trimmed();
    if (v.isEmpty()) return fallback;
    return QDir::isAbsolutePath(v) ? v : QDir(folder).filePath(v);
  };
  // A blank value gives the fallback; text that is not an integer, or one outside low..high, is
  // refused with the key and the file in the message.
  auto number = [&](const QString& key, int fallback, int low, int high) {
    const QString v = ini.value(key).toString().trimmed();
    if (v.isEmpty()) return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < low || n > high)
      throw EServerError(QStringLiteral("Valor inválido de %1 en \"%2\": \"%3\"").arg(key, file, v));
    return n;
  };
  s.address = ini.value(QStringLiteral("Red/Direccion"), s.address).toString().trimmed();
  // Port 0 lets the system choose a free port; TNetServer::Port tells which one it was.
  s.port = number(QStringLiteral("Red/Puerto"), s.port, 0, 65535);
  s.certificateFile = path(QStringLiteral("Red/Certificado"), QString());
  s.keyFile = path(QStringLiteral("Red/Llave"), QString());
  // Zero, the default, leaves the number of workers to TNetServer, which takes it from the
  // processor.
  s.workers = number(QStringLiteral("Red/Hilos"), 0, 0, 256);
  // Widened before multiplying: the highest setting, 16384 MB, is 17179869184 bytes and does not
  // fit in an int.
  s.maxFileBytes = qint64(number(QStringLiteral("Red/MaxArchivoMB"), 256, 1, 16384)) * 1024 * 1024;
  const QString driver = ini.value(QStringLiteral("BaseDatos/Driver"), QStringLiteral("SQLITE")).toString().trimmed().toUpper();
  if (driver != QLatin1String("SQLITE") && driver != QLatin1String("PGSQL"))
    throw EServerError(QStringLiteral("Controlador de base de datos no soportado: %1").arg(driver));
  s.database.driver = driver;
  s.database.databasePath = path(QStringLiteral("BaseDatos/Ruta"), s.database.databasePath);
  s.database.pgHost = ini.value(QStringLiteral("BaseDatos/Host")).toString().trimmed();
  s.database.pgPort = number(QStringLiteral("BaseDatos/Puerto"), 5432, 1, 65535);
  s.database.pgDatabase = ini.value(QStringLiteral("BaseDatos/Base")).toString().trimmed();
  s.database.pgUser = ini.value(QStringLiteral("BaseDatos/Usuario")).toString().trimmed();
  // The password comes from the environment and not from the file; PGPASSWORD is read when the
  // first variable is not set.
  s.database.pgPassword = qEnvironmentVariable("QUELVO_PGPASSWORD", qEnvironmentVariable("PGPASSWORD"));
  s.database.fileStoreRoot = path(QStringLiteral("BaseDatos/Archivos"), s.database.fileStoreRoot);
  s.database.outboxDir = path(QStringLiteral("BaseDatos/Salida"), s.database.outboxDir);
  s.database.mailSettingsFile = path(QStringLiteral("BaseDatos/ConfigCorreo"), s.database.mailSettingsFile);
  s.database.createDemoData = ini.value(QStringLiteral("BaseDatos/Demo"), false).toBool();
  s.database.createSchema = ini.value(QStringLiteral("BaseDatos/CrearEsquema"), false).toBool();
  return s;
}

// The connection name must be unique in the process, since adding a name again replaces the
// earlier connection. QtSql ties the connection to the calling thread, so each worker opens its
// own.
QSqlDatabase OpenServerDatabase(const TServerSettings& settings, const QString& connectionName) {
  const bool pg = settings.driver.compare(QStringLiteral("PGSQL"), Qt::CaseInsensitive) == 0;
  QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connectionName);
  if (pg) {
    db.setHostName(settings.pgHost);
    db.setDatabaseName(settings.pgDatabase);
    db.setUserName(settings.pgUser);
    db.setPassword(settings.pgPassword);
    if (settings.pgPort > 0) db.setPort(settings.pgPort);
  } else {
    db.setDatabaseName(settings.databasePath);
    // SQLite waits up to 30 seconds for another connection's lock before it reports the database
    // as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
  }
  if (!db.open()) throw EServerError(QStringLiteral("No se pudo abrir la base de datos: %1").arg(db.lastError().text()));
  return db;
}

namespace {

using grpc::ServerContext;
using grpc::Status;
using grpc::StatusCode;

// What one database worker owns: its own embedded server and connection.
struct TWorker {
  std::unique_ptr<IAppServer> server;
  QString connection;
  // The false keeps QtSql from reopening the connection by itself. To be called only on the
  // worker's own thread.
  QSqlDatabase Db() const { return QSqlDatabase::database(connection, false); }
};

// A fixed set of threads, each with its own database connection; a call runs
// on whichever is free. The embedded server and QtSql connections belong to
// the thread that made them, so the gRPC threads never touch them.
class TWorkerPool {
 public:
  TWorkerPool(const TServerSettings& settings, int count, const QString& name) : mName(name) {
    // The first worker opens (and, when new, creates) the database before the
    // others start.
    for (int i = 0; i < count; ++i) {
      std::promise<void> ready;
      std::future<void> started = ready.get_future();
      // Loop receives settings and ready by reference. It uses them only until it reports its
      // start, and the wait below keeps this turn of the loop, to which ready belongs, in place
      // until then.
      mThreads.emplace_back([this, settings, i, &ready] { Loop(settings, i, ready); });
      started.get();
    }
  }
  ~TWorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      // Set under the mutex, so a worker that has just tested the condition cannot miss the
      // notification and sleep on.
      mStopping = true;
    }
    mWake.notify_all();
    // Workers leave only once the queue is empty, so jobs already queued are finished before the
    // join returns.
    for (std::thread& t : mThreads) t.join();
  }

  // Queues f, blocks until a worker has run it, and returns its result or rethrows its exception
  // in the calling thread. Because the caller waits, f may capture locals by reference. It must
  // not be called from inside a job of the same pool: with a single worker that job would wait for
  // itself forever.
  template <class F>
  auto Run(F f) -> decltype(f(std::declval<TWorker&>())) {
    using R = decltype(f(std::declval<TWorker&>()));
    // A packaged_task can only be moved, while std::function needs something it can copy; the
    // shared pointer makes the queued lambda copyable.
    auto task = std::make_shared<std::packaged_task<R(TWorker&)>>(std::move(f));
    std::future<R> result = task->get_future();
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mQueue.emplace_back([task](TWorker& w) { (*task)(w); });
    }
    mWake.notify_one();
    return result.get();
  }

 private:
  // The body of one worker thread: it opens what the worker owns, reports through ready, runs jobs
  // until the pool stops, and closes everything on the same thread.
  void Loop(const TServerSettings& settings, int index, std::promise<void>& ready) {
    TWorker worker;
    try {
      worker.server = CreateEmbeddedServer(settings);
      worker.connection = QStringLiteral("%1-%2").arg(mName).arg(index);
      // This handle ends with the try block. QtSql requires that no copy is in use when the
      // connection is removed at the end of the thread.
      QSqlDatabase db = OpenServerDatabase(settings, worker.connection);
      EnsureUserTables(db);
    } catch (...) {
      // Hands the failure to the thread that waits on the future.
      ready.set_exception(std::current_exception());
      return;
    }
    ready.set_value();
    for (;;) {
      std::function<void(TWorker&)> job;
      {
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        // The wait ends with a job or with a stop, so an empty queue here means the pool is
        // stopping and nothing is left to do.
        if (mQueue.empty()) break;
        job = std::move(mQueue.front());
        mQueue.pop_front();
      }
      // Run outside the lock, so other workers can take jobs meanwhile. An exception of the job is
      // stored in its packaged_task and does not leave this thread.
      job(worker);
    }
    // The embedded server goes first, while still on the thread that made it; then the connection
    // is closed and its name released.
    worker.server.reset();
    QSqlDatabase::database(worker.connection, false).close();
    QSqlDatabase::removeDatabase(worker.connection);
  }

  QString mName;
  std::vector<std::thread> mThreads;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::function<void(TWorker&)>> mQueue;
  // Guarded by mMutex, like mQueue.
  bool mStopping = false;
};

// What a ticket stands for. The companies are those read at login, so a change in the user's
// grants shows in the next session and not in one already open.
struct TSession {
  QString user;
  QSet<int> companies;
  // Taken from the steady clock, so a change of the system's time neither expires a session nor
  // prolongs it.
  std::chrono::steady_clock::time_point lastUse;
};

// A session not used for this long is forgotten; the workstation's client
// opens a new one with the user's password on its next call.
constexpr std::chrono::hours kSessionIdle{8};

// A refusal with its Spanish message. The message travels in the call's
// headers, whose size the client bounds (8 KB, and non-ASCII bytes take
// three characters there): a longer message, which quotes what the client
// sent (a name, a value), is cut so the client still reads it instead of a
// transport error.
constexpr int kStatusMessageChars = 600;
// The limit leaves room for the encoding: 600 letters of two bytes each are 1200 bytes, 3600
// characters once escaped, still under 8 KB.
Status Failure(StatusCode code, const QString& message) {
  return Status(code, RecortarTexto(message, kStatusMessageChars).toStdString());
}
// For errors of the work itself. A missing or expired session has its own code, UNAUTHENTICATED,
// so the client can tell when to log in again.
Status ServerError(const QString& message) { return Failure(StatusCode::FAILED_PRECONDITION, message); }

// The remote functions whose first input element is the company.
bool CompanyFirst(const QString& function) {
  static const QStringList names = {QStringLiteral("LeerArchivoIni"), QStringLiteral("GuardarArchivoIni"),
                                    QStringLiteral("CalcularSueldoPromedio2"), QStringLiteral("EnvioCorreo"),
                                    QStringLiteral("GenerarRMT")};
  // Case is ignored here as in the GenerarRMT test of Call, so another spelling of the name meets
  // the same company check.
  return names.contains(function, Qt::CaseInsensitive);
}

// gRPC calls these methods from several threads at once. The sessions are reached under mMutex,
// the database only through the two pools, and the settings and company tables are not changed
// after construction, so they are read without a lock.
class TService final : public red::ServidorAplicaciones::Service {
 public:
  TService(const TNetServerSettings& settings, int workers)
      : mSettings(settings),
        mPool(settings.database, workers, QStringLiteral("quelvo-red")),
        mSequences(settings.database, 1, QStringLiteral("quelvo-red-secuencias")) {
    // Read once, after the pool has opened the database and, when new, created it; AbrirProveedor
    // uses this list for each statement it narrows.
    mCompanyTables = mPool.Run([](TWorker& w) { return CompanyTables(w.Db()); });
  }

  // The only call that does not need a ticket. The name is trimmed and put in capitals before the
  // check, while the password is used exactly as it came.
  Status IniciarSesion(ServerContext* context, const red::Credenciales* request, red::Sesion* reply) override {
    const QString user = QString::fromStdString(request->usuario()).trimmed().toUpper();
    const QString password = QString::fromStdString(request->clave());
    std::optional<QSet<int>> companies;
    try {
      // No value means the user or password was refused, which is different from an exception, a
      // failure of the check itself.
      companies = mPool.Run([&](TWorker& w) {
        QSqlDatabase db = w.Db();
        return CheckUser(db, user, password);
      });
    } catch (const std::exception& e) {
      return ServerError(QString::fromUtf8(e.what()));
    }
    const QString peer = QString::fromStdString(context->peer());
    if (!companies) {
      qWarning("Sesión rechazada: usuario \"%s\" desde %s", qPrintable(user), qPrintable(peer));
      // One message covers both cases, so the answer does not tell which of the two was wrong.
      return Status(StatusCode::PERMISSION_DENIED, "Usuario o clave incorrectos");
    }
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes give 64 hexadecimal digits, and sodium_bin2hex also writes a closing zero, hence
    // the extra place, removed once the text is made.
    std::string hex(sizeof bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, sizeof bytes);
    hex.pop_back();
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mSessions.size() > 100000) mSessions.clear();  // bounded: the oldest workstations log in again
      mSessions.insert(QByteArray::fromStdString(hex), TSession{user, *companies, std::chrono::steady_clock::now()});
    }
    qInfo("Sesión abierta: usuario \"%s\" desde %s", qPrintable(user), qPrintable(peer));
    reply->set_ficha(hex);
    return Status::OK;
  }

  // Opens a provider and streams its result. The order matters: the ticket is checked before the
  // request is read, and the companies in the parameters and in the text are checked before
  // anything runs. The result then goes out as the field list, rows gathered into parts, and large
  // values in pieces of their own after their row.
  Status AbrirProveedor(ServerContext* context,
                        grpc::ServerReaderWriter<red::TrozoResultado, red::Parte>* writer) override {
    TSession session;
    if (Status s = Authenticate(context, session); !s.ok()) return s;
    red::PeticionProveedor message;
    if (Status s = ReadRequest(writer, &message); !s.ok()) return s;
    const red::PeticionProveedor* request = &message;
    const QString provider = QString::fromStdString(request->proveedor());
    const QString sql = QString::fromStdString(request->sentencia());
    const TServerParams params = net::DecodeParams(request->parametros());
    // The test is on the ending, so prefixed names such as P_COD_EMPR count as companies too.
    for (const TServerParam& p : params)
      if (p.name.toUpper().endsWith(QLatin1String("COD_EMPR")))
        if (Status s = CheckCompany(session, p.value); !s.ok()) return s;
    if (Status s = CheckLiteralCompanies(session, sql); !s.ok()) return s;
    // The client's text reads only the granted companies' rows (an empty text
    // runs the provider's own server statement, bound to its parameters).
    const QString narrowed = sql.trimmed().isEmpty() ? sql : NarrowToCompanies(sql, mCompanyTables, session.companies);
    TServerResult result;
    try {
      // Each call may run on a different worker, so the result is returned whole and sent from the
      // gRPC thread, which frees the worker before the slower network writes.
      result = mPool.Run([&](TWorker& w) { return w.server->OpenProvider(provider, narrowed, params); });
    } catch (const std::exception& e) {
      return ServerError(QString::fromUtf8(e.what()));
    }
    // Rows of companies the user is not granted are left out, whatever the
    // statement selected (the company list, a free statement).
    if (const int company = result.FieldIndex(QStringLiteral("COD_EMPR")); company >= 0) {
      // Accepted rows are moved, not copied, and keep their order; the old list is then replaced.
      QVector<QVector<Variant>> granted;
      granted.reserve(result.rows.size());
      for (QVector<Variant>& row : result.rows)
        if (CheckCompany(session, row.value(company)).ok()) granted.push_back(std::move(row));
      result.rows = std::move(granted);
    }
    // The first message sent starts with the fields, and rows are added to that same message until
    // it is large enough.
    red::TrozoResultado part;
    for (const TServerField& f : result.fields) {
      red::Campo* c = part.add_campos();
      c->set_nombre(f.name.toStdString());
      c->set_tipo(int(f.type));
      c->set_tamano(f.size);
    }
    size_t size = 0;
    for (const QVector<Variant>& row : result.rows) {
      red::Fila* fila = part.add_filas();
      QVector<int> large;
      for (int i = 0; i < row.size(); ++i) {
        const Variant& v = row[i];
        const int kind = v.metaType().id();
        // A character of a QString takes at most three bytes in UTF-8, so this is an upper bound
        // found without converting: 21845 characters give 65535 and stay in the row, 21846 give
        // 65538 and are sent apart.
        const qsizetype length = kind == QMetaType::QByteArray ? v.toByteArray().size()
                                 : kind == QMetaType::QString  ? v.toString().size() * 3
                                                               : 0;
        if (length > net::kChunkBytes) {
          large << i;
          // An empty value of the same kind holds the place, so the columns after it keep their
          // positions.
          net::Encode(kind == QMetaType::QByteArray ? Variant(QByteArray()) : Variant(QString()), fila->add_valores());
        } else {
          net::Encode(v, fila->add_valores());
        }
      }
      size += fila->ByteSizeLong();
      // A large value follows its row in parts of its own.
      for (int column : large) {
        // The part that ends with this row is sent before the row's large values, so the pieces
        // that follow belong to the last row sent. Without this they would arrive ahead of their
        // row.
        if (!writer->Write(part)) return Status(StatusCode::CANCELLED, "");
        part.Clear();
        size = 0;
        const QByteArray bytes =
            row[column].metaType().id() == QMetaType::QByteArray ? row[column].toByteArray() : row[column].toString().toUtf8();
        for (qsizetype at = 0; at < bytes.size(); at += net::kChunkBytes) {
          red::TrozoResultado piece;
          // Each piece names its column, since one row may have several large values.
          piece.mutable_anexo()->set_columna(column);
          // Text is cut at character boundaries so each part stays valid UTF-8.
          qsizetype end = qMin<qsizetype>(at + net::kChunkBytes, bytes.size());
          if (row[column].metaType().id() == QMetaType::QString)
            while (end < bytes.size() && (uchar(bytes[end]) & 0xC0) == 0x80) --end;
          piece.mutable_anexo()->set_datos(bytes.constData() + at, size_t(end - at));
          if (!writer->Write(piece)) return Status(StatusCode::CANCELLED, "");
          // The loop adds kChunkBytes, which brings at exactly to end, also when the cut was moved
          // back.
          at = end - net::kChunkBytes;
        }
      }
      // The size is tested after a row is added, so a part may pass the threshold by up to one
      // row.
      if (size >= net::kResultPartBytes) {
        if (!writer->Write(part)) return Status(StatusCode::CANCELLED, "");
        part.Clear();
        size = 0;
      }
    }
    // Sends what is left. A result without rows still sends one message, so the client receives
    // the fields.
    if (part.filas_size() > 0 || part.campos_size() > 0 || result.rows.isEmpty()) writer->Write(part);
    return Status::OK;
  }

  // Tells whether the embedded server has a provider of that name; the answer travels as a boolean
  // in resultado.
  Status ExisteProveedor(ServerContext* context, const red::Nombre* request, red::Respuesta* reply) override {
    TSession session;
    if (Status s = Authenticate(context, session); !s.ok()) return s;
    const QString name = QString::fromStdString(request->nombre());
    const bool known = mPool.Run([&](TWorker& w) { return w.server->HasProvider(name); });
    net::Encode(known, reply->mutable_resultado());
    return Status::OK;
  }

  // The parts are joined into one Llamada, Call does the work, and the reply is cut into parts
  // again. After a refusal nothing is written: the client receives only the status.
  Status Llamar(ServerContext* context, grpc::ServerReaderWriter<red::Parte, red::Parte>* stream) override {
    TSession session;
    if (Status s = Authenticate(context, session); !s.ok()) return s;
    red::Llamada request;
    if (Status s = ReadRequest(stream, &request); !s.ok()) return s;
    red::Respuesta reply;
    const Status status = Call(session, &request, &reply);
    if (status.ok() && !net::WriteInParts(reply, stream)) return Status(StatusCode::CANCELLED, "");
    return status;
  }

  // Chooses the work by method name and fills the reply. Exceptions of the embedded server become
  // a status here, so they do not leave the gRPC handler. A new method that takes a company needs
  // its own check before it reaches the pool.
  Status Call(const TSession& session, const red::Llamada* request, red::Respuesta* reply) {
    VariantArray args;
    // Arguments are read below with value(n), which gives an empty Variant when the client sent
    // fewer.
    for (const red::Valor& v : request->argumentos()) args << net::Decode(v);
    const QString method = QString::fromStdString(request->metodo());
    try {
      if (method == QLatin1String("ExecRemoteFunction")) {
        const QString name = VarToStr(args.value(0));
        const VariantArray input = VarToArray(args.value(1));
        if (CompanyFirst(name))
          if (Status s = CheckCompany(session, input.value(0)); !s.ok()) return s;
        // Placed after the company check, which therefore covers it too, and before the general
        // pool, since sequence numbers are taken by their own worker.
        if (name.compare(QLatin1String("GenerarRMT"), Qt::CaseInsensitive) == 0) return NextNumber(input, reply);
        mPool.Run([&](TWorker& w) {
          VariantArray output;
          QString error;
          // The function's own result and error text go inside the reply with an OK status; only
          // an exception makes the call itself fail.
          const int result = w.server->ExecRemoteFunction(name, input, output, error);
          net::Encode(result, reply->mutable_resultado());
          net::Encode(VarFromArray(output), reply->mutable_salida());
          reply->set_error(error.toStdString());
          return 0;
        });
        return Status::OK;
      }
      if (method == QLatin1String("BuscarPathProgramaArreglo")) {
        mPool.Run([&](TWorker& w) {
          // The server may change type and code, so both are returned beside the output, in
          // salida2 and salida3. They are encoded after the call for that reason.
          Variant type = args.value(2), code = args.value(3), output;
          net::Encode(w.server->BuscarPathProgramaArreglo(args.value(0), args.value(1), type, code, output),
                      reply->mutable_resultado());
          net::Encode(output, reply->mutable_salida());
          net::Encode(type, reply->mutable_salida2());
          net::Encode(code, reply->mutable_salida3());
          return 0;
        });
        return Status::OK;
      }
      if (method == QLatin1String("Generic")) {
        mPool.Run([&](TWorker& w) {
          Variant output;
          net::Encode(w.server->Generic(args.value(0), output), reply->mutable_resultado());
          net::Encode(output, reply->mutable_salida());
          return 0;
        });
        return Status::OK;
      }
      if (method == QLatin1String("EjecutarSQL")) {
        // Only the check is made here; the statement itself runs through the table of methods
        // below.
        if (Status s = CheckStatementCompanies(session, args.value(0)); !s.ok()) return s;
      }
      using Method = Variant (IAppServer::*)(const Variant&, Variant&, QString&);
      // Methods with the same signature share one piece of code through member pointers. The table
      // is built on first use, and C++ makes that initialisation safe among threads.
      static const QHash<QString, Method> withError = {
          {QStringLiteral("EjecutarSQL"), &IAppServer::EjecutarSQL},
          {QStringLiteral("DiviPol"), &IAppServer::DiviPol},
          {QStringLiteral("EjecutarPNmDiasTrabajados"), &IAppServer::EjecutarPNmDiasTrabajados}};
      if (const auto it = withError.constFind(method); it != withError.constEnd()) {
        const Method m = it.value();
        mPool.Run([&](TWorker& w) {
          Variant output;
          QString error;
          net::Encode(((*w.server).*m)(args.value(0), output, error), reply->mutable_resultado());
          net::Encode(output, reply->mutable_salida());
          reply->set_error(error.toStdString());
          return 0;
        });
        return Status::OK;
      }
      if (method == QLatin1String("BuscarFechaServidor")) {
        const Variant now = mPool.Run([&](TWorker& w) { return w.server->BuscarFechaServidor(); });
        net::Encode(now, reply->mutable_resultado());
        return Status::OK;
      }
    } catch (const std::exception& e) {
      return ServerError(QString::fromUtf8(e.what()));
    }
    return Failure(StatusCode::UNIMPLEMENTED, QStringLiteral("Método desconocido del servidor de aplicaciones: %1").arg(method));
  }

  // Runs a Generic request that yields a file and sends the answer as a head followed by the
  // file's bytes in parts.
  Status TraerArchivo(ServerContext* context, const red::TrozoArchivo* request,
                      grpc::ServerWriter<red::TrozoArchivo>* writer) override {
    TSession session;
    if (Status s = Authenticate(context, session); !s.ok()) return s;
    const Variant input = net::Decode(request->peticion());
    Variant output;
    try {
      mPool.Run([&](TWorker& w) { return w.server->Generic(input, output); });
    } catch (const std::exception& e) {
      return ServerError(QString::fromUtf8(e.what()));
    }
    VariantArray reply = VarToArray(output);
    // The file's bytes are the second element of the answer. A shorter answer has no file, and
    // only the head is sent.
    const QByteArray bytes = reply.size() >= 2 ? reply[1].toByteArray() : QByteArray();
    // Emptied so that the file does not travel a second time inside the head, which must fit in
    // one message.
    if (reply.size() >= 2) reply[1] = QByteArray();
    red::TrozoArchivo head;
    net::Encode(VarFromArray(reply), head.mutable_respuesta());
    if (!writer->Write(head)) return Status(StatusCode::CANCELLED, "");
    for (qsizetype at = 0; at < bytes.size(); at += net::kChunkBytes) {
      red::TrozoArchivo part;
      // The last part takes what remains: 150000 bytes go as 65536, 65536 and 18928.
      part.set_datos(bytes.constData() + at, size_t(qMin<qsizetype>(net::kChunkBytes, bytes.size() - at)));
      if (!writer->Write(part)) return Status(StatusCode::CANCELLED, "");
    }
    return Status::OK;
  }

  // The reverse of TraerArchivo: the first message carries the request and possibly the first
  // bytes, the later ones carry only bytes. The whole file is gathered in memory before Generic is
  // called.
  Status EnviarArchivo(ServerContext* context, grpc::ServerReader<red::TrozoArchivo>* reader,
                       red::Respuesta* reply) override {
    TSession session;
    if (Status s = Authenticate(context, session); !s.ok()) return s;
    red::TrozoArchivo part;
    if (!reader->Read(&part)) return Status(StatusCode::INVALID_ARGUMENT, "Falta la petición del archivo");
    VariantArray request = VarToArray(net::Decode(part.peticion()));
    QByteArray bytes = QByteArray(part.datos().data(), qsizetype(part.datos().size()));
    while (reader->Read(&part)) {
      // Tested before the part is appended, so the loop stops without growing the buffer beyond
      // the limit.
      if (bytes.size() + qint64(part.datos().size()) > mSettings.maxFileBytes)
        return ServerError(QStringLiteral("El archivo excede el tamaño máximo que recibe el servidor (%1 MB)")
                               .arg(mSettings.maxFileBytes / (1024 * 1024)));
      bytes.append(part.datos().data(), qsizetype(part.datos().size()));
    }
    while (request.size() < 4) request << QString();
    // The file goes in the fourth element. A shorter request was filled with empty texts first,
    // because writing past the end of the list is not allowed.
    request[3] = bytes;
    try {
      mPool.Run([&](TWorker& w) {
        Variant output;
        net::Encode(w.server->Generic(VarFromArray(request), output), reply->mutable_resultado());
        net::Encode(output, reply->mutable_salida());
        return 0;
      });
    } catch (const std::exception& e) {
      return ServerError(QString::fromUtf8(e.what()));
    }
    return Status::OK;
  }

 private:
  // A request that came in parts, whole; more than the largest file the
  // server receives is refused.
  template <class Stream>
  Status ReadRequest(Stream* stream, google::protobuf::MessageLite* message) {
    // Reading stops as soon as the limit is passed. Broken means the joined bytes did not parse as
    // the expected message.
    switch (net::ReadParts(stream, message, mSettings.maxFileBytes)) {
      case net::TPartsRead::Whole: return Status::OK;
      case net::TPartsRead::TooLarge:
        return ServerError(QStringLiteral("La petición excede el tamaño máximo que recibe el servidor (%1 MB)")
                               .arg(mSettings.maxFileBytes / (1024 * 1024)));
      case net::TPartsRead::Broken: break;
    }
    return Status(StatusCode::INVALID_ARGUMENT, "Petición ilegible");
  }

  // Finds the session of the ticket in the call's metadata, renews it and copies it to the caller.
  // The copy lets the rest of the call run without the lock, even if the session is removed
  // meanwhile. The other calls begin here and must return its status when it is not OK.
  Status Authenticate(ServerContext* context, TSession& session) {
    const auto& metadata = context->client_metadata();
    const auto it = metadata.find("quelvo-sesion");
    if (it == metadata.end()) return Status(StatusCode::UNAUTHENTICATED, "Sesión no iniciada");
    // gRPC's metadata values are not closed by a zero, so the length has to be given.
    const QByteArray ticket(it->second.data(), qsizetype(it->second.size()));
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mSessions.find(ticket);
    if (found == mSessions.end()) return Status(StatusCode::UNAUTHENTICATED, "Sesión vencida o desconocida");
    const auto now = std::chrono::steady_clock::now();
    if (now - found->lastUse > kSessionIdle) {
      // Expired sessions are removed when their ticket is next used; no timer looks for them.
      mSessions.erase(found);
      return Status(StatusCode::UNAUTHENTICATED, "Sesión vencida o desconocida");
    }
    // Each accepted call starts the eight hours again.
    found->lastUse = now;
    session = found.value();
    return Status::OK;
  }

  // An empty or null value names no company and passes. Other values are compared as whole numbers
  // through their text, so 2, '2' and ' 2 ' are the same company, while a text that is not an
  // integer is refused like a company not granted.
  static Status CheckCompany(const TSession& session, const Variant& value) {
    if (VarIsEmptyOrNull(value)) return Status::OK;
    bool ok = false;
    const int company = VarToStr(value).trimmed().toInt(&ok);
    if (ok && session.companies.contains(company)) return Status::OK;
    return Failure(StatusCode::PERMISSION_DENIED,
                   QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(session.user, VarToStr(value).trimmed()));
  }

  // A company written into a statement's text must be granted, as one sent
  // as a parameter (netserver/CompanyGrants.h).
  static Status CheckLiteralCompanies(const TSession& session, const QString& sql) {
    for (const QString& company : CompanyLiterals(sql))
      if (Status s = CheckCompany(session, company); !s.ok()) return s;
    return Status::OK;
  }

  // The tables (and views) of the database that hold a COD_EMPR column, in capitals.
  static QSet<QString> CompanyTables(QSqlDatabase db) {
    QSqlQuery q(db);
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    const QString sql = pg ? QStringLiteral("SELECT table_name FROM information_schema.columns "
                                            "WHERE upper(column_name) = 'COD_EMPR' AND table_schema = current_schema()")
                           : QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                            "WHERE m.type IN ('table', 'view') AND upper(p.name) = 'COD_EMPR'");
    if (!q.exec(sql)) throw EServerError(QStringLiteral("No se pudieron leer las tablas de la base de datos: %1")
                                             .arg(q.lastError().text()));
    QSet<QString> out;
    while (q.next()) out.insert(q.value(0).toString().toUpper());
    return out;
  }

  // EjecutarSQL binds its values to the statement's distinct parameters in
  // the order they first appear: the value of a parameter named ...COD_EMPR
  // must be a granted company.
  static Status CheckStatementCompanies(const TSession& session, const Variant& input) {
    // The first element is the statement and the values follow it.
    const VariantArray values = VarToArray(input);
    if (Status s = CheckLiteralCompanies(session, VarToStr(values.value(0))); !s.ok()) return s;
    const TParsedStatement parsed = ParseNamedParameters(VarToStr(values.value(0)));
    for (int i = 0; i < parsed.names.size(); ++i)
      if (parsed.names[i].toUpper().endsWith(QLatin1String("COD_EMPR")))
        if (Status s = CheckCompany(session, values.value(i + 1)); !s.ok()) return s;
    return Status::OK;
  }

  // The next number of a per-company sequence, taken on the server's own
  // connection in one locked transaction, so that workstations asking at the
  // same moment each get their own number.
  // The numbers of this process are taken one at a time by a worker of their
  // own instead of by workers waiting on the database's lock (SQLite's busy
  // wait sleeps in steps and makes callers wait far longer than the work
  // takes), so callers waiting for a number never hold up the workers that
  // serve reads; other processes still meet the database's own lock.
  Status NextNumber(const VariantArray& input, red::Respuesta* reply) {
    // A failure is returned inside the reply, as result 1 with an empty output and the error text,
    // in the same shape as other remote functions; the status stays OK.
    try {
      const qint32 number = mSequences.Run([&](TWorker& w) {
        QSqlDatabase db = w.Db();
        return TGnQueryHelpers::GenerarRMT(db, VarFromArray(input));
      });
      net::Encode(0, reply->mutable_resultado());
      net::Encode(VarFromArray({number}), reply->mutable_salida());
    } catch (const std::exception& e) {
      net::Encode(1, reply->mutable_resultado());
      net::Encode(VarFromArray({}), reply->mutable_salida());
      reply->set_error(e.what());
    }
    return Status::OK;
  }

  TNetServerSettings mSettings;
  // Declared before mSequences, so its first worker has opened and, when new, created the database
  // by the time the sequence worker connects.
  TWorkerPool mPool;
  TWorkerPool mSequences;
  // Guards mSessions and nothing else; it is held for short lookups and not while a worker runs.
  std::mutex mMutex;
  // Keyed by the ticket in its hexadecimal form, as the client sends it. The sessions live only in
  // memory, so a restart forgets them.
  QHash<QByteArray, TSession> mSessions;
  QSet<QString> mCompanyTables;
};

// Reads a whole PEM file. The text in what names the file in the messages, which tell a setting
// left blank from a file that cannot be opened.
QByteArray ReadPem(const QString& file, const QString& what) {
  if (file.isEmpty())
    throw EServerError(QStringLiteral("Falta %1 en la sección [Red] del archivo de configuración").arg(what));
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    throw EServerError(QStringLiteral("No se pudo leer %1 \"%2\"").arg(what, file));
  return f.readAll();
}

}  // namespace

struct TNetServer::Impl {
  // Declared before the server, which holds a plain pointer to it: members are destroyed in
  // reverse order, so the server goes first.
  std::unique_ptr<TService> service;
  std::unique_ptr<grpc::Server> server;
  int port = 0;
};

// Checks the certificate and key before starting any worker, then builds the service and only then
// opens the port, so the first call already finds the database ready. Each failure raises
// EServerError.
TNetServer::TNetServer(const TNetServerSettings& settings) : d(std::make_unique<Impl>()) {
  // Must come before the first ticket is drawn. A positive result means the library was already
  // started, so only a negative one is an error.
  if (sodium_init() < 0) throw EServerError(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
  const QByteArray certificate = ReadPem(settings.certificateFile, QStringLiteral("el certificado (Certificado)"));
  // The private key proves the server's identity: one that other accounts
  // can read is refused.
  if (!settings.keyFile.isEmpty() && QFileInfo::exists(settings.keyFile) &&
      (QFile::permissions(settings.keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
    throw EServerError(QStringLiteral("La llave privada \"%1\" puede ser leída por otros usuarios; "
                                      "déjela solo para el dueño (chmod 600)")
                           .arg(settings.keyFile));
  const QByteArray key = ReadPem(settings.keyFile, QStringLiteral("la llave privada (Llave)"));
  // hardware_concurrency may answer 0 when it does not know; at least two workers are started in
  // that case.
  const int workers = settings.workers > 0 ? settings.workers : qMax(2, int(std::thread::hardware_concurrency()));
  d->service = std::make_unique<TService>(settings, workers);
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({key.toStdString(), certificate.toStdString()});
  grpc::ServerBuilder builder;
  // An IPv6 address has colons of its own and needs brackets to keep it apart from the port; one
  // already written in brackets is left as it is.
  const QString listen = settings.address.contains(QLatin1Char(':')) && !settings.address.startsWith(QLatin1Char('['))
                             ? QStringLiteral("[%1]:%2").arg(settings.address).arg(settings.port)
                             : QStringLiteral("%1:%2").arg(settings.address).arg(settings.port);
  // The port actually bound is stored in d->port when the server starts.
  builder.AddListeningPort(listen.toStdString(), grpc::SslServerCredentials(tls), &d->port);
  builder.RegisterService(d->service.get());
  // This bounds one message, not a whole request: larger requests arrive in parts, and ReadRequest
  // limits their sum.
  builder.SetMaxReceiveMessageSize(16 * 1024 * 1024);
  d->server = builder.BuildAndStart();
  // A failed start shows as a null server or as a port still at 0.
  if (!d->server || d->port == 0)
    throw EServerError(QStringLiteral("No se pudo escuchar en %1 (¿puerto en uso o certificado inválido?)").arg(listen));
}

// The order is needed: calls are stopped first, then the server is destroyed, and only then the
// service whose methods it calls, which joins the worker threads.
TNetServer::~TNetServer() {
  Shutdown();
  d->server.reset();
  d->service.reset();
}

int TNetServer::Port() const { return d->port; }
// Blocks until the server has been shut down, so Shutdown has to come from another thread.
void TNetServer::Wait() { d->server->Wait(); }
void TNetServer::Shutdown() {
  // New calls are refused at once and those in progress have five seconds to end before gRPC
  // cancels them.
  if (d->server) d->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

}  // namespace quelvo

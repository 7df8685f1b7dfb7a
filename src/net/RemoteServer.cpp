#include "net/RemoteServer.h"

#include <grpc/grpc.h>
#include <grpcpp/grpcpp.h>

#include <QFile>
#include <QHash>
#include <atomic>
#include <chrono>
#include <mutex>

#include "net/VariantCodec.h"
#include "quelvo_red.grpc.pb.h"

namespace quelvo {

namespace {

using namespace std::chrono;

// One use of gRPC's library, for as long as a client lives. The last use
// ends with gRPC's threads stopped (grpc_shutdown_blocking): a process that
// exits right after its client is gone has no gRPC thread still winding down
// while the process's last checks (a leak sanitizer's) look at its threads.
class TGrpcUse {
 public:
  TGrpcUse() { grpc_init(); }
  ~TGrpcUse() { grpc_shutdown_blocking(); }
  TGrpcUse(const TGrpcUse&) = delete;
  TGrpcUse& operator=(const TGrpcUse&) = delete;
};

class TRemoteServer final : public IAppServer {
 public:
  explicit TRemoteServer(const TRemoteServerSettings& settings) : mSettings(settings) {
    if (!IsServerAddress(mSettings.address))
      throw EServerError(
          QStringLiteral("Dirección del servidor de aplicaciones inválida: \"%1\" (se espera SERVIDOR:PUERTO)")
              .arg(mSettings.address));
    if (!mSettings.caCertificateFile.isEmpty()) {
      QFile f(mSettings.caCertificateFile);
      if (!f.open(QIODevice::ReadOnly))
        throw EServerError(QStringLiteral("No se pudo leer el certificado del servidor \"%1\"")
                               .arg(mSettings.caCertificateFile));
      mRootCertificates = f.readAll().toStdString();
    }
  }

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override {
    red::PeticionProveedor request;
    request.set_proveedor(provider.toStdString());
    request.set_sentencia(commandText.toStdString());
    net::EncodeParams(params, request.mutable_parametros());
    TServerResult result;
    WithSession([&](red::ServidorAplicaciones::Stub& stub, grpc::ClientContext& context) {
      result = TServerResult();
      auto reader = stub.AbrirProveedor(&context);
      // A failed write ends in the call's status below.
      if (net::WriteInParts(request, reader.get())) reader->WritesDone();
      red::TrozoResultado part;
      bool first = true;
      while (reader->Read(&part)) {
        if (first) {
          for (const red::Campo& c : part.campos()) {
            TServerField f;
            f.name = QString::fromStdString(c.nombre());
            const int type = c.tipo();
            f.type = type >= 0 && type <= int(TFieldType::ftBoolean) ? TFieldType(type) : TFieldType::ftString;
            f.size = c.tamano();
            result.fields << f;
          }
          first = false;
        }
        for (const red::Fila& row : part.filas()) {
          QVector<Variant> values;
          values.reserve(row.valores_size());
          for (const red::Valor& v : row.valores()) values << net::Decode(v);
          result.rows << values;
        }
        if (part.has_anexo() && !result.rows.isEmpty()) {
          const int column = part.anexo().columna();
          QVector<Variant>& last = result.rows.last();
          if (column >= 0 && column < last.size()) {
            const std::string& bytes = part.anexo().datos();
            if (last[column].metaType().id() == QMetaType::QString)
              last[column] = last[column].toString() + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            else
              last[column] = last[column].toByteArray() + QByteArray(bytes.data(), qsizetype(bytes.size()));
          }
        }
      }
      return reader->Finish();
    }, qint64(request.ByteSizeLong()) / net::kChunkBytes);
    mRoundTrips.fetch_add(1);
    return result;
  }

  bool HasProvider(const QString& provider) const override {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      auto it = mKnownProviders.constFind(provider.toUpper());
      if (it != mKnownProviders.constEnd()) return it.value();
    }
    red::Nombre request;
    request.set_nombre(provider.toStdString());
    red::Respuesta reply;
    auto* self = const_cast<TRemoteServer*>(this);
    self->WithSession([&](red::ServidorAplicaciones::Stub& stub, grpc::ClientContext& context) {
      return stub.ExisteProveedor(&context, request, &reply);
    });
    const bool known = VarToBool(net::Decode(reply.resultado()));
    std::lock_guard<std::mutex> lock(mMutex);
    mKnownProviders.insert(provider.toUpper(), known);
    return known;
  }

  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                         QString& error) override {
    const red::Respuesta reply = Call("ExecRemoteFunction", {name, VarFromArray(input)});
    output = VarToArray(net::Decode(reply.salida()));
    if (VarIsEmpty(net::Decode(reply.salida()))) output.clear();
    error = QString::fromStdString(reply.error());
    return VarToInt(net::Decode(reply.resultado()));
  }

  Variant BuscarPathProgramaArreglo(const Variant& programs, const Variant& credentials, const Variant& userType,
                                    const Variant& userCode, Variant& output) override {
    Variant type = userType, code = userCode;
    return BuscarPathProgramaArreglo(programs, credentials, type, code, output);
  }
  Variant BuscarPathProgramaArreglo(const Variant& programs, const Variant& credentials, Variant& userType,
                                    Variant& userCode, Variant& output) override {
    const red::Respuesta reply = Call("BuscarPathProgramaArreglo", {programs, credentials, userType, userCode});
    output = net::Decode(reply.salida());
    userType = net::Decode(reply.salida2());
    userCode = net::Decode(reply.salida3());
    return net::Decode(reply.resultado());
  }

  Variant Generic(const Variant& input, Variant& output) override {
    const VariantArray request = VarToArray(input);
    const QString verb = VarToStr(request.value(0)).trimmed();
    if (verb.compare(QLatin1String("GetFile"), Qt::CaseInsensitive) == 0) return FetchFile(input, output);
    if (verb.compare(QLatin1String("PutFile"), Qt::CaseInsensitive) == 0 &&
        request.value(3).metaType().id() == QMetaType::QByteArray)
      return SendFile(request, output);
    const red::Respuesta reply = Call("Generic", {input});
    output = net::Decode(reply.salida());
    return net::Decode(reply.resultado());
  }

  Variant EjecutarSQL(const Variant& input, Variant& output, QString& error) override {
    return CallWithError("EjecutarSQL", input, output, error);
  }
  Variant DiviPol(const Variant& input, Variant& output, QString& error) override {
    return CallWithError("DiviPol", input, output, error);
  }
  Variant EjecutarPNmDiasTrabajados(const Variant& input, Variant& output, QString& error) override {
    return CallWithError("EjecutarPNmDiasTrabajados", input, output, error);
  }
  Variant BuscarFechaServidor() override { return net::Decode(Call("BuscarFechaServidor", {}).resultado()); }

  qint64 RoundTrips() const override { return mRoundTrips.load(); }

 private:
  using Body = std::function<grpc::Status(red::ServidorAplicaciones::Stub&, grpc::ClientContext&)>;
  // The largest reply of a call the client takes (its parts are read whole
  // before the reply is parsed).
  static constexpr qint64 kMaxReplyBytes = 1024LL * 1024 * 1024;

  red::Respuesta Call(const char* method, const VariantArray& args) {
    red::Llamada request;
    request.set_metodo(method);
    for (const Variant& a : args) net::Encode(a, request.add_argumentos());
    red::Respuesta reply;
    WithSession([&](red::ServidorAplicaciones::Stub& stub, grpc::ClientContext& context) {
      reply.Clear();
      auto stream = stub.Llamar(&context);
      if (net::WriteInParts(request, stream.get())) stream->WritesDone();
      const net::TPartsRead read = net::ReadParts(stream.get(), &reply, kMaxReplyBytes);
      if (read == net::TPartsRead::TooLarge) {
        context.TryCancel();
        stream->Finish();
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "La respuesta del servidor de aplicaciones excede el tamaño máximo que recibe el cliente");
      }
      const grpc::Status status = stream->Finish();
      if (status.ok() && read != net::TPartsRead::Whole)
        return grpc::Status(grpc::StatusCode::DATA_LOSS, "Respuesta incompleta del servidor de aplicaciones");
      return status;
    }, qint64(request.ByteSizeLong()) / net::kChunkBytes);
    return reply;
  }

  Variant CallWithError(const char* method, const Variant& input, Variant& output, QString& error) {
    const red::Respuesta reply = Call(method, {input});
    output = net::Decode(reply.salida());
    error = QString::fromStdString(reply.error());
    return net::Decode(reply.resultado());
  }

  Variant FetchFile(const Variant& input, Variant& output) {
    red::TrozoArchivo request;
    net::Encode(input, request.mutable_peticion());
    QByteArray bytes;
    VariantArray reply;
    WithSession([&](red::ServidorAplicaciones::Stub& stub, grpc::ClientContext& context) {
      bytes.clear();
      reply.clear();
      auto reader = stub.TraerArchivo(&context, request);
      red::TrozoArchivo part;
      bool first = true;
      while (reader->Read(&part)) {
        if (first) reply = VarToArray(net::Decode(part.respuesta()));
        first = false;
        bytes.append(part.datos().data(), qsizetype(part.datos().size()));
      }
      return reader->Finish();
    });
    if (reply.size() >= 2) reply[1] = bytes;
    output = VarFromArray(reply);
    return VarToStr(reply.value(0)).isEmpty() && reply.size() >= 2 ? 0 : 1;
  }

  Variant SendFile(VariantArray request, Variant& output) {
    const QByteArray bytes = request[3].toByteArray();
    request[3] = QByteArray();
    red::Respuesta reply;
    WithSession([&](red::ServidorAplicaciones::Stub& stub, grpc::ClientContext& context) {
      reply.Clear();
      auto writer = stub.EnviarArchivo(&context, &reply);
      red::TrozoArchivo head;
      net::Encode(VarFromArray(request), head.mutable_peticion());
      bool ok = writer->Write(head);
      for (qsizetype at = 0; ok && at < bytes.size(); at += net::kChunkBytes) {
        red::TrozoArchivo part;
        part.set_datos(bytes.constData() + at, size_t(qMin<qsizetype>(net::kChunkBytes, bytes.size() - at)));
        ok = writer->Write(part);
      }
      writer->WritesDone();
      return writer->Finish();
    }, bytes.size() / net::kChunkBytes);
    output = net::Decode(reply.salida());
    return net::Decode(reply.resultado());
  }

  std::shared_ptr<red::ServidorAplicaciones::Stub> Stub() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mStub) {
      grpc::SslCredentialsOptions tls;
      tls.pem_root_certs = mRootCertificates;
      grpc::ChannelArguments args;
      if (!mSettings.tlsServerName.isEmpty())
        args.SetSslTargetNameOverride(mSettings.tlsServerName.toStdString());
      args.SetMaxReceiveMessageSize(16 * 1024 * 1024);
      auto channel = grpc::CreateCustomChannel(mSettings.address.toStdString(), grpc::SslCredentials(tls), args);
      mStub = red::ServidorAplicaciones::NewStub(channel);
    }
    return mStub;
  }

  // Drops the channel: the next call connects anew instead of waiting out
  // the channel's own back-off.
  void Disconnect() {
    std::lock_guard<std::mutex> lock(mMutex);
    mStub.reset();
  }

  std::string Ticket() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (!mTicket.empty()) return mTicket;
    }
    red::Credenciales credentials;
    credentials.set_usuario(mSettings.user.toStdString());
    credentials.set_clave(mSettings.password.toStdString());
    red::Sesion session;
    grpc::ClientContext context;
    context.set_deadline(system_clock::now() + milliseconds(mSettings.deadlineMs));
    const grpc::Status status = Stub()->IniciarSesion(&context, credentials, &session);
    if (!status.ok()) Fail(status);
    std::lock_guard<std::mutex> lock(mMutex);
    mTicket = session.ficha();
    return mTicket;
  }

  // Runs one call with the session's ticket and a deadline; a ticket the
  // server has forgotten is renewed once.
  void WithSession(const Body& body, qint64 extraParts = 0) {
    for (int attempt = 0;; ++attempt) {
      const std::string ticket = Ticket();
      grpc::ClientContext context;
      context.AddMetadata("quelvo-sesion", ticket);
      context.set_deadline(system_clock::now() + milliseconds(mSettings.deadlineMs * (1 + extraParts / 16)));
      const grpc::Status status = body(*Stub(), context);
      if (status.ok()) return;
      if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && attempt == 0) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mTicket == ticket) mTicket.clear();
        continue;
      }
      Fail(status);
    }
  }

  [[noreturn]] void Fail(const grpc::Status& status) {
    switch (status.error_code()) {
      case grpc::StatusCode::UNAVAILABLE:
        Disconnect();
        throw EServerError(
            QStringLiteral("No se pudo conectar con el servidor de aplicaciones en %1").arg(mSettings.address));
      case grpc::StatusCode::DEADLINE_EXCEEDED:
        Disconnect();
        throw EServerError(
            QStringLiteral("El servidor de aplicaciones en %1 no respondió a tiempo").arg(mSettings.address));
      default: {
        const QString message = QString::fromStdString(status.error_message());
        throw EServerError(message.isEmpty() ? QStringLiteral("Error del servidor de aplicaciones") : message);
      }
    }
  }

  TGrpcUse mGrpc;  // first: gone after the channel and everything else
  TRemoteServerSettings mSettings;
  std::string mRootCertificates;
  mutable std::mutex mMutex;
  std::shared_ptr<red::ServidorAplicaciones::Stub> mStub;
  std::string mTicket;
  mutable QHash<QString, bool> mKnownProviders;
  std::atomic<qint64> mRoundTrips{0};
};

}  // namespace

std::unique_ptr<IAppServer> CreateRemoteServer(const TRemoteServerSettings& settings) {
  return std::make_unique<TRemoteServer>(settings);
}

}  // namespace quelvo

extern "C" QUELVO_NET_EXPORT quelvo::IAppServer* quelvo_CreateRemoteServer(const quelvo::TRemoteServerSettings* settings) {
  return quelvo::CreateRemoteServer(*settings).release();
}

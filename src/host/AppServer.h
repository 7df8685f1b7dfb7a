#pragma once
// The application-server interface: what a client (the module, the host's
// datasets) asks of the server. The embedded implementation lives in
// src/server; a client never sees how it works.
//
// Every call that fails raises EServerError carrying the server's own message.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <stdexcept>

#include "util/Variant.h"

namespace quelvo {

// A failure reported by the application server; what() is the server's message.
class EServerError : public std::runtime_error {
 public:
  explicit EServerError(const QString& message) : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

// Whether two names (fields, parameters) are alike without regard to case,
// exactly as QString::compare with Qt::CaseInsensitive says. Names are
// nearly always ASCII, where only A-Z and a-z fold together; any other
// character (some fold to ASCII letters) takes Qt's full comparison.
inline bool SameName(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
    if (x == y) continue;
    if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z') return false;
  }
  return true;
}

// Column types of a result set, as the client datasets know them.
enum class TFieldType {
  ftSmallint,  // int16
  ftInteger,   // int32
  ftLargeint,  // int64
  ftFloat,     // 64-bit real
  ftDateTime,  // day count (TDateTimeValue)
  ftString,    // text n
  ftFixedChar, // char n, padded with blanks on the right
  ftMemo,      // long text
  ftBlob,      // raw bytes
  ftBoolean,
};

struct TServerField {
  QString name;
  TFieldType type = TFieldType::ftString;
  int size = 0;  // characters for text kinds, 0 otherwise
};

// The rows a provider returns: column descriptions and values in column order.
// Values follow the variant conventions of util/Variant.h (Null for SQL NULL,
// dates as TDateTimeValue, blobs as QByteArray).
struct TServerResult {
  QVector<TServerField> fields;
  QVector<QVector<Variant>> rows;
  int FieldIndex(const QString& name) const {  // case-insensitive, -1 when absent
    for (int i = 0; i < fields.size(); ++i)
      if (SameName(fields[i].name, name)) return i;
    return -1;
  }
};

// One named parameter sent with a statement (":P_COD_EMPR" style names,
// stored without the colon).
struct TServerParam {
  QString name;
  Variant value;
  TFieldType type = TFieldType::ftString;  // declared type; the value is bound as it
};
using TServerParams = QVector<TServerParam>;

class IAppServer {
 public:
  virtual ~IAppServer() = default;

  // Opens a named provider. commandText may be empty, in which case the
  // provider's own server-side statement runs. Unknown providers, SQL errors
  // and missing parameters raise EServerError.
  virtual TServerResult OpenProvider(const QString& provider, const QString& commandText,
                                     const TServerParams& params) = 0;

  // Whether the server knows a provider of that name.
  virtual bool HasProvider(const QString& provider) const = 0;

  // Remote functions: result 0 means success, otherwise error holds the message.
  virtual int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                                 QString& error) = 0;

  // Server methods called by name on the server object.
  //
  // BuscarPathProgramaArreglo takes the user type and user code by reference:
  // the caller passes the session's own variables, and whatever the server
  // writes into them stays there. The first form serves callers that only
  // read; the second is the one a screen calls with the session values (by
  // default it asks the first form and leaves both values as they were).
  virtual Variant BuscarPathProgramaArreglo(const Variant& programs, const Variant& credentials,
                                            const Variant& userType, const Variant& userCode,
                                            Variant& output) = 0;
  virtual Variant BuscarPathProgramaArreglo(const Variant& programs, const Variant& credentials, Variant& userType,
                                            Variant& userCode, Variant& output) {
    const Variant& type = userType;
    const Variant& code = userCode;
    return BuscarPathProgramaArreglo(programs, credentials, type, code, output);
  }
  virtual Variant Generic(const Variant& input, Variant& output) = 0;           // 0 = success
  virtual Variant EjecutarSQL(const Variant& input, Variant& output, QString& error) = 0;  // 1 = success
  virtual Variant DiviPol(const Variant& input, Variant& output, QString& error) = 0;      // 0 = success
  virtual Variant BuscarFechaServidor() = 0;                                    // date-time
  virtual Variant EjecutarPNmDiasTrabajados(const Variant& input, Variant& output, QString& error) = 0;

  // Number of provider opens served so far (for tests that count round trips).
  virtual qint64 RoundTrips() const = 0;

  // A batch of reads: the opens and calls between BeginReads and the
  // matching EndReads (one contract's load and merge) may be served from
  // one read transaction of the database. Calls nest. A server that does
  // not batch serves each open by itself (the default).
  virtual void BeginReads() {}
  virtual void EndReads() {}
};

// Holds a batch of reads of a server for its lifetime (nothing for null).
class TServerReads {
 public:
  explicit TServerReads(IAppServer* server) : mServer(server) {
    if (mServer) mServer->BeginReads();
  }
  ~TServerReads() {
    if (mServer) mServer->EndReads();
  }
  TServerReads(const TServerReads&) = delete;
  TServerReads& operator=(const TServerReads&) = delete;

 private:
  IAppServer* mServer;
};

}  // namespace quelvo

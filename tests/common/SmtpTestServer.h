#pragma once
// A real SMTP server on loopback for the mail-run tests
// (tests/server/smtp_test_server.py on Debian's python3-aiosmtpd), and the
// server's [Correo] setting that points at it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "TestSupport.h"

namespace quelvo::test {

class TSmtpTestServer {
 public:
  // options: e.g. {"--reject", "a@b.co"}.
  explicit TSmtpTestServer(const QStringList& options = {}) : mOut(NewTempDir(QStringLiteral("smtp"))) {
    mProcess.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{SourcePath(QStringLiteral("tests/server/smtp_test_server.py")), "serve", mOut} + options);
    QElapsedTimer t;
    t.start();
    while (mPort == 0 && t.elapsed() < 15000 && mProcess.state() != QProcess::NotRunning) {
      mProcess.waitForReadyRead(200);
      while (mProcess.canReadLine()) {
        const QString line = QString::fromUtf8(mProcess.readLine()).trimmed();
        if (line.startsWith("PORT ")) mPort = line.mid(5).toInt();
      }
    }
  }
  ~TSmtpTestServer() {
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000)) {
      mProcess.kill();
      mProcess.waitForFinished(2000);
    }
  }
  int Port() const { return mPort; }
  int Count() const {
    int n = 0;
    while (QFile::exists(QString("%1/%2.json").arg(mOut).arg(n + 1))) ++n;
    return n;
  }
  // The messages received, in order, as the server recorded them.
  QList<QJsonObject> Received() const {
    QList<QJsonObject> out;
    for (int n = 1; n <= Count(); ++n)
      out << QJsonDocument::fromJson(ReadFileBytes(QString("%1/%2.json").arg(mOut).arg(n))).object();
    return out;
  }
  // The first attachment of a received message, written to a file; its path.
  static QString Attachment(const QJsonObject& received, QString* name = nullptr) {
    const QJsonObject a = received["message"].toObject()["attachments"].toArray().first().toObject();
    if (name) *name = a["filename"].toString();
    const QString path = NewTempDir(QStringLiteral("adjunto")) + "/" + a["filename"].toString();
    WriteFileBytes(path, QByteArray::fromBase64(a["data"].toString().toLatin1()));
    return path;
  }

  // Writes the server's [Correo] section (file owner-only) for this server.
  void WriteSettings(const QString& settingsFile) const {
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    WriteFileBytes(settingsFile, QString("[Correo]\nServidor = 127.0.0.1\nPuerto = %1\nSeguridad = ninguna\n"
                                         "Remitente = rrhh@cafeandino.com.co\n")
                                     .arg(mPort)
                                     .toUtf8());
    QFile::setPermissions(settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // The server's default settings file ($QUELVO_HOME/Servidor/Servidor.ini).
  static QString DefaultSettingsFile() {
    return QString::fromLocal8Bit(qgetenv("QUELVO_HOME")) + QStringLiteral("/Servidor/Servidor.ini");
  }

 private:
  QString mOut;
  QProcess mProcess;
  int mPort = 0;
};

}  // namespace quelvo::test

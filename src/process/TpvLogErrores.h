#pragma once
// The errors and warnings of a process: a small in-memory table, one entry
// per message, that can be rendered as lines, written to a text file and
// opened for the user, and exchanged whole as an XML data packet so that a
// list filled by the server can be joined to the client's.
#include <QObject>
#include <QString>
#include <memory>

#include "host/ClientDataSet.h"

namespace quelvo {

// The tier a trace log runs on.
enum class TTipoEntorno { teNoDefinido, teCliente, teServidor };

// What the error list needs of the trace log that owns it.
class IpvDevLog {
 public:
  virtual ~IpvDevLog() = default;
  virtual TTipoEntorno Entorno() const = 0;
  // The trace log's file (empty when it has none).
  virtual QString NombreArchivo() const = 0;
  // Adds a line to the trace (under the trace log's own rules).
  virtual void Add(const QString& pTexto) = 0;
};

class TpvLogErrores : public QObject {
  Q_OBJECT
 public:
  // Column widths of the entry table; longer texts are cut to them.
  static constexpr int kAnchoTipo = 25;
  static constexpr int kAnchoClave = 250;
  static constexpr int kAnchoMensaje = 4000;
  static constexpr int kAnchoParametros = 4000;
  static constexpr int kAnchoEntorno = 5;
  static constexpr int kAnchoModulo = 4000;

  explicit TpvLogErrores(QObject* aOwner = nullptr, IpvDevLog* pPvDevLog = nullptr);
  ~TpvLogErrores() override;

  // Adding never raises: a failed add is reported as a line of the trace log.
  TpvLogErrores& AddError(const QString& pMensaje, const QString& pClave = QString(),
                          const QString& pParametros = QString(), const QString& pModulo = QString());
  TpvLogErrores& AddWarning(const QString& pMensaje, const QString& pClave = QString(),
                            const QString& pParametros = QString(), const QString& pModulo = QString());

  // Joins an XML data packet of another list after the entries held. An
  // empty text or "NULL" adds nothing; a packet that cannot be read leaves
  // the list as it was. The rows go in column by column by name; the table
  // keeps its own seven columns and widths whatever the packet declares
  // (the entry table is rebuilt, so references to Tabla() do not survive).
  TpvLogErrores& AppendErrors(const QString& pXML);
  // The whole table as an XML data packet; empty when there are no entries.
  QString GetXMLErrors() const;

  bool HayErrorOAviso() const;
  bool HayErrores();
  bool HayWarnings();

  // Writes one long line per entry (only those of kind pTipo when it is not
  // empty) to pNombreArchivo, or to the trace log's file with ".ERR", or to
  // Tmp/ERRORS_<date and time>.ERR in the suite's folder, and opens the file
  // in the text editor. Nothing happens when no entry qualifies. Raises
  // EFileError when the file cannot be written.
  TpvLogErrores& ShowErrors(const QString& pNombreArchivo = QString(), const QString& pTipo = QString());

  // The path ShowErrors wrote last (empty before).
  const QString& UltimoArchivo() const { return FUltimoArchivo; }

  // Rebuilds the table empty.
  void ClearErrors();

  // The current entry as one line: the short form
  //   TIPO: [Modulo] (Clave) Mensaje PARAMS = Parametros
  // or the long form "[fecha] [Entorno] " + short form. Empty when there are
  // no entries.
  QString RenderActual(bool pLargo) const;

  IpvDevLog* DevLog() const { return FpvDevLog; }
  SClientDataSet& Tabla() { return *FcdsErrores; }
  const SClientDataSet& Tabla() const { return *FcdsErrores; }

 private:
  TpvLogErrores& Agregar(const QString& pTipo, const QString& pMensaje, const QString& pClave,
                         const QString& pParametros, const QString& pModulo);
  void DefinirCampos(SClientDataSet& tabla) const;
  bool HayTipo(const QString& tipo);
  static QString FiltroTipo(const QString& tipo);

  IpvDevLog* FpvDevLog = nullptr;
  std::unique_ptr<SClientDataSet> FcdsErrores;
  QString FUltimoArchivo;
};

}  // namespace quelvo

#pragma once
// The developer's trace of a process: time-stamped lines indented by a
// nesting depth, kept in memory only while debug mode is on, saved on request
// as a UTF-8 text file (with a byte-order mark) named after the program code
// in the suite's "Wrk/" folder.
//
// Debug mode is switched on by an empty request file "<program code>.bgr"
// beside the log file (CheckDebugRequest consumes it) or by the "Debug" item
// of the debug menu. The trace log owns the process's error and warning list
// and forwards the error operations to it, so a process has one object for
// both.
//
// Operations that change state return the trace log itself, so calls chain:
//   log.SetProfundidad(1).Add("Generando contrato").AddBreak("=", 0, true);
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "process/TpvLogErrores.h"
#include "util/Variant.h"

class QMenuBar;
class QAction;

namespace quelvo {

class SClientDataSet;
class TParams;

class TpvDevLog : public QObject {
  Q_OBJECT
 public:
  explicit TpvDevLog(QObject* aOwner = nullptr);
  ~TpvDevLog() override;

  // ---- Properties -------------------------------------------------------------
  TTipoEntorno Entorno() const { return FEntorno; }
  TpvDevLog& SetEntorno(TTipoEntorno valor) { FEntorno = valor; return *this; }
  bool DebugMode() const { return FDebugMode; }
  TpvDevLog& SetDebugMode(bool valor) { FDebugMode = valor; return *this; }
  const QString& Archivo() const { return FArchivo; }
  TpvDevLog& SetArchivo(const QString& valor) { FArchivo = valor; return *this; }
  int Nivel() const { return FNivel; }
  TpvDevLog& SetNivel(int Value) { FNivel = Value; return *this; }
  const QString& CodPrograma() const { return FCodPrograma; }
  int Profundidad() const { return FProfundidad; }
  QChar CaracterProfundidad() const { return FCaracterProfundidad; }

  // ---- Lines --------------------------------------------------------------------
  // Nothing happens while debug mode is off. The first line of an empty list
  // is a dated header ("[CLI] 2024-03-05 10:11:12" on the client); each line
  // is "[CLI 10:11:12] " + indentation + text ("[10:11:12]" + indentation +
  // text when the tier is not defined).
  TpvDevLog& Add(const QString& pTexto);
  // pTexto + " = " + the value: a real number with FmtValor, anything else as
  // its text (Null and Empty as an empty text).
  TpvDevLog& Add(const QString& pTexto, const Variant& pValor);
  TpvDevLog& AddLvl(const QString& pTexto, int pNivel);
  TpvDevLog& AddLvl(const QString& pTexto, int pNivel, const Variant& pValor);
  // Appends to the last line as it is, whatever the debug mode; on an empty
  // list it is Add(indentation + text).
  TpvDevLog& AddNear(const QString& pTexto);
  TpvDevLog& AddNear(const QString& pTexto, const Variant& pValor);
  TpvDevLog& AddNearLvl(const QString& pTexto, int pNivel);
  TpvDevLog& AddNearLvl(const QString& pTexto, int pNivel, const Variant& pValor);
  // pCuantos empty lines (debug mode only).
  TpvDevLog& AddBreak(int pCuantos = 1);
  // A rule of pSeparador repeated pVeces times; with pVeces 0 as long as the
  // text of the last line (aligned after its time stamp), and with pTop also
  // inserted above the last line, framing it.
  TpvDevLog& AddBreak(const QString& pSeparador, int pVeces, bool pTop);
  TpvDevLog& SetLog(const QString& pTexto) { return Add(pTexto); }
  // A block of text without time stamps after one empty line, followed by one
  // empty line; only its first line is indented.
  TpvDevLog& AttachLog(const QString& pTexto);
  TpvDevLog& AttachOleArrayToLog(const QString& pNombre, const Variant& pVariant);
  TpvDevLog& PrintParams(const TParams* pParams);
  TpvDevLog& PrintOleVariant(const Variant& pParams, const QString& pTitulo);
  TpvDevLog& PrintCurrentRecord(const SClientDataSet* pDataset);
  TpvDevLog& Entra(const QString& pModulo);
  TpvDevLog& Sale(const QString& pModulo);

  // ---- Depth --------------------------------------------------------------------
  // The depth never goes below 0.
  TpvDevLog& SetProfundidad(int pValor);
  TpvDevLog& SubirProfundidad(int pValor = 1);
  TpvDevLog& BajarProfundidad(int pValor = 1);
  TpvDevLog& SetCaracterProfundidad(QChar pValor) { FCaracterProfundidad = pValor; return *this; }
  // Two indentation characters per level of depth.
  QString getCarcaterProfundidad() const;

  // ---- Whole list ---------------------------------------------------------------
  TpvDevLog& Clear(bool pBoclearErrors);
  TpvDevLog& ClearLog() { return Clear(true); }
  TpvDevLog& ClearErrors();
  // Every line ended by CR LF.
  QString GetLog() const;
  QString Text() const { return GetLog(); }
  bool HayLog() const { return !FlstLOG.isEmpty(); }
  const QStringList& Lineas() const { return FlstLOG; }

  // ---- Files --------------------------------------------------------------------
  // CodPrograma = pStCodProg; Archivo = Wrk/<code>.log in the suite's folder.
  TpvDevLog& setRutaArchivo(const QString& pStCodProg);
  // Writes the lines (debug mode only, when there are any) to Wrk/<code>.log,
  // or to Archivo when no code is given; Archivo becomes the written path.
  // Raises EFileError when the file cannot be written.
  TpvDevLog& GuardarLog(const QString& pStCodProg = QString());
  TpvDevLog& ShowLog();
  // When Archivo is set and "<Archivo without extension>.bgr" exists, the
  // request file is deleted and debug mode switched on.
  TpvDevLog& CheckDebugRequest();
  // Adds "Opciones" with "Debug" (toggles debug mode) and "Log File" (opens
  // the log file) to the screen's menu bar.
  TpvDevLog& ConfigurarMenuDebug(QMenuBar* pMainMenu);
  // The log file the "Log File" item opens; raises EQuelvoError with
  // "No se ha definido nombre de archivo o no existe archivo en la ruta
  // especificada" when there is none.
  QString ArchivoMenuLog() const;

  // "#,##0.##" under the locale.
  static QString FmtValor(double pValor);

  // ---- Errors (forwarded to the error list) -------------------------------------
  TpvDevLog& AddError(const QString& pMensaje, const QString& pClave = QString(),
                      const QString& pParametros = QString(), const QString& pModulo = QString());
  TpvDevLog& AddWarning(const QString& pMensaje, const QString& pClave = QString(),
                        const QString& pParametros = QString(), const QString& pModulo = QString());
  TpvDevLog& AppendErrors(const QString& pXML);
  QString GetXMLErrors() const { return FpvLogErrores->GetXMLErrors(); }
  bool HayErrores() { return FpvLogErrores->HayErrores(); }
  bool HayWarnings() { return FpvLogErrores->HayWarnings(); }
  bool HayErrorOAviso() const { return FpvLogErrores->HayErrorOAviso(); }
  TpvDevLog& ShowErrors(const QString& pNombreArchivo = QString(), const QString& pTipo = QString());
  TpvLogErrores& LogErrores() { return *FpvLogErrores; }


 private:
  class Enlace;
  static QString TextoValor(const Variant& pValor);
  QString Encabezado() const;
  QString MarcaHora() const;

  std::unique_ptr<IpvDevLog> FEnlace;  // what the error list sees of this trace log
  std::unique_ptr<TpvLogErrores> FpvLogErrores;
  QStringList FlstLOG;
  TTipoEntorno FEntorno = TTipoEntorno::teNoDefinido;
  bool FDebugMode = false;
  QString FArchivo;
  int FNivel = 0;
  QString FCodPrograma;
  int FProfundidad = 0;
  QChar FCaracterProfundidad = QLatin1Char(' ');
  QAction* FMenuDebug = nullptr;
};

}  // namespace quelvo

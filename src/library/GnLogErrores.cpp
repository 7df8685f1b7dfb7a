#include "library/GnLogErrores.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/QueryHelpers.h"
#include "util/DateTime.h"
#include "util/Masks.h"
#include "util/Paths.h"
#include "util/TpvUtils.h"

namespace quelvo {

namespace {

const QString kErrorGrabarLog = QStringLiteral("Error GrabarLog: ");

IAppServer& Servidor(SDCOMConnection* conexion, const QString& prefijo) {
  if (!conexion) throw EGnLogError(prefijo + QStringLiteral("no hay conexión con el servidor de aplicaciones"));
  try {
    return *conexion->Server();
  } catch (const EServerError& e) {
    throw EGnLogError(prefijo + e.Message());
  }
}

// Runs one statement on the server (EjecutarSQL: the statement and its values
// in order of first use of each parameter name, in one transaction); a
// result other than 1 raises prefijo + the server's message. Returns the rows
// the statement changed.
int EjecutarSQL(SDCOMConnection* conexion, const QString& sql, const VariantArray& valores, const QString& prefijo) {
  IAppServer& servidor = Servidor(conexion, prefijo);
  VariantArray entrada{sql};
  entrada << valores;
  Variant salida;
  QString error;
  Variant resultado;
  try {
    resultado = servidor.EjecutarSQL(VarFromArray(entrada), salida, error);
  } catch (const std::exception& e) {
    throw EGnLogError(prefijo + QString::fromUtf8(e.what()));
  }
  if (VarToInt(resultado) != 1) throw EGnLogError(prefijo + error);
  return VarIsEmptyOrNull(salida) ? 0 : VarToInt(salida);
}

QString Lineas(std::initializer_list<const char*> lineas) {
  QStringList texto;
  for (const char* l : lineas) texto << QString::fromUtf8(l);
  return texto.join('\n');
}

QString Clave(const QString& texto) { return UpperFull(texto.trimmed()); }

}  // namespace

TGnLogErrores::TGnLogErrores() { ReiniciarListaLocal(); }

TGnLogErrores::~TGnLogErrores() {
  try {
    if (!mPendientes.isEmpty() && mConexion) AplicarLogCache();
  } catch (...) {
  }
  try {
    CerrarBanderas();
  } catch (...) {
  }
}

// ---- Rules ------------------------------------------------------------------

QString TGnLogErrores::LimpiarMensaje(const QString& pStMensaje) {
  static const char* const kEtiquetas[] = {"[Phys]",
                                           "[ODBC]",
                                           "[Microsoft]",
                                           "[SQL Server Native Client 10.0]",
                                           "[SQL Server Native Client 11.0]",
                                           "[SQL Server Native Client 12.0]",
                                           "[SQL Server]",
                                           "dbo.",
                                           "[Firedac]"};
  QString texto = pStMensaje;
  for (const char* etiqueta : kEtiquetas) texto.remove(QString::fromLatin1(etiqueta), Qt::CaseInsensitive);
  return texto;
}

QString TGnLogErrores::TextoClave(const Variant& pVaCodigo) {
  if (VarIsNumeric(pVaCodigo)) return FormatFloat(QStringLiteral("0"), VarToDouble(pVaCodigo));
  return VarToStr(pVaCodigo);
}

QString TGnLogErrores::EntradaConClave(const Variant& pVaCodigo, const QString& pStMensaje) {
  return QStringLiteral("<b>") + TextoClave(pVaCodigo) + QStringLiteral(":</b>  ") + pStMensaje;
}

// ---- Local list -----------------------------------------------------------------

void TGnLogErrores::ReiniciarListaLocal() {
  if (!mCdsRptErrores) {
    mCdsRptErrores = std::make_unique<SClientDataSet>(QStringLiteral("CdsRptErrores"), nullptr);
    mCdsRptErrores->AddField(QStringLiteral("TXT_ERRO"), TFieldType::ftString, kAnchoListaLocal);
  }
  mCdsRptErrores->Close();
  mCdsRptErrores->CreateDataSet();
}

void TGnLogErrores::AgregarListaLocal(const QString& texto) {
  if (!mCdsRptErrores->Active()) mCdsRptErrores->CreateDataSet();
  mCdsRptErrores->AppendRecord({texto.left(kAnchoListaLocal)});
}

void TGnLogErrores::InicLog() {
  gBoCacheLogErrores = false;
  gBoIndErro = false;
  ReiniciarListaLocal();
}

void TGnLogErrores::GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro) {
  gBoIndErro = true;
  AgregarListaLocal(EntradaConClave(pVaCodigo, TrimText(LimpiarMensaje(pStMenErro))));
}

void TGnLogErrores::GrabarLogQ2Cli(const QString& pStMenErro) {
  gBoIndErro = true;
  AgregarListaLocal(TrimText(LimpiarMensaje(pStMenErro)));
}

void TGnLogErrores::CopiarErrores(const QString& pStErrores) {
  SClientDataSet aux(QStringLiteral("CdsRptErrorAux"), nullptr);
  aux.SetXMLData(pStErrores);
  for (aux.First(); !aux.Eof(); aux.Next()) AgregarListaLocal(aux.FieldByName(QStringLiteral("TEX_EROR"))->AsString());
}

// ---- Database log -------------------------------------------------------------------

void TGnLogErrores::Iniciar(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                            SDCOMConnection* pDataBase, const QString& pStCodUsua, double pDtFecProc,
                            qint32 pInThreadID) {
  // A log started anew first writes what an earlier buffered one still holds.
  if (!mPendientes.isEmpty() && mConexion) AplicarLogCache();
  gBoCacheLogErrores = false;
  if (gStCodUsua.trimmed().isEmpty()) gStCodUsua = pStCodUsua;
  gStCodProg = pStNomProg;
  gSmCodigoEmpresa = pSmCodigoEmpresa;
  gBoIndErro = false;
  ReiniciarListaLocal();
  mConexion = pDataBase;
  mDriver = UpperAscii(gStDriver.trimmed());
  mEncabezado = false;
  mPendientes.clear();
  if (gStCodProg.trimmed().isEmpty()) {
    QString ejecutable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    gStCodProg = ejecutable.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
  }
  if (gStCodProg.trimmed().isEmpty())
    throw EGnLogError(QStringLiteral(
        "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas."));
  const QString prefijo = QStringLiteral("Error al iniciar Log de Errores: ");
  try {
    const TServerResult r = Servidor(pDataBase, prefijo)
                                .OpenProvider(QStringLiteral("DtsPTemporal"),
                                              Lineas({"SELECT COD_PROG", "FROM GN_PROGR",
                                                      "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"}),
                                              {{QStringLiteral("PSTCODPROG"), gStCodProg.trimmed(), TFieldType::ftString}});
    if (!r.rows.isEmpty()) gStCodProg = VarToStr(r.rows[0][0]).trimmed();
  } catch (const EServerError& e) {
    throw EGnLogError(prefijo + e.Message());
  }
  gDtFecProc = pDtFecProc;
  gInRmtLogP = pInSessionID;
  gInRmtThrd = pInThreadID;
}

void TGnLogErrores::InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                            SDCOMConnection* pDataBase, const QString& pStCodUsua, double pDtFecProc, const QString&,
                            qint32 pInThreadID) {
  Iniciar(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pInThreadID);
}

void TGnLogErrores::InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                                 SDCOMConnection* pDataBase, const QString& pStCodUsua, double pDtFecProc,
                                 const QString&, qint32 pInThreadID) {
  Iniciar(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pInThreadID);
  gBoCacheLogErrores = true;
}

VariantArray TGnLogErrores::ClaveLog() const {
  return {gSmCodigoEmpresa, gInRmtLogP, Clave(gStCodUsua), Clave(gStCodProg)};
}

// The run's header row, written once, before its first message: a header
// that is already there (an earlier attempt) is left as it is.
void TGnLogErrores::AsegurarEncabezado() {
  if (mEncabezado) return;
  const QString sql = Lineas(
      {"INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, HOR_INIC, EST_PROC)",
       "SELECT :PST_ACT_USUA, :PDT_ACT_HORA, 'A', :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, :PST_COD_PROG, :PDT_FEC_PROC,",
       "       :PDT_ACT_HORA, 'E'",
       "FROM GN_EMPRE",
       "WHERE COD_EMPR = :PSM_COD_EMPR",
       "  AND NOT EXISTS (SELECT 1 FROM GN_LOGPR",
       "                  WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP",
       "                    AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
       "                    AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG))"});
  const VariantArray clave = ClaveLog();
  EjecutarSQL(mConexion, sql,
              {gStCodUsua.trimmed(), VarFromDate(Now()), clave[0], clave[1], clave[2], clave[3], VarFromDate(gDtFecProc)},
              kErrorGrabarLog);
  mEncabezado = true;
}

void TGnLogErrores::EscribirBaseDatos(const QString& entrada) {
  const QString texto = RecortarTextoLog(entrada);
  if (gBoCacheLogErrores) {
    mPendientes.push_back({Now(), texto});
    if (mPendientes.size() >= kFilasLogCache) AplicarLogCache();
    return;
  }
  const VariantArray clave = ClaveLog();
  qint64 conteo = 0;
  try {
    const TServerResult r = Servidor(mConexion, kErrorGrabarLog)
                                .OpenProvider(QStringLiteral("DtsPTemporal"),
                                              Lineas({"SELECT COUNT(COD_EMPR) AS CONTEO", "FROM GN_DLOGE",
                                                      "WHERE COD_EMPR = :PSM_COD_EMPR", "  AND RMT_LOGP = :PIN_RMT_LOGP",
                                                      "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
                                                      "  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)",
                                                      "  AND RMT_THRD = :PIN_RMT_THRD"}),
                                              {{QStringLiteral("PSM_COD_EMPR"), clave[0], TFieldType::ftSmallint},
                                               {QStringLiteral("PIN_RMT_LOGP"), clave[1], TFieldType::ftInteger},
                                               {QStringLiteral("PST_COD_USUA"), clave[2], TFieldType::ftString},
                                               {QStringLiteral("PST_COD_PROG"), clave[3], TFieldType::ftString},
                                               {QStringLiteral("PIN_RMT_THRD"), gInRmtThrd, TFieldType::ftInteger}});
    if (!r.rows.isEmpty() && !r.rows[0].isEmpty()) conteo = VarToInt64(r.rows[0][0]);
  } catch (const EServerError& e) {
    throw EGnLogError(kErrorGrabarLog + e.Message());
  }
  const bool ora = mDriver == QLatin1String("ORA");
  if (conteo <= 0) {
    AsegurarEncabezado();
    QString sql = Lineas({" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
                          "                       COD_EMPR, RMT_LOGP, COD_USUA, ", "                       COD_PROG, FEC_PROC, ",
                          "                       RMT_THRD, TXT_ERRO  "});
    if (ora) sql += QStringLiteral("\n, RMT_ERRO ");
    sql += '\n' + Lineas({") ", " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
                          "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ", "         :PST_COD_PROG, :PDT_FEC_PROC, ",
                          "         :PIN_RMT_THRD, :PST_TXT_ERRO  "});
    if (ora) sql += QStringLiteral("\n, :PIN_RMT_ERRO ");
    sql += QStringLiteral("\n) ");
    VariantArray valores{gStCodUsua.trimmed(), VarFromDate(Now()), QStringLiteral("A"), clave[0], clave[1], clave[2],
                         clave[3], VarFromDate(gDtFecProc), gInRmtThrd, texto};
    if (ora) valores << 0;
    EjecutarSQL(mConexion, sql, valores, kErrorGrabarLog);
    return;
  }
  const QString concatena =
      mDriver == QLatin1String("MSSQL")
          ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ")
          : QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ");
  const QString sql = QStringList{QStringLiteral(" UPDATE GN_DLOGE SET "), concatena,
                                  QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "),
                                  QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP "),
                                  QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "),
                                  QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "),
                                  QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ")}
                          .join('\n');
  EjecutarSQL(mConexion, sql, {texto, clave[0], clave[1], clave[2], clave[3], gInRmtThrd}, kErrorGrabarLog);
}

void TGnLogErrores::GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro) {
  gBoIndErro = true;
  EscribirBaseDatos(EntradaConClave(pVaCodigo, LimpiarMensaje(pStMenErro)));
}

void TGnLogErrores::GrabarLogQ2(const QString& pStMenErro) {
  gBoIndErro = true;
  EscribirBaseDatos(LimpiarMensaje(pStMenErro));
}

void TGnLogErrores::AplicarLogCache() {
  if (mPendientes.isEmpty()) return;
  AsegurarEncabezado();
  const bool ora = mDriver == QLatin1String("ORA");
  const QString columnas =
      QStringLiteral("(ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO") +
      (ora ? QStringLiteral(", RMT_ERRO)") : QStringLiteral(")"));
  const VariantArray clave = ClaveLog();
  // One statement for every pending row: the database takes all of them or
  // none, so a failure in the middle leaves nothing half written.
  QStringList filas;
  VariantArray valores;
  for (int i = 0; i < mPendientes.size(); ++i) {
    const QString n = QString::number(i);
    filas << QStringLiteral("(:PST_ACT_USUA, :PDT_ACT_HORA_%1, 'A', :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "
                            ":PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_THRD, :PST_TXT_ERRO_%1%2)")
                 .arg(n, ora ? QStringLiteral(", 0") : QString());
    if (i == 0)
      valores << gStCodUsua.trimmed() << VarFromDate(mPendientes[i].hora) << clave[0] << clave[1] << clave[2] << clave[3]
              << VarFromDate(gDtFecProc) << gInRmtThrd << mPendientes[i].texto;
    else
      valores << VarFromDate(mPendientes[i].hora) << mPendientes[i].texto;
  }
  QString sql;
  if (ora) {
    sql = QStringLiteral("INSERT ALL");
    for (const QString& fila : filas) sql += QStringLiteral("\n INTO GN_DLOGE ") + columnas + QStringLiteral(" VALUES ") + fila;
    sql += QStringLiteral("\nSELECT 1 FROM DUAL");
  } else {
    sql = QStringLiteral("INSERT INTO GN_DLOGE ") + columnas + QStringLiteral("\nVALUES ") + filas.join(QStringLiteral(",\n       "));
  }
  EjecutarSQL(mConexion, sql, valores, kErrorGrabarLog);
  mPendientes.clear();
}

void TGnLogErrores::GrabarTitulo(const QString& pStMenErro) {
  if (gTxArcErro.trimmed().isEmpty()) throw EFileError(QStringLiteral("No se ha definido el archivo de errores"));
  QFile archivo(gTxArcErro);
  if (!archivo.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EFileError(QStringLiteral("No se puede escribir el archivo %1: %2").arg(gTxArcErro, archivo.errorString()));
  const QByteArray linea = (pStMenErro + QStringLiteral(" \r\n")).toUtf8();
  if (archivo.write(linea) != linea.size() || !archivo.flush())
    throw EFileError(QStringLiteral("No se puede escribir el archivo %1: %2").arg(gTxArcErro, archivo.errorString()));
}

void TGnLogErrores::CerrarLog(double, double& pDtHorFina) {
  if (!mPendientes.isEmpty() && mConexion) AplicarLogCache();
  pDtHorFina = Now();
  if (mEncabezado && mConexion) {
    const VariantArray clave = ClaveLog();
    EjecutarSQL(mConexion,
                Lineas({"UPDATE GN_LOGPR SET HOR_FINA = :PDT_HOR_FINA", "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP",
                        "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
                        "  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"}),
                {VarFromDate(pDtHorFina), clave[0], clave[1], clave[2], clave[3]}, kErrorGrabarLog);
  }
}

// ---- Cleanup ----------------------------------------------------------------------------

void TGnLogErrores::LimpiarLogErrores(SDCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                      const QString& pStCodUsua, const QString& pStCodProg) {
  const VariantArray valores{pSmCodEmpr, pInSessionID, Clave(pStCodUsua), Clave(pStCodProg)};
  const QString condicion = QStringLiteral(
      "  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = "
      "UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
  EjecutarSQL(pDcomCnction, QStringLiteral(" DELETE FROM GN_DLOGE") + condicion, valores,
              QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
  EjecutarSQL(pDcomCnction, QStringLiteral(" DELETE FROM GN_LOGPR") + condicion, valores,
              QStringLiteral("Error al Borrar el Log de Errores: "));
}

void TGnLogErrores::LimpiarRegistroProc(SDCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                        const QString& pStCodUsua, const QString& pStCodProg) {
  EjecutarSQL(pDcomCnction,
              QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND "
                             "       (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER "
                             "(:PST_COD_PROG)) "),
              {pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg}, QStringLiteral("Error al Borrar el Registro del Proceso: "));
}

// ---- Flags log ------------------------------------------------------------------------------

void TGnLogErrores::InicBanderas(const QString& pStArchivoBanderas, QSqlDatabase& pDataBase, const QString& pStCodUsua,
                                 double pDtFecProc) {
  CerrarBanderas();
  QDir().mkpath(QFileInfo(pStArchivoBanderas).absolutePath());
  mBaseBanderas = &pDataBase;
  if (gStCodProg.trimmed().isEmpty()) {
    QString ejecutable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    gStCodProg = ejecutable.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
  }
  if (gStCodUsua.trimmed().isEmpty()) gStCodUsua = pStCodUsua;
  gDtFecProc = pDtFecProc;
  gDataIB = VarFromArray({gSmCodigoEmpresa, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")});
  gTxArcBand = pStArchivoBanderas;
  mArchivoBanderas.setFileName(pStArchivoBanderas);
  if (!mArchivoBanderas.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EFileError(
        QStringLiteral("No se puede escribir el archivo %1: %2").arg(pStArchivoBanderas, mArchivoBanderas.errorString()));
  gBoBanderasAbierto = true;
}

void TGnLogErrores::GenerarBandera(const QString& pStMenBand) {
  if (!gBoBanderasAbierto || !mBaseBanderas)
    throw EGnLogError(QStringLiteral("El Log de Banderas no ha sido iniciado"));
  const QByteArray linea = (pStMenBand + QStringLiteral("\r\n")).toUtf8();
  if (mArchivoBanderas.write(linea) != linea.size() || !mArchivoBanderas.flush())
    throw EFileError(QStringLiteral("No se puede escribir el archivo %1: %2").arg(gTxArcBand, mArchivoBanderas.errorString()));
  const qint32 numero = TGnQueryHelpers::GenerarRMT(*mBaseBanderas, gDataIB);
  auto fecha = [](double dias) {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0))
        .addMSecs(qint64(std::llround(dias * kMSecsPerDay)))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  QSqlQuery q(*mBaseBanderas);
  q.prepare(QStringLiteral(
      "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_FLAG, "
      "TXT_FLAG) VALUES(:PSTACT_USUA, :PDTACT_HORA, :PSTACT_ESTA, :PSMCOD_EMPR, :PINRMT_LOGP, :PSTCOD_USUA, "
      ":PSTCOD_PROG, :PDTFEC_PROC, :PINRMT_FLAG, :PSTTXT_FLAG)"));
  q.bindValue(QStringLiteral(":PSTACT_USUA"), gStCodUsua);
  q.bindValue(QStringLiteral(":PDTACT_HORA"), fecha(Now()));
  q.bindValue(QStringLiteral(":PSTACT_ESTA"), QStringLiteral("A"));
  q.bindValue(QStringLiteral(":PSMCOD_EMPR"), int(gSmCodigoEmpresa));
  q.bindValue(QStringLiteral(":PINRMT_LOGP"), gInRmtLogP);
  q.bindValue(QStringLiteral(":PSTCOD_USUA"), gStCodUsua);
  q.bindValue(QStringLiteral(":PSTCOD_PROG"), gStCodProg);
  q.bindValue(QStringLiteral(":PDTFEC_PROC"), fecha(gDtFecProc));
  q.bindValue(QStringLiteral(":PINRMT_FLAG"), numero);
  q.bindValue(QStringLiteral(":PSTTXT_FLAG"), pStMenBand);
  if (!q.exec()) throw EGnLogError(QStringLiteral("Error GenerarBandera: ") + q.lastError().text());
}

void TGnLogErrores::CerrarBanderas(double, double) {
  if (mArchivoBanderas.isOpen()) mArchivoBanderas.close();
  gBoBanderasAbierto = false;
  mBaseBanderas = nullptr;
}

// ---- Error report -----------------------------------------------------------------------------

bool TGnLogErrores::RptErroresGetValue(const QString& VarName, Variant& Value) const {
  const QString nombre = VarName.trimmed();
  auto es = [&](const char* n) { return nombre.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (es("gStCodUsua")) Value = gStCodUsua;
  else if (es("gStNomProg")) Value = gStCodProg;
  else if (es("gStTituloReporte")) Value = gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
  else if (es("gStRptDefinicion")) Value = gStRptDefinicion;
  else return false;
  return true;
}

QStringList TGnLogErrores::TextosRptError(SDCOMConnection* pDcomCnction, qint32 pInSessionID) const {
  QStringList textos;
  if (mCdsRptErrores->Active())
    for (int i = 0; i < mCdsRptErrores->RecordCount(); ++i) textos << VarToStr(mCdsRptErrores->VisibleValue(i, 0));
  if (!pDcomCnction) return textos;
  const TServerResult r = Servidor(pDcomCnction, QString())
                              .OpenProvider(QStringLiteral("DtsPGnDloge"), QString(),
                                            {{QStringLiteral("PSM_COD_EMPR"), gSmCodigoEmpresa, TFieldType::ftSmallint},
                                             {QStringLiteral("PIN_RMT_LOGP"), pInSessionID, TFieldType::ftInteger},
                                             {QStringLiteral("PST_COD_PROG"), gStCodProg, TFieldType::ftString}});
  const int columna = r.FieldIndex(QStringLiteral("TXT_ERRO"));
  for (const auto& fila : r.rows) textos << VarToStr(fila.value(columna));
  return textos;
}

namespace {
TVisorRptError& Visor() {
  static TVisorRptError visor;
  return visor;
}
}  // namespace

void TGnLogErrores::SetVisorRptError(TVisorRptError visor) { Visor() = std::move(visor); }

TDatosRptError TGnLogErrores::GenerarRptError(qint32 pInSessionID, SClientDataSet* pQryGnEmpre, bool) {
  TDatosRptError datos;
  Variant valor;
  RptErroresGetValue(QStringLiteral("gStTituloReporte"), valor);
  datos.titulo = VarToStr(valor);
  datos.definicion = gStRptDefinicion;
  datos.usuario = gStCodUsua;
  datos.programa = gStCodProg;
  if (pQryGnEmpre && pQryGnEmpre->Active() && !pQryGnEmpre->IsEmpty()) {
    auto campo = [&](const char* nombre) { return pQryGnEmpre->FindField(QString::fromLatin1(nombre)); };
    if (TField* f = campo("NOM_EMPR")) datos.nomEmpr = TrimText(f->AsString());
    if (TField* f = campo("NIT_EMPR")) datos.nitEmpr = TrimText(f->AsString());
    if (TField* f = campo("PAI_EMPR")) datos.paiEmpr = f->Value();
    if (TField* f = campo("BMP_REPO")) datos.logo = f->AsBytes();
  }
  datos.textos = TextosRptError(pQryGnEmpre ? pQryGnEmpre->RemoteServer() : nullptr, pInSessionID);
  if (Visor()) {
    Visor()(datos);
    return datos;
  }
  QStringList lineas{datos.nomEmpr, QStringLiteral("NIT: ") + datos.nitEmpr, datos.titulo, datos.definicion,
                     QStringLiteral("Fecha: ") + DateTimeToStr(Now()), QString()};
  static const QRegularExpression marcas(QStringLiteral("</?b>"), QRegularExpression::CaseInsensitiveOption);
  for (QString texto : datos.textos) lineas << texto.remove(marcas);
  lineas << QString() << QStringLiteral("QuelvO: ") + datos.programa << QStringLiteral("Usuario: ") + datos.usuario;
  const QString archivo = RutaLocalSuite(QStringLiteral("Tmp/ERRORES_") + NombreArchivoSeguro(gStCodProg.trimmed()) + '_' +
                                             TextoFechaHora(Now(), false, true) + QStringLiteral(".txt"),
                                         true);
  AbrirArchivoTexto(GuardarTexto(lineas.join(QStringLiteral("\r\n")), archivo));
  return datos;
}

}  // namespace quelvo

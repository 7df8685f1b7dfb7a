// Query helpers of the general library.
#include "library/QueryHelpers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QDateTime>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"

namespace quelvo {

namespace {

bool IsIntegerKind(const Variant& v) {
  switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// The integer kinds that are sent as 32-bit integers when the parameter
// has no declared type (signed 32- and 64-bit integers keep their own kind).
bool IsNarrowIntegerKind(const Variant& v) {
  switch (v.typeId()) {
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Whether a new value equals the parameter's current one.
bool SameValue(const Variant& current, const Variant& wanted) {
  if (VarIsEmptyOrNull(current)) return false;
  try {
    const bool numeric = (VarIsNumeric(current) || VarIsDate(current)) && (VarIsNumeric(wanted) || VarIsDate(wanted));
    if (numeric) return VarToDouble(current) == VarToDouble(wanted);
    return VarToStr(current) == VarToStr(wanted);
  } catch (const std::exception&) {
    return false;
  }
}

// Stores a value as the parameter's declared type says; untyped parameters
// follow the value's own type.
void StoreParam(TParam* p, const Variant& v) {
  if (VarIsEmptyOrNull(v)) {
    p->Clear();
    return;
  }
  if (p->TypeDeclared()) {
    switch (p->DataType()) {
      case TFieldType::ftString:
      case TFieldType::ftFixedChar:
      case TFieldType::ftMemo:
        p->SetAsString(VarToStr(v));
        return;
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger: {
        // A whole number that does not fit the declared width is bound
        // whole: cut to the width it could name another row (65593 as a
        // 16-bit company code is company 57).
        const qint64 n = VarToInt64(v);
        if (p->DataType() == TFieldType::ftSmallint && n >= INT16_MIN && n <= INT16_MAX)
          p->SetAsSmallInt(qint16(n));
        else if (n >= INT32_MIN && n <= INT32_MAX)
          p->SetAsInteger(qint32(n));
        else
          p->SetValue(Variant(qlonglong(n)));
        return;
      }
      case TFieldType::ftFloat:
        p->SetAsFloat(VarToDouble(v));
        return;
      case TFieldType::ftDateTime:
        p->SetAsDateTime(VarToDate(v));
        return;
      default:
        // Other declared types (a 64-bit integer among them) take the
        // value by its own kind, below.
        break;
    }
  }
  if (v.typeId() == QMetaType::Short) {
    p->SetAsSmallInt(qint16(v.toInt()));
  } else if (IsNarrowIntegerKind(v)) {
    // Short integers, bytes, words, long words and unsigned 64-bit values go
    // as 32-bit integers; one too large for that keeps its own value rather
    // than being cut.
    const qint64 n = v.typeId() == QMetaType::ULongLong ? qint64(std::min<quint64>(v.toULongLong(), quint64(INT64_MAX)))
                                                         : v.toLongLong();
    if (n >= INT32_MIN && n <= INT32_MAX) p->SetAsInteger(qint32(n));
    else p->SetValue(v);
  } else if (IsIntegerKind(v)) {
    // Signed 32- and 64-bit integers keep their own value and kind.
    p->SetValue(v);
  } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) p->SetAsFloat(v.toDouble());
  else if (VarIsDate(v)) p->SetAsDateTime(VarToDate(v));
  else if (VarIsText(v)) p->SetAsString(v.toString());
  else p->SetValue(v);
}

QString RightTrimmed(const QString& text) {
  QString t = text;
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

// A plain SQL name: letters, digits and "_", starting with a letter or "_".
bool IsSqlName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(name).hasMatch();
}

// An ORDER BY list of column names, each with an optional ASC or DESC.
bool IsOrderList(const QString& list) {
  static const QRegularExpression re(QStringLiteral(
      "^\\s*[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?(\\s*,\\s*[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?)*\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(list).hasMatch();
}

}  // namespace

// ---- Direct queries ---------------------------------------------------------------------

TGnDirectQuery::TGnDirectQuery(const QString& name, QSqlDatabase* database)
    : mName(name), mDatabase(database), mParams(std::make_unique<TParams>()) {}

TGnDirectQuery::~TGnDirectQuery() = default;

void TGnDirectQuery::SetSQL(const QString& statement) {
  Close();
  mSQL = statement;
  mParams->Rebuild(ParseStatementParams(statement));
}

TParam* TGnDirectQuery::ParamByName(const QString& name) {
  TParam* p = mParams->FindParam(name);
  if (!p) throw EGnQueryError(QStringLiteral("%1: parámetro '%2' no encontrado").arg(mName, name));
  return p;
}

void TGnDirectQuery::Close() {
  mActive = false;
  mNames.clear();
  mRows.clear();
  mCursor = 0;
}

namespace {

// The database form of a value: dates as the canonical text of the schema.
QVariant DatabaseValue(const Variant& v) {
  if (VarIsEmptyOrNull(v)) return QVariant();
  if (VarIsDate(v)) {
    const double days = VarToDate(v);
    const qint64 ms = qint64(std::llround(days * 86400000.0));
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  return v;
}

}  // namespace

void TGnDirectQuery::Open() {
  if (mActive) return;
  if (!mDatabase || !mDatabase->isOpen())
    throw EGnQueryError(QStringLiteral("La consulta %1 no tiene una conexión abierta").arg(mName));
  QSqlQuery q(*mDatabase);
  q.setForwardOnly(true);
  if (!q.prepare(mSQL)) throw EGnQueryError(q.lastError().text());
  for (int i = 0; i < mParams->Count(); ++i) {
    const TParam* p = mParams->Items(i);
    q.bindValue(QLatin1Char(':') + p->Name(), DatabaseValue(p->Value()));
  }
  if (!q.exec()) throw EGnQueryError(q.lastError().text());
  QStringList names;
  QVector<QVector<Variant>> rows;
  if (q.isSelect()) {
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    while (q.next()) {
      QVector<Variant> row(rec.count());
      for (int i = 0; i < rec.count(); ++i) row[i] = q.isNull(i) ? VarNull() : q.value(i);
      rows.push_back(std::move(row));
    }
  }
  mNames = names;
  mRows = std::move(rows);
  mCursor = 0;
  mActive = true;
}

Variant TGnDirectQuery::FieldValue(const QString& name) const {
  if (Eof()) return VarNull();
  for (int i = 0; i < mNames.size(); ++i)
    if (mNames.at(i).compare(name, Qt::CaseInsensitive) == 0) return mRows.at(mCursor).value(i);
  throw EGnQueryError(QStringLiteral("%1: campo '%2' no encontrado").arg(mName, name));
}

TGnQueryHelpers::TGnQueryHelpers() {
  struct TGeo {
    std::unique_ptr<SClientDataSet>& ds;
    const char* name;
    const char* sql;
    const char* filter;
  };
  TGeo geo[] = {
      {mQryPais, "QryPais", "select * from gn_paise", "cod_pais > 0"},
      {mQryDpto, "QryDpto", "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0", "cod_dpto > 0"},
      {mQryMpio, "QryMpio",
       "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
       "cod_mpio > 0"},
      {mQryLoca, "QryLoca", "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
       "cod_loca > 0"},
  };
  for (TGeo& g : geo) {
    g.ds = std::make_unique<SClientDataSet>(QString::fromLatin1(g.name), nullptr);
    g.ds->SetProviderName(QStringLiteral("DtsPTemporal"));
    g.ds->SetCommandText(QString::fromLatin1(g.sql) + QLatin1Char('\n'));
    g.ds->SetFilter(QString::fromLatin1(g.filter));
    g.ds->SetFiltered(true);
  }
  // The fixed field lists of the countries, departments and municipalities,
  // with the labels a lookup grid shows; the localities keep the columns the
  // statement returns.
  using F = TFieldType;
  SClientDataSet& pais = *mQryPais;
  pais.AddField(QStringLiteral("cod_pais"), F::ftSmallint, 0, QStringLiteral("Pais"));
  pais.AddField(QStringLiteral("nom_pais"), F::ftString, 40, QStringLiteral("Nombre Pais"));
  pais.AddField(QStringLiteral("abr_pais"), F::ftString, 8);
  pais.AddField(QStringLiteral("ind_pais"), F::ftInteger);
  pais.AddField(QStringLiteral("cod_mone"), F::ftSmallint);
  pais.AddField(QStringLiteral("act_usua"), F::ftString, 8);
  pais.AddField(QStringLiteral("act_hora"), F::ftDateTime);
  pais.AddField(QStringLiteral("act_esta"), F::ftString, 1);
  SClientDataSet& dpto = *mQryDpto;
  dpto.AddField(QStringLiteral("cod_dpto"), F::ftSmallint);
  dpto.AddField(QStringLiteral("nom_mpio"), F::ftString, 30, QStringLiteral("Nombre Departamento"));
  dpto.AddField(QStringLiteral("cod_pais"), F::ftSmallint);
  SClientDataSet& mpio = *mQryMpio;
  mpio.AddField(QStringLiteral("cod_pais"), F::ftSmallint);
  mpio.AddField(QStringLiteral("cod_dpto"), F::ftSmallint);
  mpio.AddField(QStringLiteral("cod_mpio"), F::ftSmallint);
  mpio.AddField(QStringLiteral("nom_mpio"), F::ftString, 30);
}

TGnQueryHelpers::~TGnQueryHelpers() = default;

// ---- Re-running a query ----------------------------------------------------------------

void TGnQueryHelpers::ReConsultar(SClientDataSet* pDataSet, const VariantArray& pParams) {
  ReConsultar(pDataSet, pParams, false);
}

// The same rule for client datasets and direct queries.
template <class TQuery>
void ReConsultarQuery(TQuery* pQuery, const VariantArray& pParams, bool pForzar) {
  TParams* params = pQuery->Params();
  bool rerun = pForzar || !pQuery->Active() || pParams.isEmpty();
  if (!rerun) {
    for (int i = 0; i < pParams.size(); ++i) {
      const Variant& v = pParams.at(i);
      if (VarIsEmptyOrNull(v) || i >= params->Count() || !SameValue(params->Items(i)->Value(), v)) {
        rerun = true;
        break;
      }
    }
  }
  if (rerun) {
    pQuery->Close();
    const int given = std::min<int>(int(pParams.size()), params->Count());
    for (int i = 0; i < given; ++i) StoreParam(params->Items(i), pParams.at(i));
    // The parameters the list gave are bound, Null included; one it did not
    // reach and that holds no value is a caller's mistake.
    for (int i = given; i < params->Count(); ++i) {
      if (params->Items(i)->IsNull())
        throw EGnQueryError(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                .arg(i + 1)
                                .arg(pQuery->Name()));
    }
    pQuery->Open();
  }
  if (pQuery->Active() && !pQuery->IsEmpty()) pQuery->First();
}

void TGnQueryHelpers::ReConsultar(SClientDataSet* pDataSet, const VariantArray& pParams, bool pForzar) {
  ReConsultarQuery(pDataSet, pParams, pForzar);
}

void TGnQueryHelpers::ReConsultar(TGnDirectQuery* pQuery, const VariantArray& pParams) {
  ReConsultarQuery(pQuery, pParams, false);
}

void TGnQueryHelpers::ReConsultar(TGnDirectQuery* pQuery, const VariantArray& pParams, bool pForzar) {
  ReConsultarQuery(pQuery, pParams, pForzar);
}

// ---- WHERE and ORDER BY ----------------------------------------------------------------

QString TGnQueryHelpers::SentenciaWhere(const QString& pStCommandText) {
  const QString upper = pStCommandText.toUpper();
  const int p = int(upper.indexOf(QLatin1String("WHERE")));  // 0-based
  if (p < 0) return QString();
  int end = int(pStCommandText.size());  // 1-based position of the last character
  const int group = int(upper.indexOf(QLatin1String("GROUP BY")));
  if (group >= 0) end = group;  // 1-based position of the character before it
  const int order = int(upper.indexOf(QLatin1String("ORDER BY")));
  if (order >= 0) end = order;
  // From the keyword, (end - position) characters: up to the character
  // before the end position.
  const int count = end - (p + 1);
  if (count <= 0) return QString();
  return pStCommandText.mid(p, count);
}

QString TGnQueryHelpers::SentenciaWhere(const SClientDataSet* pQry) { return SentenciaWhere(pQry->CommandText()); }

QString TGnQueryHelpers::StatementWithOrder(const QString& pStStatement, const QString& pStFiltro) {
  const QString filtro = pStFiltro.trimmed();
  if (!filtro.isEmpty() && !IsOrderList(filtro))
    throw EGnQueryError(QStringLiteral("Orden de consulta inválido: %1").arg(filtro));
  QString statement = pStStatement;
  const int at = int(statement.toUpper().indexOf(QLatin1String("ORDER BY")));
  if (at >= 0) {
    // Everything before the old order, as one line.
    statement = statement.left(at);
    statement.replace(QLatin1String("\r\n"), QLatin1String(" "));
    statement.replace(QLatin1Char('\n'), QLatin1Char(' '));
    statement.replace(QLatin1Char('\r'), QLatin1Char(' '));
    statement += QLatin1Char('\n');
  } else if (!statement.isEmpty() && !statement.endsWith(QLatin1Char('\n'))) {
    statement += QLatin1Char('\n');
  }
  if (!filtro.isEmpty()) statement += QStringLiteral(" ORDER BY ") + filtro + QLatin1Char('\n');
  return statement;
}

void TGnQueryHelpers::VerOrden(TGnDirectQuery* pQuery, const QString& pStFiltro) {
  const QString statement = StatementWithOrder(pQuery->SQL(), pStFiltro);
  pQuery->Close();
  pQuery->SetSQL(statement);
  pQuery->Open();
}

void TGnQueryHelpers::VerOrden(SClientDataSet* pQuery, const QString& pStFiltro) {
  const QString statement = StatementWithOrder(pQuery->CommandText(), pStFiltro);
  pQuery->Close();
  pQuery->SetCommandText(statement);
  pQuery->Open();
}

// ---- Grid column, dataset by owner ---------------------------------------------------

int TGnQueryHelpers::NumeroColumna(const QStringList& columnFields, const QString& NomCampo) {
  for (int i = 0; i < columnFields.size(); ++i)
    if (columnFields.at(i) == NomCampo) return i;
  throw EGnQueryError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(columnFields.size()));
}


SClientDataSet* TGnQueryHelpers::BuscarDataset(SClientDataSet* pDataset) {
  if (!pDataset) return nullptr;
  QObject* owner = pDataset->parent();
  if (!owner || !owner->objectName().contains(QLatin1Char('_'))) return pDataset;
  QObjectList candidates;
  if (QCoreApplication* app = QCoreApplication::instance()) candidates = app->children();
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets()) candidates << w;
  for (QObject* c : candidates) {
    if (c->objectName() != owner->objectName()) continue;
    if (auto* found = c->findChild<SClientDataSet*>(pDataset->Name())) return found;
  }
  return pDataset;
}

// ---- Place names ---------------------------------------------------------------------

void TGnQueryHelpers::LocalQuerys(SDCOMConnection* DComConnection, const Variant& Pais, const Variant& Dpto,
                                  const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                                  QString& NomMpio, QString& NomLoca) {
  for (SClientDataSet* ds : {mQryPais.get(), mQryDpto.get(), mQryMpio.get(), mQryLoca.get()}) {
    if (ds->Active()) continue;
    ds->SetRemoteServer(DComConnection);
    ds->Open();
  }
  auto name = [](SClientDataSet* ds, const char* keys, const VariantArray& values, const char* field) -> QString {
    for (const Variant& v : values)
      if (VarIsEmptyOrNull(v)) return QString();
    if (!ds->Locate(QString::fromLatin1(keys), values.size() == 1 ? values.front() : VarFromArray(values)))
      return QString();
    return RightTrimmed(ds->FieldByName(QString::fromLatin1(field))->AsString());
  };
  const QString none = QStringLiteral("NO EXISTE");
  auto orNone = [&none](const QString& found, bool hit) { return hit ? found : none; };
  auto located = [](SClientDataSet* ds, const char* keys, const VariantArray& values) {
    for (const Variant& v : values)
      if (VarIsEmptyOrNull(v)) return false;
    return ds->Locate(QString::fromLatin1(keys), values.size() == 1 ? values.front() : VarFromArray(values));
  };

  bool hit = located(mQryPais.get(), "cod_pais", {Pais});
  NomPais = orNone(hit ? name(mQryPais.get(), "cod_pais", {Pais}, "nom_pais") : QString(), hit);
  hit = located(mQryDpto.get(), "cod_pais;cod_dpto", {Pais, Dpto});
  NomDpto = orNone(hit ? name(mQryDpto.get(), "cod_pais;cod_dpto", {Pais, Dpto}, "nom_mpio") : QString(), hit);
  hit = located(mQryMpio.get(), "cod_pais;cod_dpto;cod_mpio", {Pais, Dpto, Mpio});
  NomMpio = orNone(hit ? name(mQryMpio.get(), "cod_pais;cod_dpto;cod_mpio", {Pais, Dpto, Mpio}, "nom_mpio") : QString(),
                   hit);
  NomLoca.clear();
  if (!VarIsEmptyOrNull(Loca)) {
    hit = located(mQryLoca.get(), "cod_pais;cod_dpto;cod_mpio;cod_loca", {Pais, Dpto, Mpio, Loca});
    if (hit)
      NomLoca = name(mQryLoca.get(), "cod_pais;cod_dpto;cod_mpio;cod_loca", {Pais, Dpto, Mpio, Loca}, "nom_mpio");
    else if (VarToDouble(Loca) != 0)
      NomLoca = none;
  }
}

// ---- Political division through the server ---------------------------------------------

void TGnQueryHelpers::DiviPol(SDCOMConnection* pDcomCnction, SClientDataSet* pDataSet, const VariantArray& pCodigos,
                              const QStringList& pCampos) {
  VariantArray input;
  for (const Variant& v : pCodigos) input << (VarIsEmptyOrNull(v) ? Variant(0) : v);
  Variant output = VarFromArray(VariantArray());
  QString error;
  const Variant result = pDcomCnction->Server()->DiviPol(VarFromArray(input), output, error);
  if (VarIsEmptyOrNull(result) || VarToInt(result) != 0) throw EGnQueryError(error);
  const VariantArray answers = VarToArray(output);
  for (int i = 0; i < pCampos.size(); ++i)
    pDataSet->FieldByName(pCampos.at(i))->SetAsString(VarToStr(answers.value(i)));
}

// ---- Next number of a sequence -----------------------------------------------------------

qint32 TGnQueryHelpers::GenerarRMT(QSqlDatabase& DBGnLibre, const Variant& pDataIn) {
  const VariantArray in = VarToArray(pDataIn);
  if (in.size() < 3) throw EGnQueryError(QStringLiteral("GenerarRMT necesita empresa, tabla y columna"));
  const qint16 empresa = qint16(VarToInt(in.at(0)));
  const QString tabla = VarToStr(in.at(1)).trimmed();
  const QString columna = VarToStr(in.at(2)).trimmed();
  // The names become part of the statement: only plain SQL names are taken.
  if (!IsSqlName(tabla) || !IsSqlName(columna))
    throw EGnQueryError(QStringLiteral("Nombre de tabla o columna inválido para GenerarRMT: %1.%2").arg(tabla, columna));

  auto fail = [&DBGnLibre](const QSqlQuery& q) -> EGnQueryError {
    return EGnQueryError(q.lastError().text().isEmpty() ? DBGnLibre.lastError().text() : q.lastError().text());
  };
  const bool sqlite = DBGnLibre.driverName().contains(QLatin1String("SQLITE"), Qt::CaseInsensitive);

  // One transaction, with the counter table locked for writing before it is
  // read: a second caller waits and then reads the number written here.
  QSqlQuery q(DBGnLibre);
  if (sqlite) {
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw fail(q);
  } else {
    if (!DBGnLibre.transaction()) throw EGnQueryError(DBGnLibre.lastError().text());
    if (!q.exec(QStringLiteral("LOCK TABLE GN_CORMT IN SHARE ROW EXCLUSIVE MODE"))) {
      const EGnQueryError e = fail(q);
      DBGnLibre.rollback();
      throw e;
    }
  }
  auto rollback = [&]() {
    QSqlQuery r(DBGnLibre);
    if (sqlite) r.exec(QStringLiteral("ROLLBACK"));
    else DBGnLibre.rollback();
  };
  try {
    auto prepare = [&](QSqlQuery& s, const QString& sql) {
      if (!s.prepare(sql)) throw fail(s);
    };
    QSqlQuery counter(DBGnLibre);
    prepare(counter, QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND "
                                    " (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "));
    counter.bindValue(QStringLiteral(":P_COD_EMPR"), int(empresa));
    counter.bindValue(QStringLiteral(":P_NOM_TABL"), tabla);
    if (!counter.exec()) throw fail(counter);
    const bool hasRow = counter.next();
    const QVariant stored = hasRow ? counter.value(0) : QVariant();
    counter.finish();

    QSqlQuery highest(DBGnLibre);
    prepare(highest, QStringLiteral(" SELECT MAX (") + columna + QStringLiteral(") AS SECUENCIAL ") +
                         QStringLiteral(" FROM ") + tabla + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) "));
    highest.bindValue(QStringLiteral(":P_COD_EMPR"), int(empresa));
    if (!highest.exec()) throw fail(highest);
    qint64 inUse = 0;
    if (highest.next() && !highest.value(0).isNull()) inUse = highest.value(0).toLongLong();
    highest.finish();

    qint64 next = 0;
    QSqlQuery write(DBGnLibre);
    if (hasRow && !stored.isNull()) {
      qint64 m = stored.toLongLong();
      if (inUse > m) m = inUse;
      next = m + 1;
    } else {
      next = inUse + 1;
    }
    // A counter row whose number is empty is updated, never doubled.
    if (hasRow) {
      prepare(write, QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND "
                                    " (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "));
    } else {
      prepare(write, QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "));
    }
    write.bindValue(QStringLiteral(":P_COD_EMPR"), int(empresa));
    write.bindValue(QStringLiteral(":P_NOM_TABL"), tabla);
    write.bindValue(QStringLiteral(":P_RMT_MAXI"), next);
    if (!write.exec()) throw fail(write);
    write.finish();

    QSqlQuery commit(DBGnLibre);
    if (sqlite) {
      if (!commit.exec(QStringLiteral("COMMIT"))) throw fail(commit);
    } else if (!DBGnLibre.commit()) {
      throw EGnQueryError(DBGnLibre.lastError().text());
    }
    return qint32(next);
  } catch (...) {
    rollback();
    throw;
  }
}

}  // namespace quelvo

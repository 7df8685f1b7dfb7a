// Server methods of the embedded server, called by name on the server object.
#include <QDate>

#include "server/EmbeddedServerImpl.h"
#include "util/DateTime.h"

namespace quelvo {

namespace {

Variant At(const VariantArray& a, int i) { return i < a.size() ? a[i] : VarEmpty(); }

QString Unquote(QString s) {
  s = s.trimmed();
  if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"')) s = s.mid(1, s.size() - 2);
  return s.trimmed();
}

}  // namespace

// output[0]: the paths of the programs, in the order asked, as a
// comma-separated list of double-quoted items (an unknown program gives an
// empty item). The credentials are not kept or written anywhere.
Variant TEmbeddedServer::BuscarPathProgramaArreglo(const Variant& programs, const Variant&, const Variant&,
                                                   const Variant&, Variant& output) {
  try {
    QStringList items;
    for (const Variant& p : VarToArray(programs)) {
      const QString code = Unquote(VarToStr(p));
      const TServerResult r = mSession->Select(
          QStringLiteral("SELECT RUT_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(:P_COD_PROG)"),
          {{"P_COD_PROG", code, TFieldType::ftString}});
      QString path = r.rows.isEmpty() ? QString() : VarToStr(r.rows[0][0]).trimmed();
      items << '"' + path.replace('"', "\"\"") + '"';
    }
    output = VarFromArray({items.join(',')});
    return 0;
  } catch (const EServerError& e) {
    output = VarFromArray({e.Message()});
    return 1;
  }
}

// Request ["PutFile", name, destination, bytes] or ["GetFile", server path];
// reply [error text] on failure, [empty, bytes] for a fetched file.
Variant TEmbeddedServer::Generic(const Variant& input, Variant& output) {
  try {
    const VariantArray request = VarToArray(input);
    const QString verb = VarToStr(At(request, 0)).trimmed();
    if (verb.compare("GetFile", Qt::CaseInsensitive) == 0) {
      const QByteArray bytes = mFileStore.Get(VarToStr(At(request, 1)));
      output = VarFromArray({QString(), bytes});
      return 0;
    }
    if (verb.compare("PutFile", Qt::CaseInsensitive) == 0) {
      const Variant data = At(request, 3);
      QByteArray bytes;
      if (data.metaType().id() == QMetaType::QByteArray) {
        bytes = data.toByteArray();
      } else if (VarIsArray(data)) {
        for (const Variant& b : data.toList()) bytes.append(static_cast<char>(VarToInt(b) & 0xFF));
      } else if (!VarIsEmptyOrNull(data)) {
        throw EServerError(QStringLiteral("El contenido del archivo no es un arreglo de bytes"));
      }
      const QString stored = mFileStore.Put(VarToStr(At(request, 1)), VarToStr(At(request, 2)), bytes);
      output = VarFromArray({QString(), stored});
      return 0;
    }
    throw EServerError(QStringLiteral("Operación de archivos desconocida: %1").arg(verb));
  } catch (const EServerError& e) {
    output = VarFromArray({e.Message()});
  } catch (const std::exception& e) {
    output = VarFromArray({QString::fromUtf8(e.what())});
  }
  return 1;
}

// input [statement, values in order of first use of each parameter name].
Variant TEmbeddedServer::EjecutarSQL(const Variant& input, Variant& output, QString& error) {
  error.clear();
  try {
    VariantArray values = VarToArray(input);
    if (values.isEmpty() || VarToStr(values[0]).trimmed().isEmpty())
      throw EServerError(QStringLiteral("No se ha indicado la sentencia a ejecutar"));
    const QString sql = VarToStr(values.takeFirst());
    mSession->Begin();
    int n = 0;
    try {
      n = mSession->ExecutePositional(sql, values);
      mSession->Commit();
    } catch (...) {
      mSession->Rollback();
      throw;
    }
    output = n;
    return 1;
  } catch (const EServerError& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  return 0;
}

// input [country, department, municipality, locality]; output the four
// names, "NO EXISTE" for a code not found; the locality name is empty for
// locality 0 when there is no such row.
Variant TEmbeddedServer::DiviPol(const Variant& input, Variant& output, QString& error) {
  error.clear();
  try {
    const VariantArray codes = VarToArray(input);
    auto code = [&](int i) {
      const Variant v = At(codes, i);
      return VarIsEmptyOrNull(v) ? 0 : VarToInt(v);
    };
    const int pais = code(0), dpto = code(1), mpio = code(2), loca = code(3);
    auto name = [&](const QString& sql, const TServerParams& params) -> QString {
      const TServerResult r = mSession->Select(sql, params);
      return r.rows.isEmpty() ? QStringLiteral("NO EXISTE") : VarToStr(r.rows[0][0]).trimmed();
    };
    const QString nomPais = name(QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P_PAIS"),
                                 {{"P_PAIS", pais, TFieldType::ftSmallint}});
    const QString geo = QStringLiteral(
        "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P_PAIS AND COD_DPTO = :P_DPTO AND COD_MPIO = :P_MPIO "
        "AND COD_LOCA = :P_LOCA");
    const QString nomDpto = name(geo, {{"P_PAIS", pais, TFieldType::ftSmallint}, {"P_DPTO", dpto, TFieldType::ftSmallint},
                                       {"P_MPIO", 0, TFieldType::ftSmallint}, {"P_LOCA", 0, TFieldType::ftSmallint}});
    const QString nomMpio = name(geo, {{"P_PAIS", pais, TFieldType::ftSmallint}, {"P_DPTO", dpto, TFieldType::ftSmallint},
                                       {"P_MPIO", mpio, TFieldType::ftSmallint}, {"P_LOCA", 0, TFieldType::ftSmallint}});
    QString nomLoca;
    if (loca != 0)
      nomLoca = name(geo, {{"P_PAIS", pais, TFieldType::ftSmallint}, {"P_DPTO", dpto, TFieldType::ftSmallint},
                           {"P_MPIO", mpio, TFieldType::ftSmallint}, {"P_LOCA", loca, TFieldType::ftSmallint}});
    output = VarFromArray({nomPais, nomDpto, nomMpio, nomLoca});
    return 0;
  } catch (const EServerError& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  return 1;
}

// input [employee, contract, cut-off date, company (0: the only company that
// holds the contract), 0]; output [days worked, 0]. Result 0 on success and
// 1 on failure (the caller reads the output only when the result is not 1).
Variant TEmbeddedServer::EjecutarPNmDiasTrabajados(const Variant& input, Variant& output, QString& error) {
  error.clear();
  try {
    const VariantArray a = VarToArray(input);
    const double employee = VarToDouble(At(a, 0));
    const QString contract = VarToStr(At(a, 1)).trimmed();
    const double cutoff = VarIsEmptyOrNull(At(a, 2)) || VarToDate(At(a, 2)) <= 0 ? Date() : std::floor(VarToDate(At(a, 2)));
    const int company = VarIsEmptyOrNull(At(a, 3)) ? 0 : VarToInt(At(a, 3));
    TServerParams params{{"P_COD_EMPL", employee, TFieldType::ftFloat}, {"P_NRO_CONT", contract, TFieldType::ftString}};
    QString sql = QStringLiteral("SELECT COD_EMPR, FEC_INGR, FEC_DEJA FROM NM_CONTR WHERE COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT");
    if (company != 0) {
      sql += QStringLiteral(" AND COD_EMPR = :P_COD_EMPR");
      params.push_back({"P_COD_EMPR", company, TFieldType::ftSmallint});
    }
    const TServerResult r = mSession->Select(sql, params);
    if (r.rows.isEmpty())
      throw EServerError(QStringLiteral("No existe el contrato %1 del empleado %2").arg(contract, QString::number(employee, 'f', 0)));
    if (r.rows.size() > 1)
      throw EServerError(QStringLiteral("El contrato %1 del empleado %2 existe en varias empresas; indique la empresa")
                             .arg(contract, QString::number(employee, 'f', 0)));
    const auto& row = r.rows[0];
    const double yearStart = FromQDate(ToQDate(cutoff).addYears(-1).addDays(1));
    double start = yearStart;
    if (!VarIsNull(row[1])) start = std::max(start, std::floor(VarToDate(row[1])));
    double end = cutoff;
    if (!VarIsNull(row[2]) && VarToDate(row[2]) > 0) end = std::min(end, std::floor(VarToDate(row[2])));
    output = VarFromArray({CommercialDaysWorked(start, end), 0});
    return 0;
  } catch (const EServerError& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  output = VarFromArray({0.0, 0});
  return 1;
}

}  // namespace quelvo

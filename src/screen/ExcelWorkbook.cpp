#include "screen/ExcelWorkbook.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "util/DateTime.h"
#include "util/Masks.h"

namespace quelvo::screen {
namespace {

[[noreturn]] void Fail(const QString& message) { throw EExcelWorkbookError(message); }

// Column number (1 = A) of a cell reference such as "AB12"; 0 when it has no
// letters.
int ColumnOfReference(QStringView ref) {
  int col = 0;
  for (QChar c : ref) {
    const char16_t u = c.toUpper().unicode();
    if (u < u'A' || u > u'Z') break;
    col = col * 26 + (u - u'A' + 1);
    if (col > 100000) return col;  // far beyond any sheet: the caller rejects it
  }
  return col;
}

// The text a number cell shows as a table value: a date as the short date,
// any other number in general form.
QString NumberText(double value, bool isDate) {
  if (isDate && std::isfinite(value) && value > -657435.0 && value < 2958466.0) return DateTimeToStr(value);
  return FormatGeneral(value);
}

// Excel's serial day of the 1900 system counts a 29 February 1900 that never
// was; days before it are one off from the suite's day count.
double SerialToDateTime(double serial, bool date1904) {
  if (date1904) return serial + 1462.0;
  if (serial < 61.0) return serial + 1.0;
  return serial;
}

// Whether a number format code shows a date or a time.
bool IsDateFormatCode(const QString& code) {
  bool inQuotes = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (inQuotes) {
      if (c == u'"') inQuotes = false;
      continue;
    }
    if (c == u'"') {
      inQuotes = true;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;  // the next character is literal or padding
    } else if (c == u'[') {
      const qsizetype end = code.indexOf(u']', i);
      if (end < 0) return false;
      const QString inner = code.mid(i + 1, end - i - 1).toLower();
      if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" || inner == u"ss")
        return true;  // elapsed time
      i = end;
    } else {
      const char16_t u = c.toLower().unicode();
      if (u == u'd' || u == u'm' || u == u'y' || u == u'h' || u == u's') return true;
      if (u == u'g' && code.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) i += 6;
    }
  }
  return false;
}

bool IsBuiltInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The sparse cells of a sheet while it is read.
class TCellGrid {
 public:
  explicit TCellGrid(const TExcelLimits& limits) : mLimits(limits) {}

  void Put(int row, int col, const QString& text) {
    if (row < 1 || row > mLimits.maxRows || col < 1 || col > mLimits.maxColumns) Fail(TooLarge());
    if (text.isEmpty()) return;
    mCells[row].insert(col, text);
    mMinCol = std::min(mMinCol, col);
    mMaxCol = std::max(mMaxCol, col);
  }

  QString TooLarge() const {
    return QStringLiteral("La hoja supera el tamaño que se puede leer (%1 filas, %2 columnas).")
        .arg(mLimits.maxRows)
        .arg(mLimits.maxColumns);
  }

  // The used range as a table: its first row the column names.
  TExcelSheet Table() const {
    TExcelSheet sheet;
    if (mCells.isEmpty()) return sheet;
    const int firstRow = mCells.firstKey();
    const int lastRow = mCells.lastKey();
    const int width = mMaxCol - mMinCol + 1;
    auto rowOf = [&](int r) {
      QStringList row;
      row.reserve(width);
      const auto it = mCells.constFind(r);
      for (int c = mMinCol; c <= mMaxCol; ++c) row << (it == mCells.constEnd() ? QString() : it->value(c));
      return row;
    };
    sheet.columns = rowOf(firstRow);
    for (int c = 0; c < width; ++c)
      if (sheet.columns[c].isEmpty()) sheet.columns[c] = QStringLiteral("F%1").arg(c + 1);
    for (int r = firstRow + 1; r <= lastRow; ++r) sheet.rows << rowOf(r);
    return sheet;
  }

 private:
  const TExcelLimits& mLimits;
  QMap<int, QHash<int, QString>> mCells;
  int mMinCol = INT_MAX, mMaxCol = 0;
};

// The magic numbers of the two workbook kinds.
enum class TKind { Xlsx, Xls, Unknown };

TKind KindOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return TKind::Unknown;
  const QByteArray head = f.read(8);
  if (head.startsWith("PK\x03\x04")) return TKind::Xlsx;
  if (head == QByteArray::fromHex("d0cf11e0a1b11ae1")) return TKind::Xls;
  return TKind::Unknown;
}

QString NotAWorkbook() { return QStringLiteral("El archivo no es un libro de Excel."); }

}  // namespace

class TExcelWorkbook::Impl {
 public:
  virtual ~Impl() = default;
  virtual QStringList SheetNames() const = 0;
  virtual TExcelSheet ReadSheet(int index, const TExcelLimits& limits) const = 0;
};

namespace {

// ---- Office Open XML workbooks ------------------------------------------------

class TXlsxWorkbook : public TExcelWorkbook::Impl {
 public:
  TXlsxWorkbook(const QString& path, const TExcelLimits& limits) : mZip(path), mLimits(limits) {
    if (!mZip.open(QuaZip::mdUnzip)) Fail(NotAWorkbook());
    const QString workbook = OfficeDocument();
    if (workbook.isEmpty()) Fail(NotAWorkbook());
    ReadWorkbook(workbook);
  }

  QStringList SheetNames() const override {
    QStringList names;
    for (const Sheet& s : mSheets) names << s.name;
    return names;
  }

  TExcelSheet ReadSheet(int index, const TExcelLimits& limits) const override {
    if (index < 0 || index >= mSheets.size()) Fail(QStringLiteral("El libro no tiene hojas."));
    const QStringList shared = SharedStrings(limits);
    const QVector<bool> dateStyles = DateStyles(limits);
    const QByteArray xml = Part(mSheets[index].part, limits);
    if (xml.isNull()) Fail(QStringLiteral("No se encuentra la hoja \"%1\" en el libro.").arg(mSheets[index].name));

    TCellGrid grid(limits);
    QXmlStreamReader x(xml);
    int row = 0, col = 0;
    bool inSheetData = false;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isEndElement() && x.name() == u"sheetData") break;
      if (!x.isStartElement()) continue;
      const QStringView name = x.name();
      if (name == u"sheetData") {
        inSheetData = true;
      } else if (inSheetData && name == u"row") {
        const QStringView r = x.attributes().value(QLatin1String("r"));
        bool ok = false;
        const qint64 n = r.toLongLong(&ok);
        row = ok ? int(std::clamp<qint64>(n, -1, qint64(limits.maxRows) + 1)) : row + 1;
        if (row < 1 || row > limits.maxRows) Fail(grid.TooLarge());
        col = 0;
      } else if (inSheetData && name == u"c") {
        const QXmlStreamAttributes a = x.attributes();
        const int refCol = ColumnOfReference(a.value(QLatin1String("r")));
        col = refCol > 0 ? refCol : col + 1;
        if (col > limits.maxColumns) Fail(grid.TooLarge());
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        grid.Put(row == 0 ? 1 : row, col, CellText(x, type, style < dateStyles.size() && dateStyles[style], shared));
      }
    }
    if (x.hasError()) Fail(QStringLiteral("La hoja está dañada: %1").arg(x.errorString()));
    return grid.Table();
  }

 private:
  struct Sheet {
    QString name;
    QString part;
  };

  // Reads the cell at the reader's <c> element up to its end.
  QString CellText(QXmlStreamReader& x, const QString& type, bool isDate, const QStringList& shared) const {
    QString value;
    QString inlineText;
    bool hasValue = false;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        ++depth;
        if (x.name() == u"v") {
          value = x.readElementText(QXmlStreamReader::IncludeChildElements);
          hasValue = true;
          --depth;
        } else if (x.name() == u"is") {
          inlineText = RichText(x);
          --depth;
        }
      } else if (x.isEndElement()) {
        --depth;
      }
    }
    if (type == u"inlineStr") return inlineText;
    if (!hasValue) return QString();
    if (type == u"s") {
      bool ok = false;
      const int i = value.trimmed().toInt(&ok);
      return ok && i >= 0 && i < shared.size() ? shared[i] : QString();
    }
    if (type == u"str") return value;
    if (type == u"b") return value.trimmed() == u"1" ? QStringLiteral("True") : QStringLiteral("False");
    if (type == u"e") return QString();  // an error value reads as null
    if (type == u"d") {
      TDateTime dt = 0;
      return TryStrToDateTime(value.trimmed().replace(u'T', u' '), dt) ? DateTimeToStr(dt) : value;
    }
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok) return value;
    return NumberText(isDate ? SerialToDateTime(number, mDate1904) : number, isDate);
  }

  // The text of an <si> or <is> element: its <t> texts, phonetic runs left
  // out. The reader stands on the element's start and ends on its end.
  static QString RichText(QXmlStreamReader& x) {
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        if (x.name() == u"rPh") {
          ++phonetic;
          ++depth;
        } else if (x.name() == u"t") {
          const QString t = x.readElementText(QXmlStreamReader::IncludeChildElements);
          if (phonetic == 0) text += t;
        } else {
          ++depth;
        }
      } else if (x.isEndElement()) {
        if (x.name() == u"rPh") --phonetic;
        --depth;
      }
    }
    return text;
  }

  // The bytes of a part, or a null array when the part does not exist.
  // Reading stops at the limit whatever the part's header claims, so a
  // part that expands without bound cannot exhaust memory.
  QByteArray Part(const QString& name, const TExcelLimits& limits) const {
    QuaZip& zip = const_cast<QuaZip&>(mZip);
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) return QByteArray();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("No se puede abrir la parte \"%1\" del libro.").arg(name));
    QByteArray data;
    data.reserve(int(std::min<qint64>(file.usize() > 0 ? file.usize() : 0, limits.maxPartBytes)));
    char buffer[65536];
    for (;;) {
      const qint64 n = file.read(buffer, sizeof buffer);
      if (n < 0) Fail(QStringLiteral("La parte \"%1\" del libro está dañada.").arg(name));
      if (n == 0) break;
      if (data.size() + n > limits.maxPartBytes)
        Fail(QStringLiteral("La parte \"%1\" del libro es demasiado grande para leerla.").arg(name));
      data.append(buffer, int(n));
    }
    file.close();
    if (file.getZipError() != 0) Fail(QStringLiteral("La parte \"%1\" del libro está dañada.").arg(name));
    return data;
  }

  // The target of the relationships of a part by type suffix or by id.
  QHash<QString, QString> Relationships(const QString& relsPart, const QString& basePart,
                                        QString* officeDocument = nullptr) const {
    QHash<QString, QString> byId;
    const QByteArray xml = Part(relsPart, mLimits);
    if (xml.isNull()) return byId;
    const QString baseDir = basePart.contains(u'/') ? basePart.left(basePart.lastIndexOf(u'/') + 1) : QString();
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
      x.readNext();
      if (!x.isStartElement() || x.name() != u"Relationship") continue;
      const QXmlStreamAttributes a = x.attributes();
      if (a.value(QLatin1String("TargetMode")) == u"External") continue;
      const QString target = ResolveTarget(baseDir, a.value(QLatin1String("Target")).toString());
      byId.insert(a.value(QLatin1String("Id")).toString(), target);
      if (officeDocument && a.value(QLatin1String("Type")).endsWith(u"/officeDocument") && officeDocument->isEmpty())
        *officeDocument = target;
    }
    return byId;
  }

  static QString ResolveTarget(const QString& baseDir, QString target) {
    target.replace(u'\\', u'/');
    QStringList parts = target.startsWith(u'/') ? QStringList() : baseDir.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
      if (p == u".") continue;
      if (p == u"..") {
        if (!parts.isEmpty()) parts.removeLast();
        continue;
      }
      parts << p;
    }
    return parts.join(u'/');
  }

  QString OfficeDocument() const {
    QString document;
    Relationships(QStringLiteral("_rels/.rels"), QString(), &document);
    if (document.isEmpty() && !Part(QStringLiteral("xl/workbook.xml"), mLimits).isNull())
      document = QStringLiteral("xl/workbook.xml");
    return document;
  }

  void ReadWorkbook(const QString& workbook) {
    mWorkbook = workbook;
    const qsizetype slash = workbook.lastIndexOf(u'/');
    const QString rels = (slash >= 0 ? workbook.left(slash + 1) : QString()) + QStringLiteral("_rels/") +
                         workbook.mid(slash + 1) + QStringLiteral(".rels");
    const QHash<QString, QString> targets = Relationships(rels, workbook);
    const QByteArray xml = Part(workbook, mLimits);
    if (xml.isNull()) Fail(NotAWorkbook());
    QXmlStreamReader x(xml);
    bool sawWorkbook = false;
    while (!x.atEnd()) {
      x.readNext();
      if (!x.isStartElement()) continue;
      if (x.name() == u"workbook") sawWorkbook = true;
      if (x.name() == u"workbookPr") {
        const QStringView d = x.attributes().value(QLatin1String("date1904"));
        mDate1904 = d == u"1" || d == u"true";
      }
      if (x.name() != u"sheet") continue;
      const QXmlStreamAttributes a = x.attributes();
      QString id;
      for (const QXmlStreamAttribute& at : a)
        if (at.name() == u"id") id = at.value().toString();  // r:id, whatever its prefix
      const QString part = targets.value(id);
      if (part.isEmpty()) continue;  // a chart sheet or a dangling entry
      mSheets.push_back({a.value(QLatin1String("name")).toString(), part});
    }
    if (x.hasError() || !sawWorkbook) Fail(NotAWorkbook());
    for (auto it = targets.begin(); it != targets.end(); ++it) {
      if (it.value().endsWith(u"sharedStrings.xml", Qt::CaseInsensitive)) mSharedPart = it.value();
      if (it.value().endsWith(u"styles.xml", Qt::CaseInsensitive)) mStylesPart = it.value();
    }
  }

  QStringList SharedStrings(const TExcelLimits& limits) const {
    QStringList strings;
    if (mSharedPart.isEmpty()) return strings;
    const QByteArray xml = Part(mSharedPart, limits);
    if (xml.isNull()) return strings;
    QXmlStreamReader x(xml);
    qint64 chars = 0;
    while (!x.atEnd()) {
      x.readNext();
      if (!x.isStartElement() || x.name() != u"si") continue;
      strings << RichText(x);
      chars += strings.back().size();
      if (strings.size() > limits.maxSharedStrings || chars > limits.maxSharedChars)
        Fail(QStringLiteral("El libro tiene demasiados textos para leerlo."));
    }
    if (x.hasError()) Fail(QStringLiteral("Los textos del libro están dañados: %1").arg(x.errorString()));
    return strings;
  }

  // For each cell style, whether its number format shows a date.
  QVector<bool> DateStyles(const TExcelLimits& limits) const {
    QVector<bool> styles;
    if (mStylesPart.isEmpty()) return styles;
    const QByteArray xml = Part(mStylesPart, limits);
    if (xml.isNull()) return styles;
    QHash<int, bool> custom;
    QXmlStreamReader x(xml);
    bool inCellXfs = false;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isEndElement() && x.name() == u"cellXfs") inCellXfs = false;
      if (!x.isStartElement()) continue;
      if (x.name() == u"numFmt") {
        custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                      IsDateFormatCode(x.attributes().value(QLatin1String("formatCode")).toString()));
      } else if (x.name() == u"cellXfs") {
        inCellXfs = true;
      } else if (inCellXfs && x.name() == u"xf") {
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        styles << (custom.contains(id) ? custom.value(id) : IsBuiltInDateFormat(id));
        if (styles.size() > 65536) break;
      }
    }
    return styles;
  }

  QuaZip mZip;
  const TExcelLimits& mLimits;
  QString mWorkbook, mSharedPart, mStylesPart;
  QVector<Sheet> mSheets;
  bool mDate1904 = false;
};

// ---- BIFF workbooks ---------------------------------------------------------------

class TXlsWorkbook : public TExcelWorkbook::Impl {
 public:
  explicit TXlsWorkbook(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &mHandle);
    if (rc != FREEXL_OK) {
      if (mHandle) freexl_close(mHandle);
      mHandle = nullptr;
      Fail(NotAWorkbook());
    }
    unsigned int info = 0;
    if (freexl_get_info(mHandle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
      Fail(QStringLiteral("El libro está protegido con contraseña."));
    unsigned int count = 0;
    if (freexl_get_info(mHandle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) Fail(NotAWorkbook());
    for (unsigned int i = 0; i < count && i < 65536; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(mHandle, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
      mNames << QString::fromUtf8(name ? name : "");
    }
  }
  ~TXlsWorkbook() override {
    if (mHandle) freexl_close(mHandle);
  }

  QStringList SheetNames() const override { return mNames; }

  TExcelSheet ReadSheet(int index, const TExcelLimits& limits) const override {
    if (index < 0 || index >= mNames.size()) Fail(QStringLiteral("El libro no tiene hojas."));
    if (freexl_select_active_worksheet(mHandle, static_cast<unsigned short>(index)) != FREEXL_OK)
      Fail(QStringLiteral("No se puede leer la hoja \"%1\".").arg(mNames[index]));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(mHandle, &rows, &cols) != FREEXL_OK)
      Fail(QStringLiteral("No se puede leer la hoja \"%1\".").arg(mNames[index]));
    TCellGrid grid(limits);
    if (rows > unsigned(limits.maxRows) || cols > unsigned(limits.maxColumns)) Fail(grid.TooLarge());
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(mHandle, r, c, &cell) != FREEXL_OK) continue;
        grid.Put(int(r) + 1, int(c) + 1, CellText(cell));
      }
    }
    return grid.Table();
  }

 private:
  static QString CellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
      case FREEXL_CELL_INT: return FormatGeneral(cell.value.int_value);
      case FREEXL_CELL_DOUBLE: return FormatGeneral(cell.value.double_value);
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME: {
        const QString text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
        TDateTime dt = 0;
        if (cell.type == FREEXL_CELL_TIME) {
          if (TryStrToDateTime(QStringLiteral("30/12/1899 ") + text, dt)) return DateTimeToStr(dt);
        } else if (TryStrToDateTime(text, dt)) {
          return DateTimeToStr(dt);
        }
        return text;
      }
      default: return QString();
    }
  }

  const void* mHandle = nullptr;
  QStringList mNames;
};

}  // namespace

TExcelWorkbook::TExcelWorkbook() = default;
TExcelWorkbook::~TExcelWorkbook() = default;

void TExcelWorkbook::Open(const QString& path) {
  Close();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) Fail(QStringLiteral("El archivo \"%1\" no existe.").arg(path));
  if (!info.isFile() || !info.isReadable()) Fail(QStringLiteral("No se puede leer el archivo \"%1\".").arg(path));
  if (info.size() > mLimits.maxFileBytes) Fail(QStringLiteral("El archivo es demasiado grande para leerlo."));
  switch (KindOf(path)) {
    case TKind::Xlsx: mImpl = std::make_unique<TXlsxWorkbook>(path, mLimits); break;
    case TKind::Xls: mImpl = std::make_unique<TXlsWorkbook>(path); break;
    default: Fail(NotAWorkbook());
  }
}

void TExcelWorkbook::Close() { mImpl.reset(); }

bool TExcelWorkbook::IsOpen() const { return bool(mImpl); }

QStringList TExcelWorkbook::SheetNames() const { return mImpl ? mImpl->SheetNames() : QStringList(); }

TExcelSheet TExcelWorkbook::ReadSheet(int index) const {
  if (!mImpl) Fail(QStringLiteral("El libro no está abierto."));
  return mImpl->ReadSheet(index, mLimits);
}

}  // namespace quelvo::screen

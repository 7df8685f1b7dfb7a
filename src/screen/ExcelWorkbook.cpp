#include "screen/ExcelWorkbook.h"

#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QElapsedTimer>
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
    QString& cell = mCells[row][col];
    mChars += text.size() - cell.size();
    if (mChars > mLimits.maxTableChars)
      Fail(QStringLiteral("La hoja tiene demasiado texto para leerla como tabla (más de %1 caracteres).")
               .arg(mLimits.maxTableChars));
    cell = text;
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
    // Checked before a single row is built: the table holds every cell of
    // the used range, the empty ones too.
    const qint64 area = qint64(lastRow - firstRow + 1) * width;
    if (area > mLimits.maxTableCells)
      Fail(QStringLiteral("La hoja es demasiado grande para leerla como tabla: sus celdas con valor abarcan "
                          "%1 filas y %2 columnas (%3 celdas; el máximo es %4).")
               .arg(lastRow - firstRow + 1)
               .arg(width)
               .arg(area)
               .arg(mLimits.maxTableCells));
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
  qint64 mChars = 0;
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
        bool styled = false;
        const qint64 style = a.value(QLatin1String("s")).toLongLong(&styled);
        const bool isDate = styled && style >= 0 && style < dateStyles.size() && dateStyles[style];
        grid.Put(row == 0 ? 1 : row, col, CellText(x, type, isDate, shared, limits));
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
  QString CellText(QXmlStreamReader& x, const QString& type, bool isDate, const QStringList& shared,
                   const TExcelLimits& limits) const {
    QString value;
    QString inlineText;
    bool hasValue = false;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        ++depth;
        if (x.name() == u"v") {
          value = ElementText(x, limits);
          hasValue = true;
          --depth;
        } else if (x.name() == u"is") {
          inlineText = RichText(x, limits);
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
  static QString RichText(QXmlStreamReader& x, const TExcelLimits& limits) {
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
          const QString t = ElementText(x, limits);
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

  // The text of the element the reader stands on, its children's texts
  // included, up to the element's end. Read in a loop with the nesting
  // counted (the reader's own readElementText recurses once per level, and
  // a value nested a hundred thousand deep overflows the stack).
  static QString ElementText(QXmlStreamReader& x, const TExcelLimits& limits) {
    QString text;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
      switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
          if (++depth > limits.maxXmlDepth)
            Fail(QStringLiteral("La hoja está dañada: los textos anidan más de %1 niveles.").arg(limits.maxXmlDepth));
          break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text += x.text(); break;
        default: break;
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
  // The targets of a part's relationships by id; types, when given,
  // receives the type of each id.
  QHash<QString, QString> Relationships(const QString& relsPart, const QString& basePart,
                                        QString* officeDocument = nullptr,
                                        QHash<QString, QString>* types = nullptr) const {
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
      if (types) types->insert(a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString());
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
    QHash<QString, QString> types;
    const QHash<QString, QString> targets = Relationships(rels, workbook, nullptr, &types);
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
      // Only worksheets are tables: chart and dialog sheets, and dangling
      // entries, are not listed.
      if (part.isEmpty() || !types.value(id).endsWith(QLatin1String("/worksheet"))) continue;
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
      strings << RichText(x, limits);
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
//
// FreeXL is a C parser that can fail on damaged files with a memory error
// instead of an error code. It therefore runs in a child process with a
// bounded address space and a time limit; the child writes what it read to
// a pipe, and a child that dies or takes too long is reported as such (a
// damaged file, never a crash or a hang of the program).
//
// Under AddressSanitizer the address space is not bounded: the sanitizer
// reserves terabytes of shadow memory at start-up, so no address limit leaves
// it room, and it watches the parser's memory itself.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUELVO_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUELVO_SANITIZED_MEMORY 1
#endif
#endif

constexpr int kXlsTimeLimitMs = 20000;
#ifndef QUELVO_SANITIZED_MEMORY
constexpr rlim_t kXlsAddressSpace = rlim_t(1) << 31;  // 2 GiB for the parser
#endif

// What the child writes: a status word, then the payload.
enum : quint32 {
  kXlsOk = 0,
  kXlsNotAWorkbook = 1,
  kXlsPassword = 2,
  kXlsTooLarge = 3,
  kXlsUnreadable = 4,
  kXlsOutOfMemory = 5,  // the parser ran out of memory within the child's limit
};
enum : quint8 { kCellEnd = 0, kCellInt = 1, kCellDouble = 2, kCellText = 3, kCellDate = 4, kCellTime = 5 };

// The child's side: raw writes only, nothing of Qt.
class TChildOut {
 public:
  explicit TChildOut(int fd) : mFd(fd) {}
  void Bytes(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(mFd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        ::_exit(3);
      }
      p += w;
      n -= size_t(w);
    }
  }
  void U8(quint8 v) { Bytes(&v, 1); }
  void U32(quint32 v) { Bytes(&v, 4); }
  void Text(const char* t) {
    const size_t n = t ? std::strlen(t) : 0;
    U32(quint32(n));
    if (n) Bytes(t, n);
  }

 private:
  int mFd;
};

// Child: the sheet names, or (sheet >= 0) the cells of one sheet.
int XlsChild(const char* path, int sheet, quint32 maxRows, quint32 maxColumns, int fd) {
  TChildOut out(fd);
  const void* handle = nullptr;
  if (const int r = freexl_open(path, &handle); r != FREEXL_OK) {
    out.U32(r == FREEXL_INSUFFICIENT_MEMORY ? kXlsOutOfMemory : kXlsNotAWorkbook);
    return 0;
  }
  unsigned int info = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    out.U32(kXlsPassword);
    return 0;
  }
  unsigned int count = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
    out.U32(kXlsNotAWorkbook);
    return 0;
  }
  if (sheet < 0) {
    std::vector<const char*> names;
    for (unsigned int i = 0; i < count && i < 65536; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
      names.push_back(name);
    }
    out.U32(kXlsOk);
    out.U32(quint32(names.size()));
    for (const char* n : names) out.Text(n);
    return 0;
  }
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (unsigned(sheet) >= count || freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
    out.U32(kXlsUnreadable);
    return 0;
  }
  if (rows > maxRows || cols > maxColumns) {
    out.U32(kXlsTooLarge);
    return 0;
  }
  out.U32(kXlsOk);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
      quint8 type = 0;
      switch (cell.type) {
        case FREEXL_CELL_INT: type = kCellInt; break;
        case FREEXL_CELL_DOUBLE: type = kCellDouble; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: type = kCellText; break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: type = kCellDate; break;
        case FREEXL_CELL_TIME: type = kCellTime; break;
        default: continue;
      }
      out.U8(type);
      out.U32(r);
      out.U32(c);
      if (type == kCellInt) {
        const qint64 v = cell.value.int_value;
        out.Bytes(&v, 8);
      } else if (type == kCellDouble) {
        out.Bytes(&cell.value.double_value, 8);
      } else {
        out.Text(cell.value.text_value);
      }
    }
  }
  out.U8(kCellEnd);
  return 0;
}

// How the reading child ended when it did not end well; empty when it
// exited normally. A signal (a crash of the parser, or a limit of the system
// reached) is named, so that it is not taken for an ordinary damaged file.
QString ChildDeath(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return QString();
    return QStringLiteral("El lector de libros .xls terminó con el código de error %1: el archivo parece dañado.")
        .arg(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    QString cause;
    switch (signal) {
      case SIGSEGV:
      case SIGBUS: cause = QStringLiteral("un acceso inválido a la memoria"); break;
      case SIGABRT: cause = QStringLiteral("una falla interna del lector"); break;
      case SIGFPE: cause = QStringLiteral("una operación aritmética inválida"); break;
      case SIGKILL: cause = QStringLiteral("la orden de terminar del sistema (posible falta de memoria)"); break;
      case SIGXCPU: cause = QStringLiteral("el límite de tiempo de procesador"); break;
      case SIGXFSZ: cause = QStringLiteral("el límite de tamaño de archivo"); break;
      default: cause = QString::fromLocal8Bit(::strsignal(signal)); break;
    }
    return QStringLiteral("El lector de libros .xls terminó por la señal %1 (%2): el archivo parece dañado.")
        .arg(signal)
        .arg(cause);
  }
  return QStringLiteral("El lector de libros .xls terminó de forma anormal: el archivo parece dañado.");
}

// Runs the child and returns everything it wrote; raises when the child
// dies, exceeds the time limit or writes more than maxBytes.
QByteArray RunXlsChild(const QString& path, int sheet, const TExcelLimits& limits) {
  const QByteArray native = QFile::encodeName(path);
  int fds[2];
  if (::pipe(fds) != 0) Fail(QStringLiteral("No se puede leer el libro: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    Fail(QStringLiteral("No se puede leer el libro: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  }
  if (pid == 0) {
    ::close(fds[0]);
#ifndef QUELVO_SANITIZED_MEMORY
    struct rlimit as = {kXlsAddressSpace, kXlsAddressSpace};
    ::setrlimit(RLIMIT_AS, &as);
#endif
    ::_exit(XlsChild(native.constData(), sheet, quint32(limits.maxRows), quint32(limits.maxColumns), fds[1]));
  }
  ::close(fds[1]);
  QByteArray data;
  bool overflow = false, timedOut = false;
  QElapsedTimer clock;
  clock.start();
  char buffer[65536];
  for (;;) {
    const qint64 left = kXlsTimeLimitMs - clock.elapsed();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    struct pollfd p = {fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (data.size() + n > limits.maxPartBytes) {
      overflow = true;
      break;
    }
    data.append(buffer, int(n));
  }
  ::close(fds[0]);
  if (timedOut || overflow) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) Fail(QStringLiteral("El libro tarda demasiado en leerse: el archivo parece dañado."));
  if (overflow) Fail(QStringLiteral("La hoja es demasiado grande para leerla."));
  if (const QString death = ChildDeath(status); !death.isEmpty()) Fail(death);
  return data;
}

// Reads what the child wrote.
class TChildIn {
 public:
  explicit TChildIn(const QByteArray& data) : mData(data) {}
  bool AtEnd() const { return mAt >= mData.size(); }
  template <class T>
  T Raw() {
    T v{};
    if (mAt + qsizetype(sizeof(T)) > mData.size()) Fail(QStringLiteral("El archivo está dañado."));
    std::memcpy(&v, mData.constData() + mAt, sizeof(T));
    mAt += sizeof(T);
    return v;
  }
  QString Text() {
    const quint32 n = Raw<quint32>();
    if (mAt + qsizetype(n) > mData.size()) Fail(QStringLiteral("El archivo está dañado."));
    const QString t = QString::fromUtf8(mData.constData() + mAt, qsizetype(n));
    mAt += n;
    return t;
  }

 private:
  const QByteArray& mData;
  qsizetype mAt = 0;
};

void CheckStatus(quint32 status) {
  switch (status) {
    case kXlsOk: return;
    case kXlsPassword: Fail(QStringLiteral("El libro está protegido con contraseña."));
    case kXlsTooLarge: Fail(QStringLiteral("La hoja supera el tamaño que se puede leer."));
    case kXlsUnreadable: Fail(QStringLiteral("No se puede leer la hoja del libro."));
#ifdef QUELVO_SANITIZED_MEMORY
    case kXlsOutOfMemory: Fail(QStringLiteral("El lector de libros .xls se quedó sin memoria: el archivo parece dañado."));
#else
    case kXlsOutOfMemory:
      Fail(QStringLiteral("El lector de libros .xls superó su límite de memoria (%1 MB): el archivo parece dañado.")
               .arg(quint64(kXlsAddressSpace) >> 20));
#endif
    default: Fail(NotAWorkbook());
  }
}

class TXlsWorkbook : public TExcelWorkbook::Impl {
 public:
  TXlsWorkbook(const QString& path, const TExcelLimits& limits) : mPath(path), mLimits(limits) {
    const QByteArray data = RunXlsChild(path, -1, limits);
    TChildIn in(data);
    CheckStatus(in.Raw<quint32>());
    const quint32 count = in.Raw<quint32>();
    for (quint32 i = 0; i < count; ++i) mNames << in.Text();
  }

  QStringList SheetNames() const override { return mNames; }

  TExcelSheet ReadSheet(int index, const TExcelLimits& limits) const override {
    if (index < 0 || index >= mNames.size()) Fail(QStringLiteral("El libro no tiene hojas."));
    const QByteArray data = RunXlsChild(mPath, index, limits);
    TChildIn in(data);
    CheckStatus(in.Raw<quint32>());
    TCellGrid grid(limits);
    for (;;) {
      const quint8 type = in.Raw<quint8>();
      if (type == kCellEnd) break;
      const quint32 r = in.Raw<quint32>();
      const quint32 c = in.Raw<quint32>();
      QString text;
      if (type == kCellInt) text = FormatGeneral(static_cast<long double>(in.Raw<qint64>()));
      else if (type == kCellDouble) text = FormatGeneral(in.Raw<double>());
      else text = CellText(type, in.Text());
      grid.Put(int(std::min<quint32>(r, quint32(limits.maxRows))) + 1, int(std::min<quint32>(c, quint32(limits.maxColumns))) + 1,
               text);
    }
    return grid.Table();
  }

 private:
  // FreeXL writes dates as "YYYY-MM-DD [HH:MM:SS]" and times as "HH:MM:SS".
  static QString CellText(quint8 type, const QString& text) {
    TDateTime dt = 0;
    if (type == kCellTime) {
      if (TryStrToDateTime(QStringLiteral("30/12/1899 ") + text, dt)) return DateTimeToStr(dt);
    } else if (type == kCellDate) {
      if (TryStrToDateTime(text, dt)) return DateTimeToStr(dt);
    }
    return text;
  }

  QString mPath;
  const TExcelLimits& mLimits;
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
    case TKind::Xls: mImpl = std::make_unique<TXlsWorkbook>(path, mLimits); break;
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

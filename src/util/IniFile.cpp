#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include "util/Errors.h"
#include "util/Masks.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

QString DecodeText(const QByteArray& bytes, TIniFile::TEncoding& encoding) {
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = TIniFile::TEncoding::Utf8Bom;
    return QString::fromUtf8(bytes.mid(3));
  }
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool little = bytes.startsWith("\xFF\xFE");
    encoding = little ? TIniFile::TEncoding::Utf16LE : TIniFile::TEncoding::Utf16BE;
    QStringDecoder dec(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return dec(bytes.mid(2));
  }
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(bytes);
  encoding = TIniFile::TEncoding::Utf8;
  if (!utf8.hasError()) return text;
  encoding = TIniFile::TEncoding::Ansi;
  QStringDecoder ansi("windows-1252");
  if (ansi.isValid()) return ansi(bytes);
  return QString::fromLatin1(bytes);
}

// The text in the file's own encoding, with its byte-order mark; empty with
// ok false when a character has no place in that encoding.
QByteArray EncodeText(const QString& text, TIniFile::TEncoding encoding, bool& ok) {
  ok = true;
  switch (encoding) {
    case TIniFile::TEncoding::Utf8: return text.toUtf8();
    case TIniFile::TEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TIniFile::TEncoding::Utf16LE:
    case TIniFile::TEncoding::Utf16BE: {
      const bool little = encoding == TIniFile::TEncoding::Utf16LE;
      QStringEncoder enc(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
      return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc(text));
    }
    case TIniFile::TEncoding::Ansi: {
      QStringEncoder enc("windows-1252", QStringConverter::Flag::Stateless);
      if (!enc.isValid()) return text.toLatin1();
      QByteArray bytes = enc(text);
      ok = !enc.hasError();
      return bytes;
    }
  }
  return text.toUtf8();
}

// A name or value with a line break (or a NUL) would write lines of its own:
// new keys or sections nobody set.
void CheckOneLine(const QString& fileName, const QString& what, const QString& text) {
  for (QChar c : text)
    if (c == '\r' || c == '\n' || c == QChar(0))
      throw EFileError(QStringLiteral("No se puede escribir en el archivo \"%1\": %2 contiene un salto de línea")
                           .arg(fileName, what));
}

QString Unquote(const QString& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TIniFile::TIniFile(const QString& fileName) : mFileName(fileName) { Reload(); }

void TIniFile::Reload() {
  mLines.clear();
  mSections.clear();
  mEncoding = TEncoding::Utf8;
  QFile file(mFileName);
  if (mFileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return;  // missing: empty
  QString text = DecodeText(file.readAll(), mEncoding);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace('\r', '\n');
  mLines = text.split('\n');
  if (!mLines.isEmpty() && mLines.back().isEmpty()) mLines.removeLast();
  Parse();
}

void TIniFile::Parse() {
  Section* current = nullptr;
  for (int i = 0; i < mLines.size(); ++i) {
    QString line = TrimText(mLines[i]);
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      int close = line.indexOf(']');
      QString name = TrimText(close < 0 ? line.mid(1) : line.mid(1, close - 1));
      current = nullptr;
      for (Section& s : mSections)
        if (SameName(s.name, name)) current = &s;
      if (!current) {
        mSections.push_back(Section{name, {}, i});
        current = &mSections.back();
      }
      continue;
    }
    int eq = line.indexOf('=');
    if (!current || eq < 0) continue;
    QString key = TrimText(line.left(eq));
    if (key.isEmpty()) continue;
    bool seen = false;
    for (const Entry& e : current->entries) seen = seen || SameName(e.key, key);
    if (!seen) current->entries.push_back(Entry{key, Unquote(TrimText(line.mid(eq + 1))), i});
  }
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
  const QString wanted = TrimText(name);
  for (const Section& s : mSections)
    if (SameName(s.name, wanted)) return &s;
  return nullptr;
}

const TIniFile::Entry* TIniFile::FindEntry(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  const QString wanted = TrimText(key);
  for (const Entry& e : s->entries)
    if (SameName(e.key, wanted)) return &e;
  return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Entry* e = FindEntry(section, key);
  return e ? e->value : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  QString text = ReadString(section, key, QString()).trimmed();
  if (text.isEmpty()) return defaultValue;
  bool ok = false;
  int value = 0;
  bool negative = text.startsWith('-');
  QString digits = (negative || text.startsWith('+')) ? text.mid(1) : text;
  if (digits.startsWith('$'))
    value = digits.mid(1).toInt(&ok, 16);
  else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = digits.mid(2).toInt(&ok, 16);
  else
    value = digits.toInt(&ok, 10);
  if (!ok || digits.startsWith('+') || digits.startsWith('-')) return defaultValue;
  return negative ? -value : value;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return FindEntry(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : mSections) names << s.name;
  return names;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys << e.key;
  return keys;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  CheckOneLine(mFileName, QStringLiteral("la sección \"%1\"").arg(section), section);
  CheckOneLine(mFileName, QStringLiteral("la clave \"%1\"").arg(key), key);
  CheckOneLine(mFileName, QStringLiteral("el valor de la clave \"%1\"").arg(key), value);
  if (TrimText(key).isEmpty() || key.contains('=') || TrimText(key).startsWith('[') || TrimText(key).startsWith(';'))
    throw EFileError(QStringLiteral("No se puede escribir en el archivo \"%1\": la clave \"%2\" no es válida")
                         .arg(mFileName, key));
  if (TrimText(section).isEmpty() || section.contains(']'))
    throw EFileError(QStringLiteral("No se puede escribir en el archivo \"%1\": la sección \"%2\" no es válida")
                         .arg(mFileName, section));
  const QStringList before = mLines;
  const QString line = TrimText(key) + '=' + value;
  if (const Entry* e = FindEntry(section, key)) {
    mLines[e->line] = e->key + '=' + value;  // the key keeps its spelling
  } else if (const Section* s = FindSection(section)) {
    int after = s->line;
    for (const Entry& en : s->entries) after = std::max(after, en.line);
    mLines.insert(after + 1, line);
  } else {
    if (!mLines.isEmpty() && !TrimText(mLines.back()).isEmpty()) mLines << QString();
    mLines << '[' + TrimText(section) + ']' << line;
  }
  try {
    Save();
  } catch (...) {
    mLines = before;  // what is read stays what the file holds
    throw;
  }
  mSections.clear();
  Parse();
}

void TIniFile::Save() const {
  QFileInfo info(mFileName);
  QDir().mkpath(info.absolutePath());
  bool ok = true;
  const QByteArray bytes = EncodeText(mLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), mEncoding, ok);
  if (!ok)
    throw EFileError(QStringLiteral("No se puede escribir el archivo \"%1\": un carácter del valor no cabe en la "
                                    "codificación del archivo (Windows-1252)")
                         .arg(mFileName));
  WriteFileWhole(mFileName, bytes);
}

QString SuiteConfigPath(const QString& relative) {
  QString home = qEnvironmentVariable("QUELVO_HOME");
  if (home.isEmpty())
    home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quelvo");
  return QDir::cleanPath(home + QLatin1Char('/') + relative);
}

QString TIniFile::SettingsFilePath() { return SuiteConfigPath(QStringLiteral("Version/Textos.ini")); }

QString ExposedPasswordFileMessage(const QString& file) {
  const QFileDevice::Permissions others =
      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  if (!(QFileInfo(file).permissions() & others)) return QString();
  return QStringLiteral("El archivo de configuración %1 guarda una clave y otros usuarios pueden leerlo: "
                        "restrinja sus permisos al dueño (chmod 600)")
      .arg(file);
}

TIniFile SettingsFile() { return TIniFile(TIniFile::SettingsFilePath()); }

}  // namespace quelvo

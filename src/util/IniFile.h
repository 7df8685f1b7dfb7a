#pragma once
// Settings files in the sectioned "key = value" form.
//
// Sections and keys are found without regard to letter case, as the
// platform's reader does; a file that does not exist reads as empty (every
// value is its default). Lines starting with ";" are comments; blanks around
// names and values are dropped and a value wrapped in matching quotes loses
// them; when a key is repeated in a section the first one counts. A file in
// UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark or
// the Windows ANSI code page is read.
#include <QString>
#include <QStringList>
#include <QVector>

namespace quelvo {

class TIniFile {
 public:
  // The encoding a file is read in, and written back in.
  enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return mFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
  // A value that is not a whole number (decimal, or hexadecimal with "0x"
  // or "$") gives the default.
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  // Read as a whole number: 0 is false, any other number true, anything
  // else the default.
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;                      // in file order
  QStringList ReadSection(const QString& section) const;  // key names in file order

  // Sets a value and writes the file at once (creating it and its folder
  // when missing), whole, in the encoding it was read in (a new file is
  // UTF-8). Other lines, comments included, are kept as they stand. A
  // section, key or value holding a line break is refused, as is a character
  // the file's encoding cannot hold. Raises EFileError when the file cannot
  // be written; the file and what is read then stay as they were.
  void WriteString(const QString& section, const QString& key, const QString& value);

  // The encoding the file was read in.
  TEncoding Encoding() const { return mEncoding; }

  // Re-reads the file from disk.
  void Reload();

  // The suite's settings file: $QUELVO_HOME/Version/Textos.ini, or
  // Quelvo/Version/Textos.ini in the user's settings folder when QUELVO_HOME
  // is not set.
  static QString SettingsFilePath();

 private:
  struct Entry {
    QString key;
    QString value;
    int line = -1;
  };
  struct Section {
    QString name;
    QVector<Entry> entries;
    int line = -1;  // line of the "[name]" header
  };
  const Section* FindSection(const QString& name) const;
  const Entry* FindEntry(const QString& section, const QString& key) const;
  void Parse();
  void Save() const;

  QString mFileName;
  QStringList mLines;
  QVector<Section> mSections;
  TEncoding mEncoding = TEncoding::Utf8;
};

// The suite's settings file ("Textos.ini"), read now.
TIniFile SettingsFile();

// A file below the suite's settings folder: $QUELVO_HOME/<relative>, or
// Quelvo/<relative> in the user's settings folder when QUELVO_HOME is not set.
QString SuiteConfigPath(const QString& relative);

// A settings file that keeps a password must be readable by its owner alone
// (as PostgreSQL asks of its password file), otherwise any user of the
// machine could read the password. The Spanish message asking to restrict
// the file (chmod 600) when its group or others may read or write it; empty
// when only its owner may.
QString ExposedPasswordFileMessage(const QString& file);

}  // namespace quelvo

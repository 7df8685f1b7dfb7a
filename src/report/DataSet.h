#pragma once
// The data a report walks: a small cursor interface that a master data band is
// bound to by alias. Moving the cursor moves the real dataset behind it, so
// whatever that dataset does after a scroll (reloading a contract's related
// data, for instance) runs for every row the report prints.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace quelvo::report {

class IReportDataSet {
 public:
  virtual ~IReportDataSet() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual bool HasField(const QString& name) const = 0;
  // The current row's value of the field; an invalid QVariant past the end.
  virtual QVariant FieldValue(const QString& name) const = 0;
};

// An in-memory dataset: a field list and rows of values. AfterScroll runs
// after every cursor move that lands on a row, as a client dataset's event does.
class TMemoryDataSet : public IReportDataSet {
 public:
  explicit TMemoryDataSet(QStringList fields = {});

  void AddRow(const QVariantList& values);  // in field order
  void AddRecord(const QHash<QString, QVariant>& values);
  // Changes a field of the current row (a field not yet known is added).
  void SetFieldValue(const QString& name, const QVariant& value);
  int RowCount() const { return static_cast<int>(mRows.size()); }
  int RecNo() const { return mRow; }  // 0-based current row
  const QStringList& Fields() const { return mFields; }

  void First() override;
  void Next() override;
  bool Eof() const override;
  bool HasField(const QString& name) const override;
  QVariant FieldValue(const QString& name) const override;

  std::function<void()> AfterScroll;

 private:
  int FieldIndex(const QString& name) const;
  void Scrolled();

  QStringList mFields;
  QVector<QVariantList> mRows;
  int mRow = 0;
};

}  // namespace quelvo::report

#include "report/DataSet.h"

namespace quelvo::report {

TMemoryDataSet::TMemoryDataSet(QStringList fields) : mFields(std::move(fields)) {}

void TMemoryDataSet::AddRow(const QVariantList& values) {
  QVariantList row = values;
  while (row.size() < mFields.size()) row.append(QVariant());
  mRows.append(row);
}

void TMemoryDataSet::AddRecord(const QHash<QString, QVariant>& values) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (FieldIndex(it.key()) < 0) mFields.append(it.key());
  for (QVariantList& row : mRows)
    while (row.size() < mFields.size()) row.append(QVariant());
  QVariantList row;
  for (const QString& f : mFields) row.append(values.value(f));
  mRows.append(row);
}

void TMemoryDataSet::SetFieldValue(const QString& name, const QVariant& value) {
  int i = FieldIndex(name);
  if (i < 0) {
    mFields.append(name);
    for (QVariantList& row : mRows) row.append(QVariant());
    i = static_cast<int>(mFields.size()) - 1;
  }
  if (!Eof()) mRows[mRow][i] = value;
}

void TMemoryDataSet::First() {
  mRow = 0;
  Scrolled();
}

void TMemoryDataSet::Next() {
  if (mRow < mRows.size()) ++mRow;
  Scrolled();
}

bool TMemoryDataSet::Eof() const { return mRow >= mRows.size(); }

bool TMemoryDataSet::HasField(const QString& name) const { return FieldIndex(name) >= 0; }

QVariant TMemoryDataSet::FieldValue(const QString& name) const {
  int i = FieldIndex(name);
  if (i < 0 || Eof()) return {};
  return mRows[mRow].value(i);
}

int TMemoryDataSet::FieldIndex(const QString& name) const {
  for (int i = 0; i < mFields.size(); ++i)
    if (mFields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TMemoryDataSet::Scrolled() {
  if (!Eof() && AfterScroll) AfterScroll();
}

}  // namespace quelvo::report

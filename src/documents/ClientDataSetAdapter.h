#pragma once
// Binds a host client dataset (SClientDataSet) to a report alias. The report
// moves the dataset's own cursor, so its after-scroll handlers (the contract
// list's per-contract loader) run for every row the report prints.
// Header-only: code that uses it links the host library; the engine does not.
#include "host/ClientDataSet.h"
#include "report/DataSet.h"

namespace quelvo::report {

class TClientDataSetAdapter : public IReportDataSet {
 public:
  explicit TClientDataSetAdapter(quelvo::SClientDataSet* dataSet) : mDataSet(dataSet) {}

  void First() override {
    if (mDataSet && mDataSet->Active()) mDataSet->First();
  }
  void Next() override {
    if (mDataSet && mDataSet->Active()) mDataSet->Next();
  }
  bool Eof() const override { return !mDataSet || !mDataSet->Active() || mDataSet->IsEmpty() || mDataSet->Eof(); }
  bool HasField(const QString& name) const override { return mDataSet && mDataSet->FindField(name) != nullptr; }
  QVariant FieldValue(const QString& name) const override {
    if (!mDataSet || !mDataSet->Active() || mDataSet->IsEmpty()) return {};
    const quelvo::TField* field = mDataSet->FindField(name);
    return field ? field->Value() : QVariant();
  }

  quelvo::SClientDataSet* DataSet() const { return mDataSet; }

 private:
  quelvo::SClientDataSet* mDataSet;
};

}  // namespace quelvo::report

// Dataset filter expressions: any text (UTF-8) is parsed, and a parsed
// expression is evaluated against one row with a value of every kind. Both
// either succeed or raise EDatabaseError with a Spanish message.
#include <cstdint>

#include "FuzzSupport.h"
#include "host/ClientDataSet.h"
#include "host/DataSetFilter.h"

namespace {

quelvo::Variant ValueOf(const QString& name, bool& found) {
  found = true;
  const QString n = name.toUpper();
  if (n == QLatin1String("COD_EMPR")) return qint16(1);
  if (n == QLatin1String("NRO_CONT")) return 12;
  if (n == QLatin1String("COD_EMPL")) return 80123456.25;
  if (n == QLatin1String("NOM_EMPL")) return QStringLiteral("MARÍA PEÑA   ");
  if (n == QLatin1String("TIP_CONT")) return QStringLiteral("F");
  if (n == QLatin1String("FEC_INGR")) return quelvo::VarFromDate(41670.5);
  if (n == QLatin1String("FEC_VENC")) return quelvo::VarNull();
  if (n == QLatin1String("IND_ACTI")) return true;
  if (n == QLatin1String("CUE_REPT")) return QString(3000, QLatin1Char('a'));
  found = false;
  return quelvo::VarNull();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const auto expression = quelvo::TFilterExpression::Parse(text);
    (void)expression->Matches(ValueOf);
  } catch (const quelvo::EDatabaseError&) {
    return 0;  // refused with its message
  }
  return 0;
}

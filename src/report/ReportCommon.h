#pragma once
// Units, the reference paint device and the error type of the report engine.
//
// Geometry inside a report is kept in report units: 1/96 inch, so 37.795...
// units make a centimetre. Page sizes and margins are millimetres, as the
// layouts state them. Every text is laid out against one reference device of
// 96 dots per inch and painted with a transform, so a page breaks its lines in
// the same places on the preview, on paper, in a PDF and in a PNG.
#include <QPaintDevice>
#include <QString>
#include <stdexcept>

namespace quelvo::report {

inline constexpr double kUnitsPerCm = 37.79530372639102;
inline constexpr double kUnitsPerMm = kUnitsPerCm / 10.0;
inline constexpr double kUnitsPerInch = 96.0;

inline double MmToUnits(double mm) { return mm * kUnitsPerMm; }
inline double UnitsToMm(double units) { return units / kUnitsPerMm; }

// The 96-dpi device that every text layout of the engine is measured on.
QPaintDevice* ReferenceDevice();

// Makes Arial and Tahoma, which the layouts name, resolve to the installed
// metric-compatible fonts. Safe to call more than once.
void EnsureFontSubstitutions();

// A failure of the engine; the message is the Spanish text shown to the user.
class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace quelvo::report

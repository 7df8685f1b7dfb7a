#pragma once
// Font names that layouts and templates use, resolved to installed fonts of
// the same metrics: Arial -> Liberation Sans, Times New Roman -> Liberation
// Serif, Courier New -> Liberation Mono, Tahoma -> DejaVu Sans.

namespace quelvo::richtext {

// Registers the substitutions with QFont (once per process; later calls do
// nothing). Needs a QGuiApplication only for the font database, not for the
// registration itself.
void InstallFontSubstitutions();

}  // namespace quelvo::richtext

#pragma once
// Paints prepared pages: on any painter (preview, printer, PDF) and into images.
#include <QImage>

#include "report/PreparedPages.h"

class QPainter;

namespace quelvo::report {

class TMemoLayouts;
class TPdfPictures;

// Paints the page with the painter's origin at the page's top-left corner;
// scale is device pixels per report unit. Memo texts are laid out anew, or
// taken from layouts when given; JPEG pictures are drawn as the stand-ins of
// pictures, when given.
void RenderPage(QPainter& painter, const TPreparedPage& page, double scale, TMemoLayouts* layouts = nullptr,
                TPdfPictures* pictures = nullptr);

// The page as an image of the given resolution, white background.
QImage RenderPageToImage(const TPreparedPage& page, double dpi = 96.0);

// Every page of the report as PNG files "<prefix>-<n>.png" in folder; returns the paths.
QStringList RenderPagesToPng(const TPreparedReport& report, const QString& folder, const QString& prefix, double dpi = 96.0);

}  // namespace quelvo::report

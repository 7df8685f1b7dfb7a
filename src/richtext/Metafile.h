#pragma once
// Windows metafile pictures (EMF and WMF), which word processors write for
// vector logos and drawings (\emfblip, \wmetafile): drawn into an image
// through an SVG rendering of the metafile (libemf2svg for EMF, libwmf for
// WMF, Qt Svg for the SVG).
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace quelvo::richtext {

enum class TMetafileKind { Emf, Wmf };

// The metafile's own size in pixels of 1/96 inch, from its header (the frame
// of an EMF, the bounding box of a placeable WMF); empty when the header does
// not say.
QSizeF MetafileSize(const QByteArray& bytes, TMetafileKind kind);

// The metafile drawn into an image of the given size in pixels, on a
// transparent background. A null image when it cannot be drawn; why is
// written to *reason.
QImage DrawMetafile(const QByteArray& bytes, TMetafileKind kind, const QSize& pixels, QString* reason);

}  // namespace quelvo::richtext

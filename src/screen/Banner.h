#pragma once
// The banner pictures across the top of the screen's dialogs, drawn here in
// code: a band in the suite's blues with an emblem and a caption.
#include <QPixmap>
#include <QSize>
#include <QString>

namespace quelvo::screen {

enum class TBannerEmblem {
  Sobre,        // an envelope: the mail message dialog
  Certificado,  // a sealed sheet: the addressee dialog
};

QPixmap DibujarBanner(const QSize& size, TBannerEmblem emblem, const QString& caption);

}  // namespace quelvo::screen

// Banner pictures of the dialogs.
#include "screen/Banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quelvo::screen {
namespace {

void DrawEnvelope(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(0x0b, 0x2f, 0x5a), 1.5));
  p.setBrush(QColor(0xfb, 0xf7, 0xec));
  p.drawRoundedRect(r, 3, 3);
  QPainterPath flap;
  flap.moveTo(r.topLeft());
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
  flap.lineTo(r.topRight());
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
  p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45));
  p.drawLine(QPointF(r.right(), r.bottom()), QPointF(r.right() - r.width() * 0.38, r.top() + r.height() * 0.45));
}

void DrawCertificate(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(0x0b, 0x2f, 0x5a), 1.5));
  p.setBrush(QColor(0xfb, 0xf7, 0xec));
  p.drawRect(r);
  p.setPen(QPen(QColor(0x7a, 0x8a, 0x9c), 1.2));
  for (int i = 1; i <= 4; ++i) {
    const double y = r.top() + r.height() * (0.14 + 0.14 * i);
    p.drawLine(QPointF(r.left() + r.width() * 0.15, y), QPointF(r.right() - r.width() * (i == 4 ? 0.45 : 0.15), y));
  }
  const QRectF seal(r.right() - r.width() * 0.42, r.bottom() - r.height() * 0.36, r.width() * 0.3, r.width() * 0.3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc0, 0x39, 0x2b));
  p.drawEllipse(seal);
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  p.drawEllipse(seal.adjusted(seal.width() * 0.28, seal.height() * 0.28, -seal.width() * 0.28, -seal.height() * 0.28));
}

}  // namespace

QPixmap DibujarBanner(const QSize& size, TBannerEmblem emblem, const QString& caption) {
  QPixmap pm(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, size.width(), size.height());
  band.setColorAt(0, QColor(0x0b, 0x2f, 0x5a));
  band.setColorAt(0.65, QColor(0x1f, 0x5f, 0x9f));
  band.setColorAt(1, QColor(0x4a, 0x90, 0xc8));
  p.fillRect(pm.rect(), band);
  // A thin gold rule along the bottom edge.
  p.fillRect(QRectF(0, size.height() - 3, size.width(), 3), QColor(0xf2, 0xb1, 0x34));

  const double h = size.height();
  const QRectF emblemRect(h * 0.25, h * 0.2, h * (emblem == TBannerEmblem::Sobre ? 0.85 : 0.6), h * 0.6);
  if (emblem == TBannerEmblem::Sobre) DrawEnvelope(p, emblemRect);
  else DrawCertificate(p, emblemRect);

  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(qMax(10, int(h * 0.3)));
  p.setFont(f);
  p.setPen(Qt::white);
  const QRectF text(emblemRect.right() + h * 0.3, 0, size.width() - emblemRect.right() - h * 0.45, size.height() - 3);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, caption);
  p.end();
  return pm;
}

}  // namespace quelvo::screen

// Memo texts painted from layouts kept across pages look exactly as memo
// texts laid out anew: what a kept layout is found by holds everything it
// depends on.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "report/PageRenderer.h"
#include "report/RichContent.h"

using namespace quelvo::report;

namespace {

TTextRun Memo(QRectF rect, const QString& text, Qt::Alignment alignment, bool wordWrap, QFont font, QColor color = Qt::black) {
  TTextRun run;
  run.rect = rect;
  run.text = text;
  run.font = font;
  run.color = color;
  run.alignment = alignment;
  run.wordWrap = wordWrap;
  return run;
}

QImage Painted(const TPreparedPage& page, TMemoLayouts* layouts) {
  QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  RenderPage(painter, page, 1.0, layouts);
  return image;
}

TEST(MemoLayouts, KeptLayoutsPaintWhatLayoutsMadeAnewPaint) {
  const QString text = QStringLiteral("CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO FIJO, firmado en Bogotá");
  const QFont sans(QStringLiteral("Liberation Sans"), 11);
  QFont bold = sans;
  bold.setBold(true);
  // The same text in other widths, alignments, wrapping, fonts and colours.
  TPreparedPage page;
  page.paperMm = QSizeF(210, 297);
  page.items << Memo({10, 10, 300, 60}, text, Qt::AlignLeft | Qt::AlignTop, true, sans)
             << Memo({10, 80, 180, 80}, text, Qt::AlignLeft | Qt::AlignTop, true, sans)
             << Memo({330, 10, 300, 60}, text, Qt::AlignRight | Qt::AlignVCenter, true, sans)
             << Memo({330, 80, 300, 60}, text, Qt::AlignHCenter | Qt::AlignBottom, true, bold, Qt::darkBlue)
             << Memo({10, 170, 200, 30}, text, Qt::AlignLeft | Qt::AlignTop, false, sans)
             << Memo({10, 210, 620, 40}, text + QStringLiteral(" (anexo)"), Qt::AlignJustify, true, sans);
  const QImage anew = Painted(page, nullptr);
  TMemoLayouts layouts;
  EXPECT_EQ(Painted(page, &layouts), anew);
  EXPECT_EQ(Painted(page, &layouts), anew);  // every layout now a kept one
  // Each run alone, from the same kept layouts, where the whole page put it.
  for (const TPrimitive& item : page.items) {
    TPreparedPage one = page;
    one.items = {item};
    EXPECT_EQ(Painted(one, &layouts), Painted(one, nullptr));
  }
}

}  // namespace

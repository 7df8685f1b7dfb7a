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

TEST(MemoLayouts, KeptHeightsAreTheHeightsMeasuredAnew) {
  const QString text = QStringLiteral("CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO FIJO, firmado en Bogotá");
  const QFont sans(QStringLiteral("Liberation Sans"), 11);
  QFont bold = sans;
  bold.setBold(true);
  QFont larger = sans;
  larger.setPointSize(16);
  struct TCase {
    QString text;
    QFont font;
    double width;
    bool wordWrap;
  };
  // Asked twice each, in this order, so that every case is asked once more
  // after all the others were kept: what a height is found by holds all it depends on.
  const std::vector<TCase> cases = {{text, sans, 300, true},  {text, sans, 120, true},  {text, sans, 120, false},
                                    {text, bold, 120, true},  {text, larger, 120, true}, {text + "\nanexo", sans, 300, true},
                                    {QStringLiteral("x"), sans, 300, true}};
  TMemoLayouts layouts;
  for (int round = 0; round < 2; ++round)
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.width);
      EXPECT_EQ(MemoTextHeight(c.text, c.font, c.width, c.wordWrap, &layouts),
                MemoTextHeight(c.text, c.font, c.width, c.wordWrap));
    }
  EXPECT_GT(MemoTextHeight(text, sans, 120, true, &layouts), MemoTextHeight(text, sans, 300, true, &layouts));
  EXPECT_GT(MemoTextHeight(text, larger, 120, true, &layouts), MemoTextHeight(text, sans, 120, true, &layouts));
}

}  // namespace

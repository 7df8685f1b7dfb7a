#pragma once
// Loading a rich-text view's content into a document, and the one text layout
// shared by measuring and painting a memo.
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTextDocument>
#include <QVariant>
#include <functional>
#include <memory>

class QPainter;

namespace quelvo::report {

struct TTextRun;

// A new document laid out on the reference device, with no margin, the given
// default font and text width. RTF content ("{\rtf") is read by the RTF
// reader; other text is HTML when it looks like it, plain text otherwise.
// edit, when given, changes the document's content before it is laid out
// (RTF content; other content is laid out when it is set, and edit then
// comes after).
std::shared_ptr<QTextDocument> NewRichDocument(const QVariant& content, const QFont& baseFont, double width,
                                               const std::function<void(QTextDocument&)>& edit = {});

// Reads RTF bytes into a document (the rich-text library's reader when it is
// built).
void ReadRtfInto(const QByteArray& rtf, QTextDocument* document);

// Memo texts laid out for painting, kept while one painting lasts (a PDF
// batch, an export): the headings, labels and captions that every document
// of a batch repeats are laid out once. For one thread.
class TMemoLayouts {
 public:
  TMemoLayouts();
  ~TMemoLayouts();
  TMemoLayouts(const TMemoLayouts&) = delete;
  TMemoLayouts& operator=(const TMemoLayouts&) = delete;

  // A memo text laid out at a width, its glyphs kept for painting.
  struct TLaidOut;
  // The run's text laid out at width (its inner width), kept or made now;
  // it lasts until the next call.
  const TLaidOut& LaidOut(const TTextRun& run, double width);
  // The height of a text laid out left-aligned at width, kept or measured now.
  double Height(const QString& text, const QFont& font, double width, bool wordWrap);

  // Everything a layout depends on: the text, the font, the width, the
  // alignment and the wrapping.
  struct TKey {
    QString text;
    QFont font;
    double width;
    int alignment;
    bool wordWrap;
    bool operator==(const TKey& o) const {
      return width == o.width && alignment == o.alignment && wordWrap == o.wordWrap && text == o.text &&
             font == o.font;
    }
  };

 private:
  QHash<TKey, std::shared_ptr<const TLaidOut>> mLaidOut;
  QHash<TKey, double> mHeights;
};

size_t qHash(const TMemoLayouts::TKey& key, size_t seed = 0);

// Memo text: height of the laid-out text (without padding), measured anew or
// taken from layouts when given, and its painting (laid out anew, or taken
// from layouts when given).
double MemoTextHeight(const QString& text, const QFont& font, double width, bool wordWrap,
                      TMemoLayouts* layouts = nullptr);
void DrawTextRun(QPainter& painter, const TTextRun& run, TMemoLayouts* layouts = nullptr);

}  // namespace quelvo::report

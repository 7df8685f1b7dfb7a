#include "report/PdfParts.h"

#include "report/PdfPictures.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace quelvo::report {

namespace {

// A token of an object's dictionary part: what the copy needs to know of it.
struct TToken {
  enum Kind { Name, Ref, Number, DictOpen, DictClose, ArrayOpen, ArrayClose, Other };
  Kind kind;
  qsizetype at;      // in the file
  qsizetype length;  // of the whole token ("12 0 R" for a reference)
  int object = 0;    // a reference's object
};

struct TObject {
  qsizetype start = -1;  // "N 0 obj"
  qsizetype body = -1;   // just after "obj"
  qsizetype data = -1;   // the "stream" or "endobj" keyword: copied as it is from here on
  qsizetype end = -1;    // the next object, or the cross-reference table
  std::vector<TToken> tokens;
};

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool IsRegular(char c) { return !IsWhite(c) && !IsDelimiter(c); }

bool ParseInt(const char* d, qsizetype from, qsizetype to, long long& value) {
  if (from >= to || to - from > 12) return false;
  value = 0;
  for (qsizetype i = from; i < to; ++i) {
    if (d[i] < '0' || d[i] > '9') return false;
    value = value * 10 + (d[i] - '0');
  }
  return true;
}

class TSource {
 public:
  explicit TSource(const QByteArray& pdf) : mPdf(pdf), mData(pdf.constData()), mSize(pdf.size()) {}

  bool Read() { return ReadCrossReferences() && ReadObjects(); }

  int ObjectCount() const { return int(mObjects.size()); }
  bool Has(int n) const { return n > 0 && size_t(n) < mObjects.size() && mObjects[size_t(n)].start >= 0; }
  const TObject& Object(int n) const { return mObjects[size_t(n)]; }
  int Root() const { return mRoot; }
  int Info() const { return mInfo; }
  const char* Data() const { return mData; }

  // The top-level entries of object n's dictionary: each key (without "/")
  // and the tokens of its value, [first, last). None when it is no dictionary.
  std::optional<std::map<QByteArray, std::pair<size_t, size_t>>> Entries(int n) const {
    const std::vector<TToken>& t = Object(n).tokens;
    if (t.empty() || t.front().kind != TToken::DictOpen) return std::nullopt;
    std::map<QByteArray, std::pair<size_t, size_t>> entries;
    size_t i = 1;
    while (i < t.size() && t[i].kind != TToken::DictClose) {
      if (t[i].kind != TToken::Name) return std::nullopt;
      const QByteArray key(mData + t[i].at + 1, t[i].length - 1);
      const size_t first = ++i;
      int depth = 0;
      do {
        if (i >= t.size()) return std::nullopt;
        if (t[i].kind == TToken::DictOpen || t[i].kind == TToken::ArrayOpen) ++depth;
        if (t[i].kind == TToken::DictClose || t[i].kind == TToken::ArrayClose) --depth;
        ++i;
      } while (depth > 0);
      if (depth < 0) return std::nullopt;
      entries[key] = {first, i};
    }
    return entries;
  }

  // The objects the tokens [first, last) of object n refer to.
  std::vector<int> Refs(int n, size_t first, size_t last) const {
    std::vector<int> refs;
    const std::vector<TToken>& t = Object(n).tokens;
    for (size_t i = first; i < last && i < t.size(); ++i)
      if (t[i].kind == TToken::Ref) refs.push_back(t[i].object);
    return refs;
  }

  // The data of stream object n, as many bytes as its /Length (given or
  // referred to) says from the end of line after "stream"; none when n is
  // no stream or its length does not fit.
  std::optional<QByteArrayView> StreamData(int n) const {
    const TObject& o = Object(n);
    if (QByteArrayView(mData + o.data, std::min<qsizetype>(6, o.end - o.data)) != "stream") return std::nullopt;
    qsizetype start = o.data + 6;
    if (start < o.end && mData[start] == '\r') ++start;
    if (start < o.end && mData[start] == '\n') ++start;
    const auto entries = Entries(n);
    if (!entries || !entries->count("Length")) return std::nullopt;
    const auto [first, last] = entries->at("Length");
    if (last - first != 1) return std::nullopt;
    const TToken& t = o.tokens[first];
    const TToken* length = &t;
    if (t.kind == TToken::Ref) {
      if (!Has(t.object) || Object(t.object).tokens.size() != 1) return std::nullopt;
      length = &Object(t.object).tokens.front();
    }
    if (length->kind != TToken::Number || start + length->object > o.end) return std::nullopt;
    return QByteArrayView(mData + start, length->object);
  }

  bool IsName(int n, size_t token, const char* name) const {
    const TToken& t = Object(n).tokens[token];
    return t.kind == TToken::Name && QByteArrayView(mData + t.at, t.length) == QByteArrayView(name);
  }

 private:
  qsizetype SkipWhite(qsizetype i) const {
    while (i < mSize && IsWhite(mData[i])) ++i;
    return i;
  }
  qsizetype TokenEnd(qsizetype i) const {
    while (i < mSize && IsRegular(mData[i])) ++i;
    return i;
  }
  bool Keyword(qsizetype& i, const char* word) const {
    i = SkipWhite(i);
    const qsizetype end = TokenEnd(i);
    if (QByteArrayView(mData + i, end - i) != QByteArrayView(word)) return false;
    i = end;
    return true;
  }
  bool Int(qsizetype& i, long long& value) const {
    i = SkipWhite(i);
    const qsizetype end = TokenEnd(i);
    if (!ParseInt(mData, i, end, value)) return false;
    i = end;
    return true;
  }

  // The one cross-reference table and its trailer's /Root and /Info.
  bool ReadCrossReferences() {
    const qsizetype startxref = mPdf.lastIndexOf("startxref");
    if (startxref < 0) return false;
    qsizetype i = startxref + 9;
    long long table = 0;
    if (!Int(i, table) || table <= 0 || table >= startxref) return false;
    mTable = qsizetype(table);
    i = mTable;
    if (!Keyword(i, "xref")) return false;
    for (;;) {
      qsizetype at = i;
      if (Keyword(at, "trailer")) {
        i = at;
        break;
      }
      long long first = 0, count = 0;
      if (!Int(i, first) || !Int(i, count) || first < 0 || count < 0 || first + count > 1000000) return false;
      if (mObjects.size() < size_t(first + count)) mObjects.resize(size_t(first + count));
      for (long long n = first; n < first + count; ++n) {
        long long offset = 0, generation = 0;
        if (!Int(i, offset) || !Int(i, generation)) return false;
        i = SkipWhite(i);
        if (i >= mSize) return false;
        const char type = mData[i++];
        if (type == 'n') {
          if (generation != 0 || offset <= 0 || offset >= mTable) return false;
          mObjects[size_t(n)].start = qsizetype(offset);
        } else if (type != 'f') {
          return false;
        }
      }
    }
    // The trailer: a dictionary with /Root and /Info, no /Prev (one table) or /Encrypt.
    const QByteArrayView trailer(mData + i, startxref - i);
    if (trailer.indexOf("/Prev") >= 0 || trailer.indexOf("/Encrypt") >= 0 || trailer.indexOf("/XRefStm") >= 0)
      return false;
    return TrailerRef(trailer, "/Root", mRoot) && TrailerRef(trailer, "/Info", mInfo);
  }

  static bool TrailerRef(QByteArrayView trailer, const char* key, int& object) {
    const qsizetype at = trailer.indexOf(key);
    if (at < 0) return false;
    qsizetype i = at + qsizetype(qstrlen(key));
    auto number = [&](long long& value) {
      while (i < trailer.size() && IsWhite(trailer[i])) ++i;
      const qsizetype from = i;
      while (i < trailer.size() && trailer[i] >= '0' && trailer[i] <= '9') ++i;
      return ParseInt(trailer.data(), from, i, value);
    };
    long long n = 0, generation = 0;
    if (!number(n) || !number(generation) || generation != 0) return false;
    while (i < trailer.size() && IsWhite(trailer[i])) ++i;
    if (i >= trailer.size() || trailer[i] != 'R') return false;
    object = int(n);
    return true;
  }

  bool ReadObjects() {
    std::vector<qsizetype> starts;
    for (const TObject& o : mObjects)
      if (o.start >= 0) starts.push_back(o.start);
    starts.push_back(mTable);
    std::sort(starts.begin(), starts.end());
    for (size_t n = 1; n < mObjects.size(); ++n) {
      TObject& o = mObjects[n];
      if (o.start < 0) continue;
      o.end = *std::upper_bound(starts.begin(), starts.end(), o.start);
      qsizetype i = o.start;
      long long number = 0, generation = 0;
      if (!Int(i, number) || number != qsizetype(n) || !Int(i, generation) || generation != 0 || !Keyword(i, "obj"))
        return false;
      o.body = i;
      if (!Scan(o)) return false;
    }
    return Has(mRoot) && Has(mInfo);
  }

  // The tokens of o up to its "stream" or "endobj" keyword.
  bool Scan(TObject& o) const {
    qsizetype i = o.body;
    const qsizetype end = o.end;
    std::vector<TToken>& tokens = o.tokens;
    while (i < end) {
      const char c = mData[i];
      if (IsWhite(c)) {
        ++i;
      } else if (c == '%') {
        while (i < end && mData[i] != '\n' && mData[i] != '\r') ++i;
      } else if (c == '(') {
        const qsizetype from = i++;
        for (int depth = 1; depth > 0; ++i) {
          if (i >= end) return false;
          if (mData[i] == '\\') ++i;
          else if (mData[i] == '(') ++depth;
          else if (mData[i] == ')') --depth;
        }
        tokens.push_back({TToken::Other, from, i - from});
      } else if (c == '<' && i + 1 < end && mData[i + 1] == '<') {
        tokens.push_back({TToken::DictOpen, i, 2});
        i += 2;
      } else if (c == '>' && i + 1 < end && mData[i + 1] == '>') {
        tokens.push_back({TToken::DictClose, i, 2});
        i += 2;
      } else if (c == '<') {
        const qsizetype from = i;
        while (i < end && mData[i] != '>') ++i;
        if (i >= end) return false;
        ++i;
        tokens.push_back({TToken::Other, from, i - from});
      } else if (c == '[' || c == ']') {
        tokens.push_back({c == '[' ? TToken::ArrayOpen : TToken::ArrayClose, i, 1});
        ++i;
      } else if (c == '/') {
        const qsizetype from = i++;
        i = TokenEnd(i);
        tokens.push_back({TToken::Name, from, i - from});
      } else if (IsRegular(c)) {
        const qsizetype from = i;
        i = TokenEnd(i);
        const QByteArrayView word(mData + from, i - from);
        if (word == "stream" || word == "endobj") {
          o.data = from;
          return true;
        }
        long long value = 0;
        const size_t count = tokens.size();
        if (word == "R" && count >= 2 && tokens[count - 1].kind == TToken::Number &&
            tokens[count - 2].kind == TToken::Number) {
          long long generation = 0;
          const TToken& g = tokens[count - 1];
          if (!ParseInt(mData, g.at, g.at + g.length, generation) || generation != 0) return false;
          TToken ref{TToken::Ref, tokens[count - 2].at, i - tokens[count - 2].at, tokens[count - 2].object};
          tokens.resize(count - 2);
          tokens.push_back(ref);
        } else if (ParseInt(mData, from, i, value) && value < (1 << 30)) {
          tokens.push_back({TToken::Number, from, i - from, int(value)});
        } else {
          tokens.push_back({TToken::Other, from, i - from});
        }
      } else {
        return false;  // a lone ')', '>', '{' or '}'
      }
    }
    return false;
  }

  const QByteArray& mPdf;
  const char* mData;
  qsizetype mSize;
  qsizetype mTable = -1;
  int mRoot = 0, mInfo = 0;
  std::vector<TObject> mObjects;
};

QByteArray Hex(const QByteArray& bytes) { return "<" + bytes.toHex().toUpper() + ">"; }

// The batch's image objects that are stand-ins of pictures, with their pictures.
using TStandIns = std::map<int, const TJpegPicture*>;

TStandIns StandIns(const TSource& source, const TPdfPictures* pictures) {
  TStandIns standIns;
  if (!pictures || pictures->Empty()) return standIns;
  for (int n = 1; n < source.ObjectCount(); ++n) {
    if (!source.Has(n)) continue;
    const auto entries = source.Entries(n);
    if (!entries || !entries->count("Subtype") || !source.IsName(n, entries->at("Subtype").first, "/Image")) continue;
    const std::optional<QByteArrayView> data = source.StreamData(n);
    if (const TJpegPicture* jpeg = data ? pictures->ForImageData(*data) : nullptr) standIns[n] = jpeg;
  }
  return standIns;
}

// The number of a part file's first object copied from the batch, after
// the file's own objects 1 to 4.
constexpr int kFirstCopied = 5;

// What the file of one part holds: its pages and the batch's objects they
// reach, in the batch's order, each with its number in the file.
struct TPartObjects {
  std::vector<int> pages;
  std::vector<int> copied;
  std::map<int, int> number;  // the batch's object, the file's
};

// The objects of the part of pages. Objects 1 to 4 are the file's own
// (catalogue, page tree, XMP packet, information dictionary); the objects
// its pages reach follow. None when a page reaches the batch's catalogue,
// its information or a page of another part.
std::optional<TPartObjects> PartObjects(const TSource& source, int pageTree, std::vector<int> pages,
                                        const std::pair<size_t, size_t>* intents,
                                        const std::pair<size_t, size_t>* procedures) {
  const std::set<int> own(pages.begin(), pages.end());
  std::map<int, int> number{{pageTree, 2}};  // the batch's object, the file's
  std::vector<int> copied;
  std::vector<int> pending(pages.begin(), pages.end());
  if (intents) {
    const std::vector<int> refs = source.Refs(source.Root(), intents->first, intents->second);
    pending.insert(pending.end(), refs.begin(), refs.end());
  }
  if (procedures && !source.Refs(pageTree, procedures->first, procedures->second).empty()) return std::nullopt;
  std::set<int> seen(pending.begin(), pending.end());
  while (!pending.empty()) {
    const int n = pending.back();
    pending.pop_back();
    if (!source.Has(n) || n == source.Root() || n == source.Info()) return std::nullopt;
    copied.push_back(n);
    const TObject& o = source.Object(n);
    for (const TToken& t : o.tokens) {
      if (t.kind != TToken::Ref || t.object == pageTree || seen.count(t.object)) continue;
      seen.insert(t.object);
      pending.push_back(t.object);
    }
  }
  std::sort(copied.begin(), copied.end());
  // A page of another document reached from this one's: it is not copied.
  for (int n : copied) {
    if (own.count(n)) continue;
    for (const TToken& t : source.Object(n).tokens)
      if (t.kind == TToken::Name && QByteArrayView(source.Data() + t.at, t.length) == "/Page") return std::nullopt;
  }
  int next = kFirstCopied;
  for (int n : copied) number[n] = next++;
  return TPartObjects{std::move(pages), std::move(copied), std::move(number)};
}

// The file of one part, its objects as PartObjects found them, stand-ins
// given their pictures.
QByteArray PartFile(const TSource& source, int pageTree, const TPartObjects& objects,
                    const std::pair<size_t, size_t>* intents, const std::pair<size_t, size_t>* procedures,
                    const TStandIns& standIns, const TPdfPart& part) {
  const std::vector<int>& pages = objects.pages;
  const std::vector<int>& copied = objects.copied;
  const std::map<int, int>& number = objects.number;
  const int next = kFirstCopied + int(copied.size());  // the file's first number not given
  const char* d = source.Data();
  // Text of the batch's [from, to) of object n with each reference renumbered.
  auto renumbered = [&](int n, size_t first, size_t last, qsizetype from, qsizetype to) {
    QByteArray text;
    const std::vector<TToken>& tokens = source.Object(n).tokens;
    qsizetype at = from;
    for (size_t i = first; i < last; ++i) {
      const TToken& t = tokens[i];
      if (t.kind != TToken::Ref) continue;
      text.append(d + at, t.at - at);
      text += QByteArray::number(number.at(t.object)) + " 0 R";
      at = t.at + t.length;
    }
    text.append(d + at, to - at);
    return text;
  };

  // The text of the tokens [first, last) of object n's dictionary, renumbered.
  auto Span = [&](int n, const std::pair<size_t, size_t>& span) {
    const std::vector<TToken>& t = source.Object(n).tokens;
    const TToken& last = t[span.second - 1];
    return renumbered(n, span.first, span.second, t[span.first].at, last.at + last.length);
  };

  // The file is written into room made for it at once: grown as it was
  // written, each part was copied again at every doubling, into memory the
  // system had to give afresh.
  const QByteArray xmp = XmpPacket(part.info);
  qsizetype room = 1024 + xmp.size() + 24 * qsizetype(next);
  for (int n : copied) {
    const TObject& o = source.Object(n);
    const auto standIn = standIns.find(n);
    room += 64 + (standIn != standIns.end() ? 256 + standIn->second->bytes.size() : o.end - o.start);
  }
  QByteArray out;
  out.reserve(room);
  out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<qsizetype> offsets(size_t(next), 0);
  auto begin = [&](int n) {
    offsets[size_t(n)] = out.size();
    out += QByteArray::number(n) + " 0 obj\n";
  };

  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R";
  if (intents) out += " /OutputIntents " + Span(source.Root(), *intents);
  out += " >>\nendobj\n";

  begin(2);
  out += "<< /Type /Pages /Kids [";
  for (int page : pages) out += " " + QByteArray::number(number.at(page)) + " 0 R";
  out += " ] /Count " + QByteArray::number(qsizetype(pages.size()));
  if (procedures) out += " /ProcSet " + Span(pageTree, *procedures);
  out += " >>\nendobj\n";

  // The metadata stream stays unfiltered, as PDF/A asks.
  begin(3);
  out += "<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) + " >>\nstream\n" + xmp +
         "\nendstream\nendobj\n";

  begin(4);
  out += "<<";
  for (const auto& [key, value] : InformationEntries(part.info)) out += " /" + key + " " + Hex(value);
  out += " >>\nendobj\n";

  // The identifier: a digest of the pages, what they refer to directly (their
  // content) and the XMP packet, so that two documents never share it.
  QCryptographicHash digest(QCryptographicHash::Md5);
  digest.addData(xmp);
  for (int page : pages) {
    const TObject& o = source.Object(page);
    digest.addData(QByteArrayView(d + o.start, o.end - o.start));
    for (const TToken& t : o.tokens) {
      if (t.kind != TToken::Ref || t.object == pageTree) continue;
      const TObject& r = source.Object(t.object);
      digest.addData(QByteArrayView(d + r.start, r.end - r.start));
    }
  }

  for (int n : copied) {
    const TObject& o = source.Object(n);
    begin(number.at(n));
    if (const auto standIn = standIns.find(n); standIn != standIns.end()) {
      const TJpegPicture* jpeg = standIn->second;
      out += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(jpeg->width) + " /Height " +
             QByteArray::number(jpeg->height) + " /BitsPerComponent 8 /ColorSpace " +
             jpeg->ColorSpace() + " /Filter /DCTDecode /Length " +
             QByteArray::number(jpeg->bytes.size()) + " >>\nstream\n" + jpeg->bytes + "\nendstream\nendobj\n";
      continue;
    }
    QByteArray head = renumbered(n, 0, o.tokens.size(), o.body, o.data);
    out += head.trimmed();
    out += "\n";
    out.append(d + o.data, o.end - o.data);
    if (!out.endsWith('\n')) out += "\n";
  }

  const qsizetype table = out.size();
  out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
  for (int n = 1; n < next; ++n)
    out += QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n \n";
  const QByteArray id = Hex(digest.result());
  out += "trailer\n<< /Size " + QByteArray::number(next) + " /Root 1 0 R /Info 4 0 R /ID [" + id + " " + id +
         "] >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
  return out;
}

}  // namespace

bool CopyParts(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures* pictures,
               const TPartFileSink& each) {
  TSource source(pdf);
  if (!source.Read()) return false;
  // The catalogue: its page tree, its metadata and its output intents, nothing else.
  const auto catalogue = source.Entries(source.Root());
  if (!catalogue) return false;
  const std::pair<size_t, size_t>* intents = nullptr;
  int pageTree = 0;
  for (const auto& [key, span] : *catalogue) {
    if (key == "Type" || key == "Metadata") continue;
    if (key == "OutputIntents") {
      intents = &span;
    } else if (key == "Pages") {
      const std::vector<int> refs = source.Refs(source.Root(), span.first, span.second);
      if (refs.size() != 1 || span.second - span.first != 1) return false;
      pageTree = refs.front();
    } else {
      return false;
    }
  }
  if (!source.Has(pageTree)) return false;
  // One page tree, holding every page itself and nothing pages inherit.
  const auto tree = source.Entries(pageTree);
  if (!tree || !tree->count("Kids")) return false;
  // Qt gives the tree the procedure sets of its pages, which each file's tree keeps.
  const std::pair<size_t, size_t>* procedures = nullptr;
  for (const auto& [key, span] : *tree) {
    if (key == "ProcSet") procedures = &span;
    else if (key != "Type" && key != "Kids" && key != "Count") return false;
  }
  const auto kids = tree->at("Kids");
  const std::vector<int> all = source.Refs(pageTree, kids.first, kids.second);
  if (all.size() + 2 != kids.second - kids.first) return false;  // "[", the pages, "]"
  for (int page : all) {
    if (!source.Has(page)) return false;
    const auto entries = source.Entries(page);
    if (!entries || !entries->count("Type") || !entries->count("Parent")) return false;
    const auto type = entries->at("Type");
    const auto parent = entries->at("Parent");
    if (!source.IsName(page, type.first, "/Page") || source.Refs(page, parent.first, parent.second) != std::vector{pageTree})
      return false;
  }

  const TStandIns standIns = StandIns(source, pictures);
  // Every part is checked before the first file is made: a batch is copied
  // whole or not at all.
  std::vector<TPartObjects> objects;
  objects.reserve(size_t(parts.size()));
  for (const TPdfPart& part : parts) {
    if (part.firstPage < 0 || part.pageCount <= 0 || size_t(part.firstPage + part.pageCount) > all.size())
      return false;
    std::vector<int> pages(all.begin() + part.firstPage, all.begin() + part.firstPage + part.pageCount);
    std::optional<TPartObjects> reached = PartObjects(source, pageTree, std::move(pages), intents, procedures);
    if (!reached) return false;
    objects.push_back(std::move(*reached));
  }
  // Each file is handed on as it is made, so that only one is held at a time.
  for (qsizetype i = 0; i < parts.size(); ++i)
    each(i, PartFile(source, pageTree, objects[size_t(i)], intents, procedures, standIns, parts[i]));
  return true;
}

std::optional<QList<QByteArray>> CopiedParts(const QByteArray& pdf, const QList<TPdfPart>& parts,
                                             const TPdfPictures* pictures) {
  QList<QByteArray> files;
  files.reserve(parts.size());
  if (!CopyParts(pdf, parts, pictures, FilesInto(files))) return std::nullopt;
  return files;
}

TPartFileSink FilesInto(QList<QByteArray>& files) {
  return [&files](qsizetype, QByteArray file) { files << std::move(file); };
}

}  // namespace quelvo::report

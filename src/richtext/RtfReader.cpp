// RTF reader.
//
// Four pieces, each with one job:
//   - the tokenizer (RtfTokenizer) cuts the input into braces, control words,
//     symbols, \'hh bytes and text;
//   - the control-word table below says what each word does;
//   - the reader keeps the state stack (pushed at "{", popped at "}") with the
//     destination, character and paragraph properties of each group, and the
//     font, colour and style tables;
//   - the document builder receives finished paragraphs, cells and rows and
//     lays them into a QTextDocument at the end.
// Nothing here trusts the input: groups nest at most kMaxDepth deep (deeper
// braces are counted, not pushed), tables at most kMaxTableLevel, style
// inheritance at most kMaxStyleDepth, and every loop consumes input.
#include "richtext/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "richtext/Fonts.h"
#include "richtext/Metafile.h"
#include "richtext/Pictures.h"
#include "richtext/RtfCodec.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfTokenizer.h"

namespace quelvo::richtext {

namespace {

using detail::Token;
using detail::TokenKind;

constexpr int kMaxDepth = 512;
constexpr int kMaxTableLevel = 8;
constexpr int kMaxStyleDepth = 8;
constexpr int kMaxColumns = 64;
constexpr qsizetype kMaxTableCells = 250000;
// Cell edges farther than this (about 74 m) are no page's: such a table is
// laid out by cell order instead of by edge.
constexpr qint64 kMaxTwips = 1 << 22;
constexpr int kMaxPictureSide = 10000;  // pixels; larger pictures are not decoded
constexpr qint64 kMaxPictureArea = 40'000'000;
// Where the reader leaves its warnings in the document it built.
constexpr const char* kWarningsProperty = "quelvoRtfWarnings";

bool IsBlank(const Token& t) {
  for (qsizetype i = 0; i < t.size; ++i)
    if (t.data[i] != ' ' && t.data[i] != '\r' && t.data[i] != '\n') return false;
  return true;
}

// ---------------------------------------------------------------------------
// Control words

enum class Kw {
  // destinations
  Rtf, FontTable, ColorTable, StyleSheet, Pict, ShpPict, NonShpPict, Field, FldInst, FldRslt,
  ListText, PnText, NestTableProps, NoNestTables, Shp, ShpRslt, SkipDest, BodyDest,
  // document
  Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, PaperW, MargL, MargR,
  // font and colour tables
  FontNum, FCharset, Cpg, Red, Green, Blue,
  // style sheet
  Style, CharStyle, OtherStyle, BasedOn,
  // character properties
  Plain, Bold, Italic, Underline, UnderlineNone, Strike, Super, Sub, NoSuperSub, FontSize,
  ColorFg, ColorBg, Highlight, Hidden, Caps, SmallCaps,
  // paragraph properties
  Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqc, Tqr, Tqdec, InTbl, Itap, PageBB,
  // breaks and special characters
  Par, Sect, Sectd, SbkNone, SbkPage, Page, Line, Tab, Char, Cell, NestCell, Row, NestRow,
  // tables
  Trowd, TrLeft, TrGaph, TrQl, TrQc, TrQr, CellX, ClBrdrT, ClBrdrL, ClBrdrB, ClBrdrR,
  TrBrdrT, TrBrdrL, TrBrdrB, TrBrdrR, TrBrdrH, TrBrdrV, ParaBorder,
  BrdrNone, BrdrSingle, BrdrDouble, BrdrDot, BrdrDash, BrdrW, BrdrCf,
  ClVertAlT, ClVertAlC, ClVertAlB, ClCbPat, ClVmgf, ClVmrg, ClMgf, ClMrg,
  // pictures
  PngBlip, JpegBlip, EmfBlip, WmfBlip, OtherBlip, DibBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
};

struct WordInfo {
  Kw kw;
  int value = 0;  // Char: the character; Underline kinds etc.
};

// Looked up by the name as it lies in the input, without a copy; the names
// are the literals below, which live as long as the program.
using TWordTable = std::unordered_map<std::string_view, WordInfo>;

const TWordTable& WordTable() {
  static const TWordTable table = [] {
    TWordTable t;
    auto add = [&t](const char* name, Kw kw, int value = 0) { t.emplace(name, WordInfo{kw, value}); };
    add("rtf", Kw::Rtf);
    add("fonttbl", Kw::FontTable);
    add("colortbl", Kw::ColorTable);
    add("stylesheet", Kw::StyleSheet);
    add("pict", Kw::Pict);
    add("shppict", Kw::ShpPict);
    add("nonshppict", Kw::NonShpPict);
    add("field", Kw::Field);
    add("fldinst", Kw::FldInst);
    add("fldrslt", Kw::FldRslt);
    add("listtext", Kw::ListText);
    add("pntext", Kw::PnText);
    add("nesttableprops", Kw::NestTableProps);
    add("nonesttables", Kw::NoNestTables);
    add("shp", Kw::Shp);
    add("shprslt", Kw::ShpRslt);
    add("result", Kw::BodyDest);
    add("object", Kw::BodyDest);
    for (const char* d : {"info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
                          "footerf", "footnote", "annotation", "atnid", "atnauthor", "listtable",
                          "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "pgdsctbl",
                          "pn", "template", "comment", "author", "operator", "title", "subject", "keywords",
                          "doccomm", "creatim", "revtim", "printim", "buptim", "userprops", "docvar", "fchars",
                          "lchars", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "themedata",
                          "colorschememapping", "datastore", "latentstyles", "shpinst", "shptxt", "objdata",
                          "objclass", "bkmkstart", "bkmkend", "panose", "falt", "picprop", "blipuid", "txe",
                          "xe", "tc", "private", "filetbl", "mmathPr", "datafield", "formfield", "ud"})
      add(d, Kw::SkipDest);
    add("ansi", Kw::Ansi);
    add("mac", Kw::Mac);
    add("pc", Kw::Pc);
    add("pca", Kw::Pca);
    add("ansicpg", Kw::AnsiCpg);
    add("deff", Kw::Deff);
    add("uc", Kw::Uc);
    add("u", Kw::U);
    // The page, for the width that tables are laid out against (the
    // section's words override the document's).
    add("paperw", Kw::PaperW);
    add("pgwsxn", Kw::PaperW);
    add("margl", Kw::MargL);
    add("marglsxn", Kw::MargL);
    add("margr", Kw::MargR);
    add("margrsxn", Kw::MargR);
    add("f", Kw::FontNum);
    add("fcharset", Kw::FCharset);
    add("cpg", Kw::Cpg);
    add("red", Kw::Red);
    add("green", Kw::Green);
    add("blue", Kw::Blue);
    add("s", Kw::Style);
    add("cs", Kw::CharStyle);
    add("ds", Kw::OtherStyle);
    add("ts", Kw::OtherStyle);
    add("sbasedon", Kw::BasedOn);
    add("plain", Kw::Plain);
    add("b", Kw::Bold);
    add("i", Kw::Italic);
    for (const char* u : {"ul", "uld", "uldb", "ulw", "ulth", "uldash", "uldashd", "uldashdd", "ulwave",
                          "ulhwave", "ululdbwave", "ulthd", "ulthdash", "ulldash", "ulthldash", "ulthdashd",
                          "ulthdashdd"})
      add(u, Kw::Underline);
    add("ulnone", Kw::UnderlineNone);
    add("strike", Kw::Strike);
    add("striked", Kw::Strike);
    add("super", Kw::Super);
    add("sub", Kw::Sub);
    add("nosupersub", Kw::NoSuperSub);
    add("fs", Kw::FontSize);
    add("cf", Kw::ColorFg);
    add("cb", Kw::ColorBg);
    add("chcbpat", Kw::ColorBg);
    add("highlight", Kw::Highlight);
    add("v", Kw::Hidden);
    add("caps", Kw::Caps);
    add("scaps", Kw::SmallCaps);
    add("pard", Kw::Pard);
    add("ql", Kw::Ql);
    add("qc", Kw::Qc);
    add("qr", Kw::Qr);
    add("qj", Kw::Qj);
    add("qd", Kw::Qj);
    add("li", Kw::Li);
    add("ri", Kw::Ri);
    add("fi", Kw::Fi);
    add("sb", Kw::Sb);
    add("sa", Kw::Sa);
    add("sl", Kw::Sl);
    add("slmult", Kw::SlMult);
    add("tx", Kw::Tx);
    add("tqc", Kw::Tqc);
    add("tqr", Kw::Tqr);
    add("tqdec", Kw::Tqdec);
    add("intbl", Kw::InTbl);
    add("itap", Kw::Itap);
    add("pagebb", Kw::PageBB);
    add("par", Kw::Par);
    add("sect", Kw::Sect);
    add("sectd", Kw::Sectd);
    add("sbknone", Kw::SbkNone);
    add("sbkcol", Kw::SbkNone);
    add("sbkpage", Kw::SbkPage);
    add("sbkeven", Kw::SbkPage);
    add("sbkodd", Kw::SbkPage);
    add("page", Kw::Page);
    add("line", Kw::Line);
    add("tab", Kw::Tab);
    add("emdash", Kw::Char, 0x2014);
    add("endash", Kw::Char, 0x2013);
    add("bullet", Kw::Char, 0x2022);
    add("lquote", Kw::Char, 0x2018);
    add("rquote", Kw::Char, 0x2019);
    add("ldblquote", Kw::Char, 0x201C);
    add("rdblquote", Kw::Char, 0x201D);
    add("emspace", Kw::Char, 0x2003);
    add("enspace", Kw::Char, 0x2002);
    add("qmspace", Kw::Char, 0x2005);
    add("zwj", Kw::Char, 0x200D);
    add("zwnj", Kw::Char, 0x200C);
    add("cell", Kw::Cell);
    add("nestcell", Kw::NestCell);
    add("row", Kw::Row);
    add("nestrow", Kw::NestRow);
    add("trowd", Kw::Trowd);
    add("trleft", Kw::TrLeft);
    add("trgaph", Kw::TrGaph);
    add("trql", Kw::TrQl);
    add("trqc", Kw::TrQc);
    add("trqr", Kw::TrQr);
    add("cellx", Kw::CellX);
    add("clbrdrt", Kw::ClBrdrT);
    add("clbrdrl", Kw::ClBrdrL);
    add("clbrdrb", Kw::ClBrdrB);
    add("clbrdrr", Kw::ClBrdrR);
    add("trbrdrt", Kw::TrBrdrT);
    add("trbrdrl", Kw::TrBrdrL);
    add("trbrdrb", Kw::TrBrdrB);
    add("trbrdrr", Kw::TrBrdrR);
    add("trbrdrh", Kw::TrBrdrH);
    add("trbrdrv", Kw::TrBrdrV);
    for (const char* p : {"brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box"}) add(p, Kw::ParaBorder);
    add("brdrnone", Kw::BrdrNone);
    add("brdrnil", Kw::BrdrNone);
    add("brdrtbl", Kw::BrdrNone);
    for (const char* p : {"brdrs", "brdrth", "brdrsh", "brdrhair", "brdroutset", "brdrinset", "brdremboss",
                          "brdrengrave", "brdrframe", "brdrtriple"})
      add(p, Kw::BrdrSingle);
    add("brdrdb", Kw::BrdrDouble);
    add("brdrdot", Kw::BrdrDot);
    add("brdrdash", Kw::BrdrDash);
    add("brdrdashsm", Kw::BrdrDash);
    add("brdrdashd", Kw::BrdrDash);
    add("brdrdashdd", Kw::BrdrDash);
    add("brdrw", Kw::BrdrW);
    add("brdrcf", Kw::BrdrCf);
    add("clvertalt", Kw::ClVertAlT);
    add("clvertalc", Kw::ClVertAlC);
    add("clvertalb", Kw::ClVertAlB);
    add("clcbpat", Kw::ClCbPat);
    add("clvmgf", Kw::ClVmgf);
    add("clvmrg", Kw::ClVmrg);
    add("clmgf", Kw::ClMgf);
    add("clmrg", Kw::ClMrg);
    add("pngblip", Kw::PngBlip);
    add("jpegblip", Kw::JpegBlip);
    add("emfblip", Kw::EmfBlip);
    add("wmetafile", Kw::WmfBlip);
    add("wmfblip", Kw::WmfBlip);
    for (const char* p : {"macpict", "pmmetafile", "wbitmap"}) add(p, Kw::OtherBlip);
    add("dibitmap", Kw::DibBlip);
    add("picw", Kw::PicW);
    add("pich", Kw::PicH);
    add("picwgoal", Kw::PicWGoal);
    add("pichgoal", Kw::PicHGoal);
    add("picscalex", Kw::PicScaleX);
    add("picscaley", Kw::PicScaleY);
    return t;
  }();
  return table;
}

bool IsCharOrParaProperty(Kw kw) {
  return (kw >= Kw::Plain && kw <= Kw::SmallCaps) || (kw >= Kw::Pard && kw <= Kw::PageBB && kw != Kw::InTbl &&
                                                      kw != Kw::Itap && kw != Kw::PageBB) ||
         kw == Kw::FontNum;
}

// ---------------------------------------------------------------------------
// Reader state

enum class Dest { Body, FontTable, ColorTable, StyleSheet, StyleEntry, Skip, Picture, NestTableProps };

struct CharState {
  int font = -1;  // -1: the document's default font
  int fs = 24;    // half points
  bool bold = false, italic = false, underline = false, strike = false, hidden = false;
  int vert = 0;  // 1 superscript, -1 subscript
  int caps = 0;  // 1 all caps, 2 small caps
  int fg = 0, bg = 0;
  bool operator==(const CharState&) const = default;
};

struct TabStop {
  int pos = 0;
  int kind = 0;  // 0 left, 1 centre, 2 right, 3 decimal
};

struct ParaState {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justify
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
  bool slmult = false;
  std::vector<TabStop> tabs;
  int tabKind = 0;
  bool intbl = false;
  int itap = 0;
  bool pagebb = false;
};

struct State {
  Dest dest = Dest::Body;
  CharState ch;
  ParaState para;
  int uc = 1;
  bool pictOwner = false;   // this group holds the \pict being read
  bool styleOwner = false;  // this group holds the style entry being read
};

struct FontEntry {
  QString name;
  int codepage = 0;
};

struct StyleEntry {
  bool paragraph = true;
  int index = 0;
  int basedOn = -1;
  std::vector<std::pair<Kw, Token>> props;
};

struct Border {
  int style = 0;  // 0 none, 1 single, 2 double, 3 dotted, 4 dashed
  int width = 0;  // twips
  int color = 0;
};

struct CellDef {
  int right = 0;
  Border borders[4];  // top, left, bottom, right
  int valign = 0;     // 0 top, 1 centre, 2 bottom
  int shading = 0;
  bool vmgf = false, vmrg = false, hmgf = false, hmrg = false;
};

struct RowDef {
  int left = 0;
  int gaph = 0;
  int align = 0;
  std::vector<CellDef> cells;
  Border rowBorders[6];  // top, left, bottom, right, horizontal, vertical
};

// ---------------------------------------------------------------------------
// Document model built while reading, laid into the QTextDocument at the end.

struct TextRun {
  QString text;
  QTextCharFormat format;
  bool image = false;
  QTextImageFormat imageFormat;
};

struct Paragraph {
  QTextBlockFormat format;
  std::vector<TextRun> runs;
};

struct Table;

struct Block {
  Paragraph para;
  std::unique_ptr<Table> table;  // set: this block is a table
};

struct Cell {
  std::vector<Block> blocks;
};

struct Row {
  std::vector<Cell> cells;
  RowDef def;
};

struct Table {
  std::vector<Row> rows;
};

// One open table level: finished rows, the row being read and the cell
// being read.
struct TableLevel {
  std::unique_ptr<Table> table = std::make_unique<Table>();
  Row row;
  std::vector<Block> cell;
};

class Builder {
 public:
  // Text and pictures of the paragraph being read.
  void AddText(const QString& text, const QTextCharFormat& format) {
    if (text.isEmpty()) return;
    if (!runs_.empty() && !runs_.back().image && runs_.back().format == format)
      runs_.back().text += text;
    else
      runs_.push_back(TextRun{text, format, false, {}});
  }
  void AddImage(const QTextImageFormat& format) { runs_.push_back(TextRun{{}, {}, true, format}); }

  // A paragraph mark at table level `level` (0: the body).
  void EndParagraph(const QTextBlockFormat& format, int level) {
    Paragraph p{format, std::move(runs_)};
    runs_.clear();
    AppendBlock(Block{std::move(p), nullptr}, level);
  }

  void EndCell(const QTextBlockFormat& format, int level) {
    EndParagraph(format, level);
    TableLevel& t = levels_[level - 1];
    t.row.cells.push_back(Cell{std::move(t.cell)});
    t.cell.clear();
  }

  void EndRow(const RowDef& def, const QTextBlockFormat& format, int level) {
    if (HasVisibleRuns()) {
      EndCell(format, level);
    } else {
      runs_.clear();
      if (int(levels_.size()) < level) return;  // a row mark outside any table
      CloseLevelsAbove(level);
      TableLevel& t = levels_[level - 1];
      if (!t.cell.empty()) {
        t.row.cells.push_back(Cell{std::move(t.cell)});
        t.cell.clear();
      }
    }
    TableLevel& t = levels_[level - 1];
    if (t.row.cells.empty()) return;
    t.row.def = def;
    t.table->rows.push_back(std::move(t.row));
    t.row = Row{};
  }

  // End of input: what is still open is closed as it stands.
  std::vector<Block> Finish(const QTextBlockFormat& format) {
    if (HasVisibleRuns()) {
      EndParagraph(format, 0);
    }
    runs_.clear();
    CloseLevelsAbove(0);
    return std::move(body_);
  }

  bool HasVisibleRuns() const {
    for (const TextRun& r : runs_)
      if (r.image || !r.text.trimmed().isEmpty()) return true;
    return false;
  }
  bool HasRuns() const { return !runs_.empty(); }

 private:
  void AppendBlock(Block block, int level) {
    CloseLevelsAbove(level);
    while (int(levels_.size()) < level) levels_.emplace_back();
    Target(level).push_back(std::move(block));
  }

  std::vector<Block>& Target(int level) { return level == 0 ? body_ : levels_[level - 1].cell; }

  // Closes the open tables deeper than `level`; each becomes a block of its
  // parent. A row left without its row mark is kept as a row; paragraphs
  // that never reached a cell mark are kept as a last cell.
  void CloseLevelsAbove(int level) {
    while (int(levels_.size()) > level) {
      TableLevel t = std::move(levels_.back());
      levels_.pop_back();
      if (!t.cell.empty()) t.row.cells.push_back(Cell{std::move(t.cell)});
      if (!t.row.cells.empty()) {
        t.row.def = int(levels_.size()) == 0 ? *rowDef_ : *nestDef_;
        t.table->rows.push_back(std::move(t.row));
      }
      if (t.table->rows.empty()) continue;
      Target(int(levels_.size())).push_back(Block{{}, std::move(t.table)});
    }
  }

 public:
  // The row definitions in force (outer tables, nested tables): a row left
  // without its row mark takes them.
  const RowDef* rowDef_ = nullptr;
  const RowDef* nestDef_ = nullptr;

 private:
  std::vector<TextRun> runs_;
  std::vector<Block> body_;
  std::vector<TableLevel> levels_;
};

// ---------------------------------------------------------------------------

struct PictureState {
  QByteArray bytes;
  int nibble = -1;
  QByteArray kind;  // "png", "jpeg", "dib", "emf", "wmf", another kind's keyword, or empty (not shown)
  int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

class Reader {
 public:
  Reader(const QByteArray& input, QTextDocument* doc) : input_(input), tokens_(input), doc_(doc) {
    builder_.rowDef_ = &rowDef_;
    builder_.nestDef_ = &nestDef_;
  }

  void Run();

 private:
  State& Top() { return stack_.back(); }
  void HandleWord(const Token& t);
  void HandleDestination(Kw kw);
  void HandleProperty(Kw kw, const Token& t, State& s);
  void HandleTableWord(Kw kw, const Token& t);
  void HandleText(const char* data, qsizetype size);
  void HandleGroupOpen();
  void HandleGroupClose();
  void FlushHex();
  void AddChar(char16_t c);
  void AddString(const QString& s);
  void ApplyStyle(int index, int depth);
  void FinishPicture();
  void FinishVectorPicture(const PictureState& pict);
  QSizeF DisplaySize(const PictureState& pict, QSizeF own) const;
  void AddPicture(const QImage& image, const QSizeF& display, const QByteArray& kind, const QByteArray& bytes);
  void EndParagraph();
  int TableLevelOf(const ParaState& p) const;
  int CodepageOfFont(int font) const;
  Border* BorderTarget();
  QTextCharFormat CharFormat(const CharState& c);
  QTextBlockFormat BlockFormat(const ParaState& p, int level);
  void LayOut(std::vector<Block>& blocks);
  void LayOutBlocks(QTextCursor& cursor, std::vector<Block>& blocks, bool fresh, bool inCell = false);
  void LayOutTable(QTextCursor& cursor, Table& table);

  const QByteArray& input_;
  detail::Tokenizer tokens_;
  QTextDocument* doc_;
  std::vector<State> stack_;
  int overflow_ = 0;
  bool star_ = false;
  int ucSkip_ = 0;
  QByteArray hex_;
  int codepage_ = 1252;
  int deff_ = 0;
  std::map<int, FontEntry> fonts_;
  int curFont_ = -1;
  QByteArray fontName_;
  std::vector<QColor> colors_;
  int red_ = -1, green_ = -1, blue_ = -1;
  std::map<int, StyleEntry> styles_;
  StyleEntry style_;
  bool styleNamed_ = false;
  PictureState pict_;
  int pictures_ = 0;
  QStringList warnings_;
  Builder builder_;
  RowDef rowDef_;
  RowDef nestDef_;
  int borderTarget_ = -1;  // 0..3 cell sides, 10..15 row borders, -1 none
  CellDef cellDef_;
  bool pageBreakPending_ = false;
  // The page as the document declares it (twips); 0: not declared.
  int paperw_ = 0, margl_ = 1800, margr_ = 1800;
  bool sectionPending_ = false;
  bool sectionBreaksPage_ = true;
  // Format caches: a run of text usually keeps its properties.
  CharState lastChar_;
  QTextCharFormat lastCharFormat_;
  bool lastCharValid_ = false;
};

int Reader::CodepageOfFont(int font) const {
  const auto it = fonts_.find(font < 0 ? deff_ : font);
  if (it != fonts_.end() && it->second.codepage > 0) return it->second.codepage;
  return codepage_;
}

void Reader::Run() {
  stack_.reserve(64);
  stack_.push_back(State{});
  for (;;) {
    const Token t = tokens_.Next();
    if (t.kind != TokenKind::Hex) FlushHex();
    if (t.kind != TokenKind::Word && !(t.kind == TokenKind::Text && IsBlank(t)))
      star_ = star_ && t.kind == TokenKind::Symbol && t.symbol == '*';
    switch (t.kind) {
      case TokenKind::End:
        goto done;
      case TokenKind::GroupOpen:
        HandleGroupOpen();
        break;
      case TokenKind::GroupClose:
        HandleGroupClose();
        break;
      case TokenKind::Word:
        if (Top().dest != Dest::Skip) HandleWord(t);
        star_ = false;
        break;
      case TokenKind::Symbol:
        if (Top().dest == Dest::Skip) break;
        if (ucSkip_ > 0 && t.symbol != '*') {
          --ucSkip_;
          break;
        }
        switch (t.symbol) {
          case '*': star_ = true; break;
          case '~': AddChar(0x00A0); break;
          case '-': AddChar(0x00AD); break;
          case '_': AddChar(0x2011); break;
          case '\\': case '{': case '}': AddChar(char16_t(t.symbol)); break;
          case '\r': case '\n': EndParagraph(); break;
          case '\t': AddChar('\t'); break;
          default: break;
        }
        break;
      case TokenKind::Hex:
        if (Top().dest == Dest::Skip) break;
        if (ucSkip_ > 0) {
          --ucSkip_;
          break;
        }
        if (Top().dest == Dest::Picture) break;
        hex_.append(char(t.hex));
        break;
      case TokenKind::Text:
        HandleText(t.data, t.size);
        break;
      case TokenKind::Binary:
        if (Top().dest == Dest::Picture) pict_.bytes.append(t.data, t.size);
        break;
    }
  }
done:
  FlushHex();
  // Unclosed groups: a picture being read is still shown.
  while (stack_.size() > 1) HandleGroupClose();
  std::vector<Block> blocks = builder_.Finish(BlockFormat(Top().para, 0));
  LayOut(blocks);
  doc_->setProperty(kWarningsProperty, warnings_);
}

void Reader::HandleGroupOpen() {
  ucSkip_ = 0;
  if (int(stack_.size()) >= kMaxDepth) {
    ++overflow_;
    return;
  }
  State s = Top();
  s.pictOwner = false;
  s.styleOwner = false;
  if (s.dest == Dest::StyleSheet) {
    s.dest = Dest::StyleEntry;
    s.styleOwner = true;
    style_ = StyleEntry{};
    styleNamed_ = false;
  }
  stack_.push_back(std::move(s));
}

void Reader::HandleGroupClose() {
  ucSkip_ = 0;
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (stack_.size() <= 1) return;  // a brace too many: ignored
  State closing = std::move(stack_.back());
  stack_.pop_back();
  if (closing.pictOwner) FinishPicture();
  if (closing.styleOwner) {
    styles_[style_.paragraph ? style_.index : -1 - style_.index] = std::move(style_);
    style_ = StyleEntry{};
  }
  if (closing.dest == Dest::FontTable && Top().dest == Dest::FontTable && !fontName_.isEmpty()) {
    // A font entry without its closing ";".
    if (curFont_ >= 0) fonts_[curFont_].name = detail::DecodeCodepage(fontName_.trimmed(), 1252);
    fontName_.clear();
  }
}

void Reader::FlushHex() {
  if (hex_.isEmpty()) return;
  const QByteArray bytes = hex_;
  hex_.clear();
  const State& s = Top();
  if (s.dest == Dest::FontTable) {
    fontName_ += bytes;
    return;
  }
  if (s.dest != Dest::Body || s.ch.hidden) return;
  const int cp = CodepageOfFont(s.ch.font);
  if (cp == 42) {  // symbol fonts: the private-use characters of the font
    for (char b : bytes) AddChar(char16_t(0xF000 + static_cast<unsigned char>(b)));
    return;
  }
  AddString(detail::DecodeCodepage(bytes, cp));
}

void Reader::AddChar(char16_t c) {
  AddString(QString(QChar(c)));
}

void Reader::AddString(const QString& text) {
  State& s = Top();
  if (s.dest != Dest::Body || s.ch.hidden || text.isEmpty()) return;
  // Nearly all text is kept as it is: it is copied only from the first
  // character that must change or go (none: the text itself is kept).
  auto kept = [](QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= 0x20 && u != 0xF0B7 && u != 0xFFFC && u != 0xFDD0 && u != 0xFDD1 && u != 0x2029) || u == '\t';
  };
  const auto changed = std::find_if_not(text.cbegin(), text.cend(), kept);
  QString t = text.left(changed - text.cbegin());
  for (QChar ch : QStringView(changed, text.cend())) {
    switch (ch.unicode()) {
      case 0xF0B7:  // the bullet of the Symbol font, as word processors write list labels
        t += QChar(0x2022);
        break;
      // Characters the document uses for its own structure (objects, frames)
      // never come from text; paragraph ends in text are blanks.
      case 0xFFFC: case 0xFDD0: case 0xFDD1:
        break;
      case 0x2029: case '\r': case '\n':
        t += QChar(' ');
        break;
      default:
        if (ch.unicode() >= 0x20 || ch.unicode() == '\t') t += ch;
        break;
    }
  }
  if (t.isEmpty()) return;
  if (!lastCharValid_ || !(lastChar_ == s.ch)) {
    lastChar_ = s.ch;
    lastCharFormat_ = CharFormat(s.ch);
    lastCharValid_ = true;
  }
  builder_.AddText(t, lastCharFormat_);
}

void Reader::HandleText(const char* data, qsizetype size) {
  State& s = Top();
  switch (s.dest) {
    case Dest::Skip:
    case Dest::NestTableProps:
    case Dest::StyleSheet:
      return;
    case Dest::Picture:
      detail::AppendHexBytes(data, size, pict_.bytes, pict_.nibble);
      return;
    case Dest::FontTable:
      for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == ';') {
          if (curFont_ >= 0) fonts_[curFont_].name = detail::DecodeCodepage(fontName_.trimmed(), 1252);
          fontName_.clear();
        } else if (data[i] != '\r' && data[i] != '\n') {
          fontName_.append(data[i]);
        }
      }
      return;
    case Dest::ColorTable:
      for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != ';') continue;
        if (red_ < 0 && green_ < 0 && blue_ < 0)
          colors_.push_back(QColor());
        else
          colors_.push_back(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
        red_ = green_ = blue_ = -1;
      }
      return;
    case Dest::StyleEntry:
      for (qsizetype i = 0; i < size; ++i)
        if (data[i] == ';') styleNamed_ = true;
      return;
    case Dest::Body:
      break;
  }
  QString out;
  out.reserve(size);
  qsizetype i = 0;
  while (i < size && ucSkip_ > 0) {
    // The fallback of a \uN: one byte per skipped character.
    if (data[i] != '\r' && data[i] != '\n') --ucSkip_;
    ++i;
  }
  qsizetype start = i;
  auto flush = [&](qsizetype end) {
    if (end > start) detail::AppendRawText(out, data + start, end - start);
  };
  for (; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x20) {
      flush(i);
      if (c == '\t') out.append(QChar('\t'));
      start = i + 1;
    }
  }
  flush(size);
  AddString(out);
}

int Reader::TableLevelOf(const ParaState& p) const {
  const int level = p.itap > 0 ? p.itap : (p.intbl ? 1 : 0);
  return std::min(level, kMaxTableLevel);
}

void Reader::EndParagraph() {
  const State& s = Top();
  if (s.dest != Dest::Body) return;
  const int level = TableLevelOf(s.para);
  builder_.EndParagraph(BlockFormat(s.para, level), level);
}

Border* Reader::BorderTarget() {
  if (borderTarget_ >= 0 && borderTarget_ < 4) return &cellDef_.borders[borderTarget_];
  RowDef& def = Top().dest == Dest::NestTableProps ? nestDef_ : rowDef_;
  if (borderTarget_ >= 10 && borderTarget_ < 16) return &def.rowBorders[borderTarget_ - 10];
  return nullptr;
}

void Reader::HandleWord(const Token& t) {
  const auto& table = WordTable();
  const auto it = table.find(std::string_view(t.word.data(), size_t(t.word.size())));
  if (it == table.end()) {
    if (star_) Top().dest = Dest::Skip;  // an unknown destination
    else if (ucSkip_ > 0) --ucSkip_;
    return;
  }
  const Kw kw = it->second.kw;
  if (ucSkip_ > 0 && kw != Kw::U) {
    --ucSkip_;
    return;
  }
  State& s = Top();

  if (kw <= Kw::BodyDest) {
    HandleDestination(kw);
    return;
  }
  if (star_ && s.dest != Dest::StyleEntry && s.dest != Dest::StyleSheet) {
    // "\*" before a word that is not a destination: skip the group.
    s.dest = Dest::Skip;
    return;
  }

  switch (s.dest) {
    case Dest::FontTable:
      if (kw == Kw::FontNum && t.hasParam) {
        if (!fontName_.trimmed().isEmpty() && curFont_ >= 0)
          fonts_[curFont_].name = detail::DecodeCodepage(fontName_.trimmed(), 1252);
        fontName_.clear();
        curFont_ = t.param;
        fonts_[curFont_];
      } else if (kw == Kw::FCharset && curFont_ >= 0) {
        const int cp = detail::CodepageOfCharset(t.param);
        if (cp > 0) fonts_[curFont_].codepage = cp;
      } else if (kw == Kw::Cpg && curFont_ >= 0 && t.param > 0) {
        fonts_[curFont_].codepage = t.param;
      }
      return;
    case Dest::ColorTable:
      if (kw == Kw::Red) red_ = t.param;
      else if (kw == Kw::Green) green_ = t.param;
      else if (kw == Kw::Blue) blue_ = t.param;
      return;
    case Dest::StyleSheet:
      return;
    case Dest::StyleEntry:
      if (kw == Kw::Style) {
        style_.paragraph = true;
        style_.index = t.param;
      } else if (kw == Kw::CharStyle || kw == Kw::OtherStyle) {
        style_.paragraph = false;
        style_.index = t.param;
      } else if (kw == Kw::BasedOn) {
        style_.basedOn = t.param;
      } else if (IsCharOrParaProperty(kw) || kw == Kw::Tx || kw == Kw::Tqc || kw == Kw::Tqr || kw == Kw::Tqdec) {
        if (style_.props.size() < 256) style_.props.emplace_back(kw, t);
      }
      return;
    case Dest::Picture:
      switch (kw) {
        case Kw::PngBlip: pict_.kind = "png"; break;
        case Kw::JpegBlip: pict_.kind = "jpeg"; break;
        case Kw::DibBlip: pict_.kind = "dib"; break;
        case Kw::EmfBlip: pict_.kind = "emf"; break;
        case Kw::WmfBlip: pict_.kind = "wmf"; break;
        case Kw::OtherBlip: pict_.kind = t.word.toByteArray(); break;  // named in a warning when it cannot be drawn
        case Kw::PicW: pict_.picw = t.param; break;
        case Kw::PicH: pict_.pich = t.param; break;
        case Kw::PicWGoal: pict_.goalw = t.param; break;
        case Kw::PicHGoal: pict_.goalh = t.param; break;
        case Kw::PicScaleX: pict_.scalex = t.hasParam ? t.param : 100; break;
        case Kw::PicScaleY: pict_.scaley = t.hasParam ? t.param : 100; break;
        default: break;
      }
      return;
    case Dest::Skip:
      return;
    case Dest::Body:
    case Dest::NestTableProps:
      break;
  }

  switch (kw) {
    case Kw::Ansi: codepage_ = 1252; return;
    case Kw::Mac: codepage_ = 10000; return;
    case Kw::Pc: codepage_ = 437; return;
    case Kw::Pca: codepage_ = 850; return;
    case Kw::AnsiCpg:
      if (t.param > 0) codepage_ = t.param;
      return;
    case Kw::Deff:
      deff_ = t.param;
      return;
    case Kw::PaperW:
      if (t.hasParam && t.param > 0) paperw_ = t.param;
      return;
    case Kw::MargL:
      if (t.hasParam && t.param >= 0) margl_ = t.param;
      return;
    case Kw::MargR:
      if (t.hasParam && t.param >= 0) margr_ = t.param;
      return;
    case Kw::Uc:
      s.uc = std::clamp(t.param, 0, 16);
      return;
    case Kw::U: {
      int v = t.param;
      if (v < 0) v += 65536;
      if (v >= 0 && v <= 0xFFFF) AddChar(char16_t(v));
      ucSkip_ = s.uc;
      return;
    }
    case Kw::Par:
    case Kw::Sect:
      if (s.dest != Dest::Body) return;
      EndParagraph();
      if (kw == Kw::Sect) sectionPending_ = true;
      return;
    case Kw::Sectd:
      sectionBreaksPage_ = true;
      return;
    case Kw::SbkNone:
      sectionBreaksPage_ = false;
      return;
    case Kw::SbkPage:
      sectionBreaksPage_ = true;
      return;
    case Kw::Page:
      if (s.dest != Dest::Body || TableLevelOf(s.para) > 0) return;
      if (builder_.HasRuns()) EndParagraph();
      pageBreakPending_ = true;
      return;
    case Kw::Line: AddChar(QChar::LineSeparator); return;
    case Kw::Tab: AddChar('\t'); return;
    case Kw::Char: AddChar(char16_t(it->second.value)); return;
    case Kw::Cell:
    case Kw::NestCell: {
      if (s.dest != Dest::Body) return;
      const int level = kw == Kw::Cell ? 1 : std::clamp(std::max(2, s.para.itap), 2, kMaxTableLevel);
      builder_.EndCell(BlockFormat(s.para, level), level);
      return;
    }
    case Kw::Row:
    case Kw::NestRow: {
      const int level = kw == Kw::Row ? 1 : std::clamp(std::max(2, s.para.itap), 2, kMaxTableLevel);
      const RowDef& def = kw == Kw::Row ? rowDef_ : nestDef_;
      builder_.EndRow(def, BlockFormat(s.para, level), level);
      if (kw == Kw::Row) {
        // The next paragraph is in the table only when it says so again.
        s.para.intbl = false;
        s.para.itap = 0;
      }
      return;
    }
    default:
      break;
  }
  if (kw >= Kw::Trowd && kw <= Kw::ClMrg) {
    HandleTableWord(kw, t);
    return;
  }
  if (kw == Kw::Style) {
    if (s.dest == Dest::Body) ApplyStyle(t.param, 0);
    return;
  }
  HandleProperty(kw, t, s);
}

void Reader::HandleDestination(Kw kw) {
  State& s = Top();
  switch (kw) {
    case Kw::Rtf:
      return;
    case Kw::FontTable:
      s.dest = Dest::FontTable;
      curFont_ = -1;
      fontName_.clear();
      return;
    case Kw::ColorTable:
      s.dest = Dest::ColorTable;
      colors_.clear();
      red_ = green_ = blue_ = -1;
      return;
    case Kw::StyleSheet:
      s.dest = Dest::StyleSheet;
      return;
    case Kw::Pict:
      if (s.dest != Dest::Body) {
        s.dest = Dest::Skip;
        return;
      }
      s.dest = Dest::Picture;
      s.pictOwner = true;
      pict_ = PictureState{};
      return;
    case Kw::NonShpPict:
    case Kw::FldInst:
    case Kw::NoNestTables:
    case Kw::SkipDest:
      s.dest = Dest::Skip;
      return;
    case Kw::NestTableProps:
      if (s.dest == Dest::Body) s.dest = Dest::NestTableProps;
      else s.dest = Dest::Skip;
      return;
    case Kw::ShpPict:
    case Kw::Field:
    case Kw::FldRslt:
    case Kw::ListText:
    case Kw::PnText:
    case Kw::Shp:
    case Kw::ShpRslt:
    case Kw::BodyDest:
      if (s.dest != Dest::Body) s.dest = Dest::Skip;
      return;
    default:
      return;
  }
}

void Reader::HandleTableWord(Kw kw, const Token& t) {
  RowDef& def = Top().dest == Dest::NestTableProps ? nestDef_ : rowDef_;
  switch (kw) {
    case Kw::Trowd:
      def = RowDef{};
      cellDef_ = CellDef{};
      borderTarget_ = -1;
      return;
    case Kw::TrLeft: def.left = t.param; return;
    case Kw::TrGaph: def.gaph = t.param; return;
    case Kw::TrQl: def.align = 0; return;
    case Kw::TrQc: def.align = 1; return;
    case Kw::TrQr: def.align = 2; return;
    case Kw::CellX:
      if (def.cells.size() < 1024) {
        cellDef_.right = t.param;
        def.cells.push_back(cellDef_);
      }
      cellDef_ = CellDef{};
      borderTarget_ = -1;
      return;
    case Kw::ClBrdrT: borderTarget_ = 0; return;
    case Kw::ClBrdrL: borderTarget_ = 1; return;
    case Kw::ClBrdrB: borderTarget_ = 2; return;
    case Kw::ClBrdrR: borderTarget_ = 3; return;
    case Kw::TrBrdrT: borderTarget_ = 10; return;
    case Kw::TrBrdrL: borderTarget_ = 11; return;
    case Kw::TrBrdrB: borderTarget_ = 12; return;
    case Kw::TrBrdrR: borderTarget_ = 13; return;
    case Kw::TrBrdrH: borderTarget_ = 14; return;
    case Kw::TrBrdrV: borderTarget_ = 15; return;
    case Kw::ParaBorder: borderTarget_ = -1; return;
    case Kw::BrdrNone:
    case Kw::BrdrSingle:
    case Kw::BrdrDouble:
    case Kw::BrdrDot:
    case Kw::BrdrDash:
      if (Border* b = BorderTarget()) b->style = int(kw) - int(Kw::BrdrNone);
      return;
    case Kw::BrdrW:
      if (Border* b = BorderTarget()) b->width = std::clamp(t.param, 0, 255);
      return;
    case Kw::BrdrCf:
      if (Border* b = BorderTarget()) b->color = t.param;
      return;
    case Kw::ClVertAlT: cellDef_.valign = 0; return;
    case Kw::ClVertAlC: cellDef_.valign = 1; return;
    case Kw::ClVertAlB: cellDef_.valign = 2; return;
    case Kw::ClCbPat: cellDef_.shading = t.param; return;
    case Kw::ClVmgf: cellDef_.vmgf = true; return;
    case Kw::ClVmrg: cellDef_.vmrg = true; return;
    case Kw::ClMgf: cellDef_.hmgf = true; return;
    case Kw::ClMrg: cellDef_.hmrg = true; return;
    default: return;
  }
}

void Reader::HandleProperty(Kw kw, const Token& t, State& s) {
  CharState& c = s.ch;
  ParaState& p = s.para;
  const bool on = !t.hasParam || t.param != 0;
  switch (kw) {
    case Kw::Plain:
      c = CharState{};
      c.font = deff_;
      return;
    case Kw::FontNum: c.font = t.param; return;
    case Kw::Bold: c.bold = on; return;
    case Kw::Italic: c.italic = on; return;
    case Kw::Underline: c.underline = on; return;
    case Kw::UnderlineNone: c.underline = false; return;
    case Kw::Strike: c.strike = on; return;
    case Kw::Super: c.vert = on ? 1 : 0; return;
    case Kw::Sub: c.vert = on ? -1 : 0; return;
    case Kw::NoSuperSub: c.vert = 0; return;
    case Kw::FontSize:
      c.fs = t.hasParam ? std::clamp(t.param, 2, 3276) : 24;
      return;
    case Kw::ColorFg: c.fg = t.param; return;
    case Kw::ColorBg:
    case Kw::Highlight: c.bg = t.param; return;
    case Kw::Hidden: c.hidden = on; return;
    case Kw::Caps: c.caps = on ? 1 : 0; return;
    case Kw::SmallCaps: c.caps = on ? 2 : 0; return;
    case Kw::Pard:
      p = ParaState{};
      return;
    case Kw::Ql: p.align = 0; return;
    case Kw::Qc: p.align = 1; return;
    case Kw::Qr: p.align = 2; return;
    case Kw::Qj: p.align = 3; return;
    case Kw::Li: p.li = std::clamp(t.param, -31680, 31680); return;
    case Kw::Ri: p.ri = std::clamp(t.param, -31680, 31680); return;
    case Kw::Fi: p.fi = std::clamp(t.param, -31680, 31680); return;
    case Kw::Sb: p.sb = std::clamp(t.param, 0, 31680); return;
    case Kw::Sa: p.sa = std::clamp(t.param, 0, 31680); return;
    case Kw::Sl: p.sl = std::clamp(t.param, -31680, 31680); return;
    case Kw::SlMult: p.slmult = on; return;
    case Kw::Tqc: p.tabKind = 1; return;
    case Kw::Tqr: p.tabKind = 2; return;
    case Kw::Tqdec: p.tabKind = 3; return;
    case Kw::Tx:
      if (p.tabs.size() < 64 && t.param >= 0 && t.param <= 31680) p.tabs.push_back(TabStop{t.param, p.tabKind});
      p.tabKind = 0;
      return;
    case Kw::InTbl: p.intbl = on; return;
    case Kw::Itap: p.itap = std::clamp(t.param, 0, kMaxTableLevel); return;
    case Kw::PageBB: p.pagebb = on; return;
    default: return;
  }
}

void Reader::ApplyStyle(int index, int depth) {
  const auto it = styles_.find(index);
  if (it == styles_.end() || depth > kMaxStyleDepth) return;
  if (it->second.basedOn >= 0 && it->second.basedOn != index) ApplyStyle(it->second.basedOn, depth + 1);
  State& s = Top();
  for (const auto& [kw, token] : it->second.props) HandleProperty(kw, token, s);
}

void Reader::FinishPicture() {
  PictureState pict = std::move(pict_);
  pict_ = PictureState{};
  if (pict.kind.isEmpty()) return;
  if (pict.kind != "png" && pict.kind != "jpeg" && pict.kind != "dib") {
    // Other kinds: the data is sometimes a PNG or a JPEG whatever the keyword says.
    if (pict.bytes.startsWith("\x89PNG") || pict.bytes.startsWith("\xFF\xD8")) {
      pict.kind = pict.bytes.startsWith("\x89PNG") ? "png" : "jpeg";
    } else {
      FinishVectorPicture(pict);
      return;
    }
  }
  QByteArray file = pict.bytes;
  if (pict.kind == "dib") {
    // A device-independent bitmap lacks the 14-byte file header of a BMP file.
    if (file.size() < 40) return;
    const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
    const quint32 headerSize = d[0] | (d[1] << 8) | (d[2] << 16) | (quint32(d[3]) << 24);
    const int bits = d[14] | (d[15] << 8);
    quint32 colors = d[32] | (d[33] << 8) | (d[34] << 16) | (quint32(d[35]) << 24);
    if (colors == 0 && bits <= 8) colors = 1u << bits;
    const quint32 offset = 14 + std::min<quint32>(headerSize, 1024) + std::min<quint32>(colors, 256) * 4;
    QByteArray header("BM", 2);
    const quint32 total = quint32(file.size()) + 14;
    for (quint32 v : {total, quint32(0), offset})
      for (int i = 0; i < 4; ++i) header.append(char((v >> (8 * i)) & 0xFF));
    file.prepend(header);
  }
  const QSize size = PictureSize(file, pict.kind == "dib" ? QByteArray("bmp") : pict.kind);
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
      qint64(size.width()) * size.height() > kMaxPictureArea)
    return;
  // The same picture in many documents (a signature, a logo) is decoded once.
  const QImage image = DecodedPicture(file, pict.kind == "dib" ? QByteArray("bmp") : pict.kind);
  if (image.isNull()) return;

  AddPicture(image, DisplaySize(pict, QSizeF(image.size())), pict.kind, pict.kind == "dib" ? QByteArray() : pict.bytes);
}

// Display size: the goal size when the document gives one, else the
// picture's own size; then the scale.
QSizeF Reader::DisplaySize(const PictureState& pict, QSizeF own) const {
  if (own.width() <= 0 || own.height() <= 0) own = QSizeF(1, 1);
  const double sx = std::clamp(pict.scalex > 0 ? pict.scalex : 100, 1, 1000) / 100.0;
  const double sy = std::clamp(pict.scaley > 0 ? pict.scaley : 100, 1, 1000) / 100.0;
  double w = pict.goalw > 0 ? TwipsToPixels(std::min(pict.goalw, 31680 * 4)) : own.width();
  double h = pict.goalh > 0 ? TwipsToPixels(std::min(pict.goalh, 31680 * 4)) : own.height();
  if (pict.goalw > 0 && pict.goalh <= 0) h = w * own.height() / own.width();
  if (pict.goalh > 0 && pict.goalw <= 0) w = h * own.width() / own.height();
  return {w * sx, h * sy};
}

void Reader::AddPicture(const QImage& image, const QSizeF& display, const QByteArray& kind, const QByteArray& bytes) {
  const QByteArray suffix = kind == "jpeg" ? "jpg" : kind == "emf" || kind == "wmf" ? kind : "png";
  const QString name = QStringLiteral("rtfimage:%1.%2").arg(++pictures_).arg(QString::fromLatin1(suffix));
  const QUrl url(name);
  // The document keeps the decoded picture under the name (what layouts
  // paint, never decoded again) and the embedded file's bytes under a name of
  // their own, so writing the document again keeps the picture as it was
  // embedded. A document holds one resource per URL, whatever its type.
  const bool metafile = kind == "emf" || kind == "wmf";
  doc_->addResource(QTextDocument::ImageResource, url, image);
  if (!bytes.isEmpty())
    doc_->addResource(QTextDocument::UserResource, metafile ? MetafileUrl(name) : PictureFileUrl(name), bytes);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(display.width());
  format.setHeight(display.height());
  builder_.AddImage(format);
}

// A metafile (EMF, WMF), which word processors write for vector logos, is
// drawn at twice its display size for a sharp print. A picture that cannot
// be drawn (a metafile that does not convert, a Macintosh or OS/2 picture)
// keeps its place in the layout as an empty frame of its size, and a warning
// names it.
void Reader::FinishVectorPicture(const PictureState& pict) {
  const bool metafile = pict.kind == "emf" || pict.kind == "wmf";
  const TMetafileKind kind = pict.kind == "emf" ? TMetafileKind::Emf : TMetafileKind::Wmf;
  QSizeF own = metafile ? MetafileSize(pict.bytes, kind) : QSizeF();
  // \picw and \pich of a metafile are in hundredths of a millimetre.
  if (own.isEmpty() && metafile && pict.picw > 0 && pict.pich > 0)
    own = QSizeF(pict.picw * 96.0 / 2540.0, pict.pich * 96.0 / 2540.0);
  if (own.isEmpty() && !metafile && pict.picw > 0 && pict.pich > 0) own = QSizeF(pict.picw, pict.pich);
  if (own.isEmpty() && (pict.goalw <= 0 || pict.goalh <= 0)) {
    warnings_ << QStringLiteral("La imagen %1 (%2) del documento no tiene tamaño y no se muestra.")
                     .arg(pictures_ + 1)
                     .arg(QString::fromLatin1(pict.kind.toUpper()));
    ++pictures_;
    return;
  }
  const QSizeF display = DisplaySize(pict, own);
  QSize pixels(std::max(1, qRound(display.width() * 2)), std::max(1, qRound(display.height() * 2)));
  if (pixels.width() > kMaxPictureSide || pixels.height() > kMaxPictureSide ||
      qint64(pixels.width()) * pixels.height() > kMaxPictureArea)
    pixels.scale(std::min(kMaxPictureSide, 2000), std::min(kMaxPictureSide, 2000), Qt::KeepAspectRatio);
  QString reason;
  QImage image;
  if (metafile) image = DrawMetafile(pict.bytes, kind, pixels, &reason);
  else reason = QStringLiteral("su formato no se puede dibujar");
  if (image.isNull()) {
    warnings_ << QStringLiteral("La imagen %1 (%2) del documento no se puede dibujar: %3. Se deja un marco de su tamaño.")
                     .arg(pictures_ + 1)
                     .arg(QString::fromLatin1(pict.kind.toUpper()), reason);
    qWarning().noquote() << warnings_.back();
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(160, 160, 160), 2, Qt::DashLine));
    painter.drawRect(QRectF(1, 1, pixels.width() - 2, pixels.height() - 2));
  }
  AddPicture(image, display, metafile ? pict.kind : QByteArray("png"), metafile ? pict.bytes : QByteArray());
}

// A format of this thread whose data is already made. A new format's data
// holds a font made from the application's font, under a lock every thread
// shares; a copy of this one copies its font instead when it is first set.
template <class Format>
const Format& Prototype() {
  thread_local const Format prototype = [] {
    Format f;
    f.setProperty(QTextFormat::UserProperty, 0);
    f.clearProperty(QTextFormat::UserProperty);
    return f;
  }();
  return prototype;
}

QTextCharFormat Reader::CharFormat(const CharState& c) {
  QTextCharFormat f = Prototype<QTextCharFormat>();
  const auto font = fonts_.find(c.font < 0 ? deff_ : c.font);
  if (font != fonts_.end() && !font->second.name.isEmpty()) f.setFontFamilies({font->second.name});
  f.setFontPointSize(c.fs / 2.0);
  f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(c.italic);
  f.setFontUnderline(c.underline);
  f.setFontStrikeOut(c.strike);
  if (c.vert != 0)
    f.setVerticalAlignment(c.vert > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
  if (c.caps == 1) f.setFontCapitalization(QFont::AllUppercase);
  if (c.caps == 2) f.setFontCapitalization(QFont::SmallCaps);
  if (c.fg > 0 && c.fg < int(colors_.size()) && colors_[c.fg].isValid()) f.setForeground(colors_[c.fg]);
  if (c.bg > 0 && c.bg < int(colors_.size()) && colors_[c.bg].isValid()) f.setBackground(colors_[c.bg]);
  return f;
}

QTextBlockFormat Reader::BlockFormat(const ParaState& p, int level) {
  QTextBlockFormat f = Prototype<QTextBlockFormat>();
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  f.setAlignment(kAlign[p.align & 3]);
  f.setLeftMargin(TwipsToPixels(p.li));
  f.setRightMargin(TwipsToPixels(p.ri));
  f.setTextIndent(TwipsToPixels(p.fi));
  f.setTopMargin(TwipsToPixels(p.sb));
  f.setBottomMargin(TwipsToPixels(p.sa));
  if (p.sl != 0) {
    if (p.slmult && p.sl > 0)
      f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.sl > 0)
      f.setLineHeight(TwipsToPixels(p.sl), QTextBlockFormat::MinimumHeight);
    else
      f.setLineHeight(TwipsToPixels(-p.sl), QTextBlockFormat::FixedHeight);
  }
  // RTF measures tab stops from the page margin; Qt from where the line
  // starts (the first line: left indent plus first-line indent). A hanging
  // indent is also a tab stop when no stop comes before it, as in word
  // processors, so that a list label and its text line up.
  const int lineStart = p.li + p.fi;
  std::vector<TabStop> stops = p.tabs;
  if (p.fi < 0 && std::none_of(stops.begin(), stops.end(),
                               [&](const TabStop& t) { return t.pos > lineStart && t.pos <= p.li; }))
    stops.push_back(TabStop{p.li, 0});
  std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
  QList<QTextOption::Tab> tabs;
  for (const TabStop& t : stops) {
    if (t.pos <= lineStart) continue;
    static const QTextOption::TabType kTypes[] = {QTextOption::LeftTab, QTextOption::CenterTab,
                                                  QTextOption::RightTab, QTextOption::DelimiterTab};
    tabs.append(QTextOption::Tab(TwipsToPixels(t.pos - lineStart), kTypes[t.kind & 3],
                                 t.kind == 3 ? QChar(',') : QChar()));
  }
  if (!tabs.isEmpty()) f.setTabPositions(tabs);
  bool pageBreak = p.pagebb && level == 0;
  if (level == 0) {
    if (pageBreakPending_) pageBreak = true;
    if (sectionPending_ && sectionBreaksPage_) pageBreak = true;
    pageBreakPending_ = false;
    sectionPending_ = false;
  }
  if (pageBreak) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  return f;
}

// ---------------------------------------------------------------------------
// Laying the model into the document

QTextFrameFormat::BorderStyle QtBorderStyle(int style) {
  switch (style) {
    case 1: return QTextFrameFormat::BorderStyle_Solid;
    case 2: return QTextFrameFormat::BorderStyle_Double;
    case 3: return QTextFrameFormat::BorderStyle_Dotted;
    case 4: return QTextFrameFormat::BorderStyle_Dashed;
    default: return QTextFrameFormat::BorderStyle_None;
  }
}

void Reader::LayOut(std::vector<Block>& blocks) {
  QTextCursor cursor(doc_);
  cursor.beginEditBlock();
  LayOutBlocks(cursor, blocks, true);
  cursor.endEditBlock();
}

void Reader::LayOutBlocks(QTextCursor& cursor, std::vector<Block>& blocks, bool fresh, bool inCell) {
  for (Block& block : blocks) {
    if (block.table) {
      LayOutTable(cursor, *block.table);
      fresh = true;
      continue;
    }
    Paragraph& p = block.para;
    const QTextCharFormat first = p.runs.empty() || p.runs.front().image ? QTextCharFormat() : p.runs.front().format;
    if (fresh) {
      cursor.setBlockFormat(p.format);
      // The first block of a cell carries the cell's own format as its
      // character format: it must not be replaced.
      if (!inCell) cursor.setBlockCharFormat(first);
    } else {
      cursor.insertBlock(p.format, first);
    }
    fresh = false;
    for (const TextRun& r : p.runs) {
      if (r.image) cursor.insertImage(r.imageFormat);
      else cursor.insertText(r.text, r.format);
    }
  }
}

namespace {

struct PlacedCell {
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  const CellDef* def = nullptr;
  std::vector<Block> blocks;
};

}  // namespace

void Reader::LayOutTable(QTextCursor& cursor, Table& table) {
  // The column grid: every cell edge of every row.
  std::vector<qint64> edges;
  struct Span { qint64 left, right; };
  std::vector<std::vector<Span>> spans(table.rows.size());
  qsizetype cellCount = 0;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    Row& row = table.rows[r];
    qint64 left = row.def.left;
    const qint64 firstLeft = left;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      qint64 right = c < row.def.cells.size() ? row.def.cells[c].right : left + 1440;
      if (right <= left) right = left + 15;
      spans[r].push_back(Span{left, right});
      left = right;
    }
    edges.push_back(firstLeft);
    for (const Span& s : spans[r]) edges.push_back(s.right);
    cellCount += qsizetype(row.cells.size());
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  bool byIndex = edges.size() > size_t(kMaxColumns) + 1 ||
                 (!edges.empty() && (edges.front() < -kMaxTwips || edges.back() > kMaxTwips));
  int cols = 0;
  if (byIndex) {
    for (const Row& row : table.rows) cols = std::max(cols, int(row.cells.size()));
    cols = std::min(cols, kMaxColumns);
  } else {
    cols = int(edges.size()) - 1;
  }
  const int rows = int(table.rows.size());
  if (rows == 0 || cols <= 0) return;
  if (qsizetype(rows) * cols > kMaxTableCells) {
    // Too large to lay out as a table: its text is kept as paragraphs.
    std::vector<Block> flat;
    for (Row& row : table.rows)
      for (Cell& cell : row.cells)
        for (Block& b : cell.blocks) flat.push_back(std::move(b));
    LayOutBlocks(cursor, flat, false);
    return;
  }

  // Place the cells; merged cells (horizontal and vertical) become spans.
  std::vector<PlacedCell> placed;
  std::vector<int> above(cols, -1);
  for (int r = 0; r < rows; ++r) {
    Row& row = table.rows[r];
    std::vector<int> current(cols, -1);
    int prev = -1;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const CellDef* def = c < row.def.cells.size() ? &row.def.cells[c] : nullptr;
      int col, span;
      if (byIndex) {
        col = std::min(int(c), cols - 1);
        span = 1;
      } else {
        col = int(std::lower_bound(edges.begin(), edges.end(), spans[r][c].left) - edges.begin());
        const int end = int(std::lower_bound(edges.begin(), edges.end(), spans[r][c].right) - edges.begin());
        span = std::max(1, end - col);
      }
      if (col >= cols) col = cols - 1;
      span = std::min(span, cols - col);
      if (byIndex && c >= size_t(cols)) {
        // More cells than columns: the content joins the last cell.
        if (prev >= 0)
          for (Block& b : row.cells[c].blocks) placed[prev].blocks.push_back(std::move(b));
        continue;
      }
      if (def && def->hmrg && prev >= 0 && placed[prev].row == r) {
        PlacedCell& p = placed[prev];
        p.colSpan = std::min(cols - p.col, col + span - p.col);
        for (int k = col; k < col + span; ++k) current[k] = prev;
        // A merged-away cell adds only what it holds, not its empty paragraph.
        for (Block& b : row.cells[c].blocks)
          if (b.table || !b.para.runs.empty()) p.blocks.push_back(std::move(b));
        continue;
      }
      const int anchor = above[col];
      if (def && def->vmrg && anchor >= 0 && placed[anchor].col == col && placed[anchor].colSpan == span &&
          placed[anchor].row + placed[anchor].rowSpan == r) {
        PlacedCell& p = placed[anchor];
        ++p.rowSpan;
        for (int k = col; k < col + span; ++k) current[k] = anchor;
        for (Block& b : row.cells[c].blocks)
          if (b.table || !b.para.runs.empty()) p.blocks.push_back(std::move(b));
        continue;
      }
      PlacedCell p;
      p.row = r;
      p.col = col;
      p.colSpan = span;
      p.def = def;
      p.blocks = std::move(row.cells[c].blocks);
      placed.push_back(std::move(p));
      prev = int(placed.size()) - 1;
      for (int k = col; k < col + span; ++k) current[k] = prev;
    }
    above = current;
  }

  QTextTableFormat tf;
  tf.setBorder(0);
  tf.setBorderCollapse(true);
  tf.setCellSpacing(0);
  const RowDef& def0 = table.rows.front().def;
  tf.setCellPadding(TwipsToPixels(std::clamp(def0.gaph, 0, 1440)));
  tf.setAlignment(def0.align == 1 ? Qt::AlignHCenter : def0.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
  // A table whose edges lie beyond the paper the document declares (cell
  // edges count from the left margin; LibreOffice writes tables of relative
  // width against a width of 65535 twips) is scaled to the page's text width,
  // as word processors show it: its columns keep their proportions and every
  // cell is on the page. A table that only reaches into the margin stays as
  // it is written.
  const qint64 textWidth = paperw_ > 0 ? std::max<qint64>(720, qint64(paperw_) - margl_ - margr_) : 0;
  const bool scaled = !byIndex && textWidth > 0 && edges.back() > qint64(paperw_) - margl_;
  if (scaled) {
    const double extent = double(edges.back() - edges.front());
    QList<QTextLength> widths;
    for (int c = 0; c < cols; ++c)
      widths.append(QTextLength(QTextLength::PercentageLength, 100.0 * double(edges[c + 1] - edges[c]) / extent));
    tf.setColumnWidthConstraints(widths);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setAlignment(Qt::AlignLeft);
  } else if (!byIndex) {
    tf.setLeftMargin(TwipsToPixels(double(std::clamp<qint64>(edges.front(), 0, 31680))));
    QList<QTextLength> widths;
    for (int c = 0; c < cols; ++c)
      widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(double(edges[c + 1] - edges[c]))));
    tf.setColumnWidthConstraints(widths);
  }
  QTextTable* t = cursor.insertTable(rows, cols, tf);
  for (PlacedCell& p : placed)
    if (p.rowSpan > 1 || p.colSpan > 1) t->mergeCells(p.row, p.col, p.rowSpan, p.colSpan);
  for (PlacedCell& p : placed) {
    QTextTableCell cell = t->cellAt(p.row, p.col);
    if (p.def) {
      QTextTableCellFormat cf = cell.format().toTableCellFormat();
      const Border* b = p.def->borders;
      auto width = [](const Border& x) { return x.style == 0 ? 0.0 : TwipsToPixels(x.width > 0 ? x.width : 15); };
      auto brush = [this](const Border& x) {
        return x.color > 0 && x.color < int(colors_.size()) && colors_[x.color].isValid() ? QBrush(colors_[x.color])
                                                                                          : QBrush(Qt::black);
      };
      cf.setTopBorder(width(b[0]));
      cf.setLeftBorder(width(b[1]));
      cf.setBottomBorder(width(b[2]));
      cf.setRightBorder(width(b[3]));
      cf.setTopBorderStyle(QtBorderStyle(b[0].style));
      cf.setLeftBorderStyle(QtBorderStyle(b[1].style));
      cf.setBottomBorderStyle(QtBorderStyle(b[2].style));
      cf.setRightBorderStyle(QtBorderStyle(b[3].style));
      cf.setTopBorderBrush(brush(b[0]));
      cf.setLeftBorderBrush(brush(b[1]));
      cf.setBottomBorderBrush(brush(b[2]));
      cf.setRightBorderBrush(brush(b[3]));
      if (p.def->valign == 1) cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
      if (p.def->valign == 2) cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
      if (p.def->shading > 0 && p.def->shading < int(colors_.size()) && colors_[p.def->shading].isValid())
        cf.setBackground(colors_[p.def->shading]);
      cell.setFormat(cf);
    }
    QTextCursor c = cell.firstCursorPosition();
    LayOutBlocks(c, p.blocks, true, true);
  }
  cursor = t->lastCursorPosition();
  cursor.movePosition(QTextCursor::NextBlock);
}

}  // namespace

QStringList ReadWarnings(const QTextDocument& doc) { return doc.property(kWarningsProperty).toStringList(); }

void ReadRtf(const QByteArray& rtf, QTextDocument* doc) {
  qsizetype start = 0;
  while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' ||
                                rtf[start] == '\n' || rtf[start] == '\0'))
    ++start;
  if (rtf.mid(start, 5) != "{\\rtf")
    throw ERtfError("El documento no tiene formato RTF: debe empezar por \"{\\rtf\".");
  InstallFontSubstitutions();
  doc->clear();
  const QByteArray input = start == 0 ? rtf : rtf.mid(start);
  Reader reader(input, doc);
  reader.Run();
}

}  // namespace quelvo::richtext

// The history tables of the template merge, written as rich-text source.
#include "merge/MergeTables.h"

#include <QStringList>
#include <cmath>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeText.h"
#include "merge/MergeValues.h"
#include "host/ClientDataSet.h"
#include "library/GnCalendario.h"
#include "util/Masks.h"

namespace quelvo {
namespace {

using merge::EscapeRtf;
using merge::TextOf;
using merge::TMergeRun;
using merge::Trim;

// ---- Rich-text vocabulary of the tables ---------------------------------------
const QString kRowStart = QStringLiteral("\\trowd\\trgaph30\\trleft-30");
// Border settings for top, left, bottom and right. In RTF they apply to the cell whose \cellx
// comes next, so this text must stand before each RightEdge.
const QString kCellBorders = QStringLiteral(
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs");
const QString kCellEnd = QStringLiteral(" \\cell");
const QString kRowEnd = QStringLiteral("\\row");
const QString kParagraph = QStringLiteral("\\par");
// \pard resets the paragraph settings, so text that follows does not inherit those of the table;
// \f1 selects font 1 of the document's font table.
const QString kTableEnd = QStringLiteral("\\pard\\f1\\par");

// \cellx takes the position of the cell's right edge, not its width, so the edges of a row must
// increase from left to right.
QString RightEdge(qint64 twips) { return QStringLiteral("\\cellx") + FormatGeneral(static_cast<long double>(twips)); }

// Title cell text: the title in bold.
QString TitleText(const QString& title) {
  // The title alone is escaped. Escaping the finished string would turn the bold switches into
  // visible text.
  return QStringLiteral(" \\b ") + QStringLiteral(" ") + EscapeRtf(title) + QStringLiteral(" ") +
         QStringLiteral(" \\b0 ");
}

// Header cell text: the label in bold, two blanks after the bold switch.
QString HeaderText(const QString& label) {
  return QStringLiteral(" \\b  ") + EscapeRtf(label) + QStringLiteral(" ") + QStringLiteral(" \\b0 ");
}

// A header or value row: the row start, each cell's borders and right edge,
// then the cells (" " + text + " \cell"), then the row end. Texts are
// rich text already (header texts) or escaped by the caller.
QString Row(const QStringList& cellTexts, const QList<qint64>& edges) {
  // Nothing checks that cellTexts and edges have the same length; the caller must pass one edge
  // per text, or the row definition and its contents disagree.
  QString s = kRowStart;
  for (qint64 edge : edges) s += kCellBorders + RightEdge(edge);
  for (const QString& text : cellTexts) s += QStringLiteral(" ") + text + kCellEnd;
  return s + kRowEnd;
}

// The page width as the tables use it: gExPaperWidth rounded to a whole
// number, halves to even.
qint64 PageWidth(const TDtmNmRpcon& dm) { return static_cast<qint64>(std::nearbyint(dm.gExPaperWidth)); }

// The null test comes first so that an absent date leaves the cell blank.
QString ShortDate(const Variant& v) {
  if (VarIsEmptyOrNull(v)) return QString();
  return FormatDateTime(QStringLiteral("ddddd"), VarToDate(v));
}

QString Fit(int width, const QString& text) {
  return TGnCalendario::CorregirLongitud(static_cast<int16_t>(width), text, u'I', u' ', u'I');
}

// ---- Contract history -------------------------------------------------------------

struct THistoryColumn {
  const char* sw;        // switch of QryPeConfi
  const char16_t* label;
};

// The position in this array is the column number that HistoryValue switches on, and
// HistoricoContratos loops over exactly seven entries. Adding or moving a column means changing
// all three together. The switch names do not describe the columns: MOS_PERM, for instance, turns
// on the start date.
const THistoryColumn kHistoryColumns[] = {
    {"MOS_PERM", u"Fecha Inicial"}, {"MOS_CESA", u"Fecha Final"},  {"MOS_VACA", u"Tipo Contrato"},
    {"MOS_VIAT", u"Cargo"},         {"MOS_APLD", u"Dependencia"},  {"MOS_CEVA", u"Estado"},
    {"MOS_RECO", u"Resolución Nom."},
};

// The unit name of a history row under the VER_EVEN switch.
QString UnitName(TMergeRun& r, const QString& verEven) {
  const QString name = Trim(r.FieldText("QryHistoricoCont", "NOM_NIVE"));
  // An empty switch shows every unit name. Otherwise it is a level and a name appears only on rows
  // of that level: with "3", a row of NUM_NIVE 3 shows its unit and a row of 4 shows nothing. Text
  // that is not a number, or a level above 7, blanks the column.
  if (verEven.isEmpty()) return name;
  bool ok = false;
  const int level = verEven.toInt(&ok);
  if (!ok || level > 7) return QString();
  const Variant rowLevel = r.Field("QryHistoricoCont", "NUM_NIVE");
  if (VarIsEmptyOrNull(rowLevel) || merge::Number(rowLevel) != level) return QString();
  return name;
}

QString HistoryValue(TMergeRun& r, int column, const QString& verEven) {
  const char* q = "QryHistoricoCont";
  switch (column) {
    case 0: return ShortDate(r.Field(q, "FEC_INGR"));
    case 1: {
      const Variant end = r.Field(q, "FEC_VENC");
      // A contract without an end date is shown as "Actual" instead of an empty cell.
      return VarIsEmptyOrNull(end) ? QStringLiteral("Actual") : ShortDate(end);
    }
    // Both codes are trimmed because NomTipoContrato compares the whole type with "F" and "S".
    case 2: return NomTipoContrato(Trim(r.FieldText(q, "TIP_CONT")), Trim(r.FieldText(q, "TIP_CNFJ")));
    case 3: return Trim(r.FieldText(q, "NOM_CARG"));
    case 4: return UnitName(r, verEven);
    case 5: return NomEstadoContrato(Trim(r.FieldText(q, "IND_ACTI")));
    // Covers column 6, the last entry of kHistoryColumns.
    default: return Trim(r.FieldText(q, "RES_NOMB"));
  }
}

// Builds one small table per contract: a title row across the full width, then a header row and a
// value row for each group of columns. The columns come from the "S" switches of QryPeConfi, which
// this function reads without opening.
QString HistoricoContratos(TMergeRun& r) {
  const char* config = "QryPeConfi";
  QList<int> shown;
  for (int i = 0; i < 7; ++i)
    if (r.FieldText(config, kHistoryColumns[i].sw) == QLatin1String("S")) shown << i;
  const QString moscoac = Trim(r.FieldText(config, "MOS_COAC"));
  const QString verEven = Trim(r.FieldText(config, "VER_EVEN"));

  // Up to four columns in the first group, the rest in a second.
  QList<QList<int>> groups;
  // With all seven columns on, the groups hold 4 and 3. With none on, the first group is empty and
  // a contract shows its title row alone.
  groups << shown.mid(0, 4);
  if (shown.size() > 4) groups << shown.mid(4);

  r.Requery("QryHistoricoCont", {r.Company(), r.Rec("COD_EMPL")});
  const qint64 full = PageWidth(r.dm) * 15;
  // A quarter of the full width. For a page width of 595, full is 8925 and a quarter is 2231.25,
  // rounded to 2231.
  const qint64 step = static_cast<qint64>(std::nearbyint(static_cast<double>(full) / 4.0));

  QString s = kParagraph;
  SClientDataSet& history = r.Q("QryHistoricoCont");
  for (history.First(); !history.Eof(); history.Next()) {
    // With MOS_COAC "N", contracts in state "A" are left out of the history.
    if (moscoac == QLatin1String("N") && Trim(r.FieldText("QryHistoricoCont", "IND_ACTI")) == QLatin1String("A"))
      continue;
    const QString title = QStringLiteral("CONTRATO N. ") + Trim(r.FieldText("QryHistoricoCont", "NRO_CONT"));
    s += kRowStart + kCellBorders + RightEdge(full) + TitleText(title) + kCellEnd + kRowEnd;
    for (const QList<int>& group : groups) {
      // A group without columns would be a row without cells: nothing to show.
      if (group.isEmpty()) continue;
      QList<qint64> edges;
      for (int k = 1; k < group.size(); ++k) edges << step * k;
      // The last cell ends at the full width rather than at a multiple of step. This absorbs the
      // rounding and lines the row up with the title: three columns at full 9000 get edges 2250,
      // 4500 and 9000, so the third cell is the wide one.
      edges << full;
      QStringList headers, values;
      for (int column : group) {
        // Upper case is applied to the plain label, before HeaderText escapes it and adds the
        // control words. RTF control words are case-sensitive and would break if they were
        // converted too.
        headers << HeaderText(merge::Upper(QString::fromUtf16(kHistoryColumns[column].label)));
        values << EscapeRtf(HistoryValue(r, column, verEven));
      }
      s += Row(headers, edges);
      s += Row(values, edges);
    }
    // Closes the table after each contract, so the next one starts as a table of its own.
    s += kTableEnd;
  }
  return s;
}

// ---- Execution and modality history ------------------------------------------------

QString HistoricoModalidades(TMergeRun& r, const QString& kind) {
  QString header;
  if (kind == QLatin1String("E")) header = merge::Upper(QStringLiteral("Histórico de Ejecución de Contratos"));
  else if (kind == QLatin1String("M")) header = merge::Upper(QStringLiteral("Histórico de Modalidades"));
  else if (kind == QLatin1String("F")) header = QStringLiteral("FECHA MOVIMIENTO");

  r.Requery("QryNmHejec", {r.Company(), r.Rec("COD_EMPL")});
  const qint64 edge = PageWidth(r.dm) * 4;
  // Shared by the three rows of a record so that their edges coincide. For a page width of 600 the
  // edge lies at 2400.
  const QString cellStart = kRowStart + kCellBorders + RightEdge(edge);

  QString s = kParagraph;
  SClientDataSet& rows = r.Q("QryNmHejec");
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const QString title = QStringLiteral("CONTRATO N. ") + Trim(r.FieldText("QryNmHejec", "NRO_CONT"));
    QString value;
    if (kind == QLatin1String("E")) value = NomModalidad(QStringLiteral("E"), Trim(r.FieldText("QryNmHejec", "EJE_CONT")));
    else if (kind == QLatin1String("M")) value = NomModalidad(QStringLiteral("M"), Trim(r.FieldText("QryNmHejec", "MOD_ALID")));
    else if (kind == QLatin1String("F")) value = Trim(r.FieldText("QryNmHejec", "FEC_MOVI"));
    s += cellStart + TitleText(title) + QStringLiteral(" \\cell\\row");
    s += cellStart + QStringLiteral(" ") + HeaderText(header) + kCellEnd + kRowEnd;
    s += cellStart + QStringLiteral(" ") + EscapeRtf(value) + kCellEnd + kRowEnd;
  }
  return s;
}

// ---- Contract and extensions ---------------------------------------------------------

QString HistoricoProrrogas(TMergeRun& r) {
  QStringList lines;
  lines << QStringLiteral("\\par\\b");
  lines << Fit(20, QStringLiteral("CONTRATO")) + Fit(20, QStringLiteral("DESDE")) + Fit(20, QStringLiteral("HASTA"));
  lines << QStringLiteral("\\b0\\par");

  r.Reopen("QryNmProrr", {{"P_COD_EMPR", r.Rec("COD_EMPR")},
                          {"P_COD_EMPL", r.Rec("COD_EMPL")},
                          {"P_NRO_CONT", r.Rec("NRO_CONT")}});
  SClientDataSet& extensions = r.Q("QryNmProrr");
  const QString blanks(32, u' ');
  const QString start = TextOf(r.Field("QryNmContr", "FEC_INGR"));
  // Without extensions the contract's own FEC_VENC is the end date. With them, the branch below
  // takes fec_vean from the last extension row instead.
  if (extensions.IsEmpty()) {
    lines << blanks + Fit(20, start) + Fit(20, TextOf(r.Field("QryNmContr", "FEC_VENC")));
    lines << kParagraph;
  } else {
    extensions.Last();
    lines << blanks + Fit(20, start) + Fit(20, TextOf(r.Field("QryNmProrr", "fec_vean")));
    lines << kParagraph;
    // The label width is chosen once from the number of rows and applies to every label: 9
    // extensions use 18, 10 use 17.
    const int width = extensions.RecordCount() < 10 ? 18 : 17;
    int i = 1;
    // Walks backwards, so number 1 goes to the last row of the query. With three rows, records 3,
    // 2 and 1 are labelled "1. PRORROGA", "2. PRORROGA" and "3. PRORROGA".
    for (extensions.Last();; extensions.Prior(), ++i) {
      lines << Fit(width, QString::number(i) + QStringLiteral(". PRORROGA")) +
                   Fit(20, TextOf(r.Field("QryNmProrr", "fec_inic"))) +
                   Fit(20, TextOf(r.Field("QryNmProrr", "fec_fina")));
      lines << kParagraph;
      // The exit test stands after the line is written and before Prior, so the first record is
      // included and the cursor does not move past it. The loop counts on at least one row, which
      // the IsEmpty branch ensures.
      if (extensions.RecNo() <= 1) break;
    }
  }
  // RTF readers ignore raw line breaks, so the CR LF pairs only split the source; the visible
  // breaks come from the \par entries.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace

// Decides on the first letter of code within the given kind, so the same letter can be valid for
// one kind and unknown for the other: "M" is "Moviles" under kind "M" and empty under "E".
QString NomModalidad(const QString& kind, const QString& code) {
  if (code.isEmpty()) return QString();
  const char16_t letter = code.at(0).unicode();
  if (kind == QLatin1String("E")) {
    switch (letter) {
      case u'C': return QStringLiteral("Trabajo en Casa");
      case u'P': return QStringLiteral("Presencial");
      case u'R': return QStringLiteral("Trabajo Remoto");
      case u'T': return QStringLiteral("Teletrabajo");
      default: return QString();
    }
  }
  if (kind == QLatin1String("M")) {
    switch (letter) {
      case u'A': return QStringLiteral("Autonomos");
      case u'M': return QStringLiteral("Moviles");
      case u'S': return QStringLiteral("Suplementarios");
      default: return QString();
    }
  }
  return QString();
}

// Compares the whole text, unlike NomModalidad, so a padded code would find no name; HistoryValue
// trims it beforehand.
QString NomEstadoContrato(const QString& state) {
  if (state == QLatin1String("A")) return QStringLiteral("Activo");
  if (state == QLatin1String("I")) return QStringLiteral("Inactivo");
  if (state == QLatin1String("R")) return QStringLiteral("Retirado sin Liquidación");
  if (state == QLatin1String("P")) return QStringLiteral("Pensionado");
  if (state == QLatin1String("J")) return QStringLiteral("Jubilado");
  if (state == QLatin1String("B")) return QStringLiteral("Beneficiario Pensión");
  return QString();
}

// This overload and the two below serve callers that hold a data module but no merge run. They
// wrap it in a run with an empty text, which is enough because the builders return their result
// instead of replacing placeholders.
QString HistoricoContratos(TDtmNmRpcon& dm) {
  TMergeRun r(dm, QString());
  return HistoricoContratos(r);
}

QString HistoricoModalidades(TDtmNmRpcon& dm, const QString& kind) {
  TMergeRun r(dm, QString());
  return HistoricoModalidades(r, kind);
}

// The caller must have QryNmContr open on the contract, because the builder reads its dates from
// there.
QString HistoricoProrrogas(TDtmNmRpcon& dm) {
  TMergeRun r(dm, QString());
  return HistoricoProrrogas(r);
}

namespace merge::steps {

// ReplaceRich is used because the value is RTF source whose control words must reach the document
// as they are. In this step and the next two the history is built before the call, so its query
// runs whether or not the placeholder is there.
void hejecont(TMergeRun& r) { r.ReplaceRich(QStringLiteral("<<hejecont>>"), HistoricoModalidades(r, QStringLiteral("E"))); }
void hmodali(TMergeRun& r) { r.ReplaceRich(QStringLiteral("<<hmodali>>"), HistoricoModalidades(r, QStringLiteral("M"))); }
void fecmovi(TMergeRun& r) { r.ReplaceRich(QStringLiteral("<<fecmovi>>"), HistoricoModalidades(r, QStringLiteral("F"))); }

void lihicon(TMergeRun& r) {
  // Testing for the placeholder first spares the history query and the building of the tables when
  // the template does not use them.
  if (r.Present(QStringLiteral("<<lihicon>>"))) r.ReplaceRich(QStringLiteral("<<lihicon>>"), HistoricoContratos(r));
}

void hispror(TMergeRun& r) {
  // When the placeholder is present, OpenContractRow must have run, since the extension list
  // starts from the contract's dates.
  if (r.Present(QStringLiteral("<<hispror>>"))) r.ReplaceRich(QStringLiteral("<<hispror>>"), HistoricoProrrogas(r));
}

}  // namespace merge::steps
}  // namespace quelvo

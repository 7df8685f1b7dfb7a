// The preparation of a run: everything Accept does before the preview or the
// mail run, in its order.
#include "documents/ReportRun.h"

#include <utility>

#include <QFile>
#include <cmath>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "documents/ContractSelection.h"
#include "documents/DocumentAssembly.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/GnCalendario.h"
#include "library/QueryHelpers.h"
#include "report/Report.h"
#include "richtext/Pictures.h"
#include "merge/MergeText.h"
#include "richtext/RtfEscape.h"
#include "util/FileTransfer.h"
#include "util/Masks.h"

namespace quelvo::documents {

namespace {

const QString kSi = QStringLiteral("S");
const QString kNo = QStringLiteral("N");

// Null and empty text look the same to callers; FieldByName is for columns that must exist, while
// DateOf uses FindField and accepts a missing one.
QString Text(SClientDataSet& ds, const QString& field) {
  TField* f = ds.FieldByName(field);
  return f->IsNull() ? QString() : f->AsString();
}

// A fixed-width column's value without the padding the database adds.
QString Unpadded(SClientDataSet& ds, const QString& field) {
  QString t = Text(ds, field);
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

// Trimmed before comparing, so a flag padded with blanks still counts as set.
bool IsYes(SClientDataSet& ds, const char* field) { return Text(ds, QString::fromLatin1(field)).trimmed() == kSi; }

// 0.0 stands for "no date" throughout this code: a missing column and a null value both give it,
// and ShortDate, MonthsLater and FechaAviso test for it.
double DateOf(SClientDataSet& ds, const QString& field) {
  TField* f = ds.FindField(field);
  return (!f || f->IsNull()) ? 0.0 : f->AsDateTime();
}

// A date of a notice as short date text; an unset date is written as nothing,
// never as the calendar's day zero.
QString ShortDate(double d) { return d == 0.0 ? QString() : FormatDateTime(QStringLiteral("ddddd"), d); }

// Saturday and Sunday move back to the Friday before.
double ViernesAnterior(double d) {
  const qint64 day = static_cast<qint64>(std::floor(d));
  // Adding 7 before the second remainder keeps the result in 0 to 6 for days before the zero date
  // as well: day -1 gives 6, a Friday. Subtracting whole days afterwards leaves the time of day as
  // it was.
  const qint64 weekday = ((day % 7) + 7) % 7;  // day 0, 30 December 1899, was a Saturday
  if (weekday == 0) return d - 1;
  if (weekday == 1) return d - 2;
  return d;
}

// An unset date passes through unchanged; shifting it would turn 0.0 into a real-looking date that
// later tests no longer recognise as unset.
double MonthsLater(int months, double d) {
  if (d == 0.0) return d;
  return TGnCalendario::SumaAFecha(int16_t(months), QLatin1Char('M'), d, false);
}

// The document table's in-memory rows are never left in edit.
void CancelEdit(SClientDataSet* ds) {
  if (ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)) ds->Cancel();
}

// The returned function holds the connection pointer, not the data module reference, and asks for
// the server at each transfer. The connection must outlive it.
richtext::TBajarArchivo Transfer(TDtmNmRpcon& dm) {
  SDCOMConnection* connection = dm.Connection();
  return [connection](const QString& server, const QString& local, QString& error) {
    return BajarArchivo(server, local, *connection->Server(), error);
  };
}

// Lifts the notice table's filter when a step ends, whatever the outcome.
struct TFiltroAviso {
  explicit TFiltroAviso(SClientDataSet& t) : table(t) {}
  // A pending edit is cancelled while the filter still holds the row in view, and then the filter
  // is lifted. This also runs when a step throws, so a half-written notice is dropped.
  ~TFiltroAviso() {
    CancelEdit(&table);
    table.SetFiltered(false);
  }
  // The filter is switched off before its text changes and on again afterwards, so the table is
  // filtered on the new contract and never on a mix of the two.
  void On(double codEmpl, const QString& nroCont) {
    table.SetFiltered(false);
    table.SetFilter(FiltroAviso(codEmpl, nroCont));
    table.SetFiltered(true);
  }
  void Off() { table.SetFiltered(false); }
  SClientDataSet& table;
};

}  // namespace

double FechaAviso(double d) {
  if (d == 0.0) return d;
  // With d = 15 March 2021, one month back is 15 February and one day less is Sunday the 14th, so
  // the notice is dated Friday 12 February. The weekend move comes last because the subtractions
  // decide the weekday.
  return ViernesAnterior(MonthsLater(-1, d) - 1);
}

int PasoMesesAviso(double fecVenc, double fecCont) {
  // 89 days / 30.4375 = 2.92, cut to 2, plus one gives a step of 3 months. The result is at least
  // 1, even for equal dates, so successive notices move forward; the order of the two dates
  // doesn't matter.
  return static_cast<int>(std::trunc(std::fabs(fecVenc - fecCont) / 30.4375)) + 1;
}

QString FiltroAviso(double codEmpl, const QString& nroCont) {
  return QStringLiteral("COD_EMPL = ") + LiteralEntero(codEmpl) + QStringLiteral(" AND NRO_CONT = ") +
         LiteralTexto(nroCont);
}

// Saving the old flag and lowering it happen in one exchange, and the destructor puts back what
// was found rather than true, so scopes may be nested.
TSinCuerpo::TSinCuerpo(TDtmNmRpcon& dm) : mDm(dm), mActive(std::exchange(dm.gBoEjecutandoPlantilla, false)) {}

TSinCuerpo::~TSinCuerpo() { mDm.gBoEjecutandoPlantilla = mActive; }

// The handler is moved out and null left in its place; the destructor moves it back. An inner
// scope saves and restores null, so nesting does no harm provided the scopes end in reverse order.
TSinCargaDeContrato::TSinCargaDeContrato(TDtmNmRpcon& dm)
    : mDm(dm), mAfterScroll(std::exchange(dm.QryNmRpcon->AfterScroll, nullptr)) {}

TSinCargaDeContrato::~TSinCargaDeContrato() { mDm.QryNmRpcon->AfterScroll = std::move(mAfterScroll); }

TReportRun::TReportRun(TDtmNmRpcon& dm) : mDm(dm) {
  // A new run starts with nothing pending from an earlier one.
  LimpiarBanderas();
}

// The flags outlive a successful Preparar, because the layout is still to be printed from them;
// they fall when the run object dies or prepares again.
TReportRun::~TReportRun() { LimpiarBanderas(); }

// Brings the shared data module back to rest: no active template run, no body marked as generated,
// no row left in edit and no filter on the notices. It is called at both ends of a run, before
// each preparation and after a failed one, so it has to work from whatever state it finds.
void TReportRun::LimpiarBanderas() {
  mDm.gBoEjecutandoPlantilla = false;
  mDm.gBoCuerpoGenerado = false;
  CancelEdit(mDm.CdsCuepoRpt);
  CancelEdit(mDm.CdsCabPie);
  CancelEdit(mDm.CdsCuepoRpt2);
  if (mDm.CdsCuepoRpt2) mDm.CdsCuepoRpt2->SetFiltered(false);
}

// Checks the inputs, loads the data and picks the layout, in an order that matters: the company
// comes first because the flag and template queries are bound to it, and the template comes before
// the layout because its TIP_REPO decides which one is used. Any exception resets the flags and is
// passed on to the caller.
report::TReport& TReportRun::Preparar(const TReportRunInputs& inputs) {
  mInputs = inputs;
  mTexto.clear();
  try {
    LimpiarBanderas();
    InstalarGenerarCuerpoRpt(mDm, mInputs.workFolder);
    ElegirEmpresa();

    // The transport flag as it stands now.
    LeerBandera();

    // Checked for both kinds of report, before the template is read. The bounds match the fields
    // CUE_REPT1 to CUE_REPT9, which PrepararAvisos addresses by number.
    if (mInputs.notices < 1 || mInputs.notices > 9)
      throw EReportRunError(QStringLiteral("El número de fechas de prórroga debe estar entre 1 y 9."));
    if (mInputs.kind != kTipoPlantilla && mInputs.kind != kTipoFichaIngreso)
      throw EReportRunError(QStringLiteral("Debe seleccionar un tipo de reporte..."));

    // The intake sheet leaves here with the run flag still false and the template text empty, as
    // it uses neither the template nor its pictures.
    if (mInputs.kind == kTipoFichaIngreso) {
      mReportId = TReportId::FchIngreso;
      return Reports(mDm).Report(mReportId);
    }

    // Raised before the template loads, so that a failure from here on is undone by the catch
    // block below.
    mDm.gBoEjecutandoPlantilla = true;
    mDm.gBoCuerpoGenerado = false;
    CargarPlantilla();
    CargarImagenes();

    // Emptied for every template, since PrepararAvisos fills them only when the current contract
    // has a start date; otherwise dates from an earlier run would remain.
    mDm.gStfecevec.clear();
    mDm.gStfecrvec.clear();
    mDm.gInTamFuente = mInputs.fontSize;
    mDm.gStconpagE = mTexto.contains(QStringLiteral("<<conpagE>>")) ? kSi : kNo;
    mDm.gStconpagP = mTexto.contains(QStringLiteral("<<conpagP>>")) ? kSi : kNo;

    const QString kind = Text(*mDm.QryNmPacnt, QStringLiteral("TIP_REPO")).trimmed();
    const std::optional<TReportId> id = ReportForTemplateKind(kind);
    if (!id) throw EReportRunError(QStringLiteral("El tipo de plantilla \"%1\" no tiene un reporte asociado.").arg(kind));
    mReportId = *id;
    report::TReport& report = Reports(mDm).Report(mReportId);
    // Expiry notices adjust their margins inside PrepararAvisos; the other layouts do it in the
    // branch below, so the adjustment runs once per preparation.
    if (mReportId == TReportId::Vencimiento) {
      PrepararAvisos(report);
    } else {
      if (mReportId == TReportId::CertificacionDest) {
        if (mInputs.askAddressee) {
          const std::optional<QString> addressee = mInputs.askAddressee();
          mDm.gStDestinatario = addressee ? *addressee : QString();
        } else {
          mDm.gStDestinatario = mInputs.addressee;
        }
      }
      AjustarPaginas();
    }
    return report;
  } catch (...) {
    LimpiarBanderas();
    throw;
  }
}

void TReportRun::ElegirEmpresa() {
  // The company as the screen sets it when it is chosen: the host's tag, the
  // company row, its payroll parameters and the two flags the screen keeps.
  const qint16 company = mInputs.company;
  Application()->SetTag(company);
  // Both queries take the same single parameter, so one close, bind and open sequence serves them.
  for (SClientDataSet* q : {mDm.QryGnEmpre, mDm.QryNmParam}) {
    q->Close();
    q->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
    q->Open();
  }
  // Stops before anything reads the company row: LeerBandera needs its country, and the pictures
  // and notices need its logo, address and telephone.
  if (mDm.QryGnEmpre->IsEmpty()) throw EReportRunError(QStringLiteral("No existe la empresa %1.").arg(company));
  mDm.gStDigiQ0000084 = VarToStr(mDm.ObtValDigiFlag(QStringLiteral("Q0000084")));
  mDm.gStDigiQ0000230 = VarToStr(mDm.ObtValDigiFlag(QStringLiteral("Q0000230")));
  mDm.gBoDigiQ0000084 = mDm.gStDigiQ0000084 == kSi;
  // Emptied here so that an addressee from an earlier run can't reach a layout that doesn't set
  // one.
  mDm.gStDestinatario.clear();

  // The intake sheet's loader also reads the bank accounts.
  mDm.TipoReporteDefecto = mInputs.kind == kTipoFichaIngreso ? 1 : 0;
  if (!mInputs.contractStatement.isEmpty()) {
    SClientDataSet& lista = *mDm.QryNmRpcon;
    // Closed before its statement is replaced, and reopened below while the per-contract loader is
    // set aside.
    lista.Close();
    lista.SetCommandText(mInputs.contractStatement);
    // Every preparation of a document loads its contract with its first
    // move: loading the list's first contract on opening would only be
    // thrown away.
    const TSinCargaDeContrato sinCarga(mDm);
    lista.Open();
  }
}

// Needs QryGnEmpre open on the run's company, hence the call after ElegirEmpresa. The flag is
// looked up by country, company and code; a null country clears its parameter, and no row leaves
// the flag empty, which counts as not set.
void TReportRun::LeerBandera() {
  SClientDataSet& q = *mDm.QryGnDigif2;
  q.Close();
  TField* pais = mDm.QryGnEmpre->FieldByName(QStringLiteral("PAI_EMPR"));
  TParam* p = q.ParamByName(QStringLiteral("P_PAI_VARI"));
  if (pais->IsNull()) p->Clear();
  else p->SetAsInteger(pais->AsInteger());
  q.ParamByName(QStringLiteral("P_EMP_VARI"))->SetAsInteger(TDtmNmRpcon::Empresa());
  q.ParamByName(QStringLiteral("P_COD_VARI"))->SetAsString(QStringLiteral("Q0000084"));
  q.Open();
  mDm.gStDigiQ0000084 = q.IsEmpty() ? QString() : Text(q, QStringLiteral("VAL_VARI"));
}

void TReportRun::CargarPlantilla() {
  const qint16 company = TDtmNmRpcon::Empresa();
  const QString missing =
      QStringLiteral("La plantilla %1 no existe para la empresa %2.").arg(mInputs.templateCode).arg(company);
  // The code is bound as a 16-bit number. Without this test 40000 would wrap to -25536 and could
  // open another template, so an out-of-range code is reported as a missing one.
  if (mInputs.templateCode < -32768 || mInputs.templateCode > 32767) throw EReportRunError(missing);
  SClientDataSet& plantilla = *mDm.QryNmPacnt;
  plantilla.Close();
  plantilla.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
  plantilla.ParamByName(QStringLiteral("P_COD_TREP"))->SetAsSmallInt(qint16(mInputs.templateCode));
  plantilla.Open();
  if (plantilla.IsEmpty()) throw EReportRunError(missing);
  TGnQueryHelpers::ReConsultar(mDm.QryPeConfi, {Variant(company)}, true);
  // Kept with its placeholders unreplaced: Preparar searches it for the page marks, and
  // PrepararAvisos starts each notice from a fresh copy.
  mTexto = Text(plantilla, QStringLiteral("TEX_REPO"));
}

// Builds one row in the document table and one in the header and footer table. Both rows stay in
// insert until all pictures are in, so a failed transfer leaves nothing posted and LimpiarBanderas
// cancels them.
void TReportRun::CargarImagenes() {
  SClientDataSet& plantilla = *mDm.QryNmPacnt;
  SClientDataSet& documento = *mDm.CdsCuepoRpt;
  SClientDataSet& cabPie = *mDm.CdsCabPie;
  const richtext::TBajarArchivo bajar = Transfer(mDm);
  const QString folder = mInputs.workFolder;
  // Writes into the row that is being appended, so it may be used only between Append and Post. A
  // byte array is stored as picture data, any other value as text.
  const richtext::TRegistrarCampo registrar = [&documento](const QString& field, const QVariant& value) {
    TField* f = documento.FieldByName(field);
    if (value.typeId() == QMetaType::QByteArray) f->SetAsBytes(value.toByteArray());
    else f->SetAsString(value.toString());
  };
  auto procesar = [&](const char* field, bool validar) {
    const QString name = QString::fromLatin1(field);
    richtext::ProcesarImagen(name, Text(plantilla, name).trimmed(), validar, bajar, registrar, folder);
  };

  documento.EmptyDataSet();
  documento.Append();
  // Two flags act together: IMP_LOGO decides whether there is a logo at all, and IMG_LOGO whether
  // it is the template's own file or the picture stored with the company. A company without a
  // picture leaves the field unset.
  if (IsYes(plantilla, "IMP_LOGO")) {
    if (IsYes(plantilla, "IMG_LOGO")) {
      procesar("RUT_LOGO", true);
    } else {
      TField* bmp = mDm.QryGnEmpre->FieldByName(QStringLiteral("BMP_REPO"));
      if (!bmp->IsNull()) documento.FieldByName(QStringLiteral("RUT_LOGO"))->SetAsBytes(bmp->AsBytes());
    }
  }
  const std::pair<const char*, const char*> pictures[] = {
      {"IMG_ADIC", "RUT_ADIC"}, {"IMG_FIR1", "RUT_FIR1"}, {"IMG_FIR2", "RUT_FIR2"}, {"IMG_MARC", "RUT_MARC"}};
  for (const auto& [flag, field] : pictures)
    if (IsYes(plantilla, flag)) procesar(field, true);
  if (IsYes(plantilla, "TAB_LARP")) procesar("RUT_TABL", false);

  cabPie.EmptyDataSet();
  cabPie.Append();
  const std::pair<const char*, const char*> headerFooter[] = {
      {"IMG_CABE", "RUT_CABE"}, {"IMG_PIEP", "RUT_PIEP"}, {"IMG_MARC", "RUT_MARC"}};
  // These fields receive the file's bytes directly instead of going through ProcesarImagen.
  // IMG_MARC appears in both lists, so its picture is loaded into each table.
  for (const auto& [flag, field] : headerFooter) {
    if (!IsYes(plantilla, flag)) continue;
    const QString name = QString::fromLatin1(field);
    const QString local = RecibeArchivo(mDm, Text(plantilla, name).trimmed(), folder);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
      throw EFileError(QStringLiteral("No se puede leer el archivo %1: %2").arg(local, file.errorString()));
    cabPie.FieldByName(name)->SetAsBytes(file.readAll());
  }
  cabPie.Post();
  documento.Post();
}

void TReportRun::AjustarPaginas() { Reports(mDm).AjustarMargenes(mReportId); }

// Works in two passes. The first writes one row per contract with its notices, filling in the
// values that differ from notice to notice; the second walks the contract list itself and merges
// the remaining fields, which need that contract loaded in the data module.
void TReportRun::PrepararAvisos(report::TReport& report) {
  TDtmNmRpcon& dm = mDm;
  SClientDataSet& lista = *dm.QryNmRpcon;
  SClientDataSet& avisos = *dm.CdsCuepoRpt2;
  const int notices = mInputs.notices;

  // Default dates from the contract on which the list stands.
  if (lista.Active() && !lista.IsEmpty()) {
    const double ingreso = DateOf(lista, QStringLiteral("FEC_INGR"));
    if (ingreso != 0.0) {
      // A start on 16 January 2021 gives 16 April less one day, so the answer date is 15 April;
      // FechaAviso takes that to Sunday 14 March and back to Friday 12 March.
      const double respuesta = MonthsLater(3, ingreso) - 1;
      const double aviso = FechaAviso(respuesta);
      dm.gStfecevec = DateTimeToStr(aviso);
      dm.gStfecrvec = DateTimeToStr(respuesta);
    }
  }
  // The margins of the nine notice pages.
  AjustarPaginas();
  // No notice page beyond the first is filled yet.
  for (int n = 2; n <= 9; ++n) dm.gBoPage(n) = false;
  // Declared before the loops so that an exception in either pass still cancels the open row and
  // lifts the filter.
  TFiltroAviso filtro(avisos);
  filtro.Off();
  avisos.EmptyDataSet();

  // The contracts of the list, read apart so that the list does not move.
  SClientDataSet temporal(QStringLiteral("CdsTemporal"), nullptr);
  temporal.SetRemoteServer(dm.Connection());
  temporal.SetProviderName(lista.ProviderName());
  temporal.SetCommandText(lista.CommandText());
  // The statement alone isn't enough when it has parameters: the list's current values are copied
  // by name, and a name the copy doesn't have is skipped.
  for (int i = 0; i < lista.Params()->Count(); ++i) {
    const TParam* p = lista.Params()->Items(i);
    TParam* q = temporal.Params()->FindParam(p->Name());
    if (q) q->SetValue(p->Value());
  }
  temporal.Open();

  SClientDataSet& empresa = *dm.QryGnEmpre;
  const QString direccion = Unpadded(empresa, QStringLiteral("DIR_EMPR"));
  const QString telefono = Unpadded(empresa, QStringLiteral("TEL_EMPR"));
  const QString kFecevec = QStringLiteral("<<fecevec>>");

  // The notices of each contract.
  for (temporal.First(); !temporal.Eof(); temporal.Next()) {
    const double codEmpl = temporal.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
    const QString nroCont = Unpadded(temporal, QStringLiteral("NRO_CONT"));
    // This row stays in insert until the first notice is posted in the loop below; later notices
    // reopen it.
    avisos.Append();
    avisos.FieldByName(QStringLiteral("COD_EMPL"))->SetAsFloat(codEmpl);
    avisos.FieldByName(QStringLiteral("NRO_CONT"))->SetAsString(nroCont);

    SClientDataSet& venc = *dm.QryNmContrVenc;
    venc.Close();
    venc.ParamByName(QStringLiteral("P_COD_EMPR"))
        ->SetAsSmallInt(qint16(temporal.FieldByName(QStringLiteral("COD_EMPR"))->AsInteger()));
    venc.ParamByName(QStringLiteral("P_COD_EMPL"))->SetAsFloat(codEmpl);
    venc.ParamByName(QStringLiteral("P_NRO_CONT"))->SetAsString(nroCont);
    venc.Open();
    // The answer date starts from the end date in QryNmContrVenc, while the notice date starts
    // from the end date in the list. Either may be unset, in which case it stays 0.0 and prints as
    // nothing.
    double respuesta = DateOf(venc, QStringLiteral("fec_venc"));
    double aviso = FechaAviso(DateOf(temporal, QStringLiteral("FEC_VENC")));
    // Worked out once, before respuesta is moved, so the notices of a contract are evenly spaced.
    // For 16 January to 15 April 2021 the step is 3, and the second notice answers on 15 July.
    const int paso = PasoMesesAviso(respuesta, DateOf(venc, QStringLiteral("fec_cont")));

    const QString nombre = UpperText(Text(temporal, QStringLiteral("NOM_EMPL")).trimmed());
    const QString apellido = UpperText(Text(temporal, QStringLiteral("APE_EMPL")).trimmed());
    const QString codigo = FormatFloat(QStringLiteral("#.###"), codEmpl);
    const QString cargoGuardado = Unpadded(temporal, QStringLiteral("NOM_CARG"));
    // Same driver rule as NombreCargo, except that a name which isn't replaced keeps its leading
    // blanks.
    const QString cargo =
        UpperText(cargoGuardado.trimmed()).startsWith(QStringLiteral("CONDUCTOR")) && dm.gBoDigiQ0000084
            ? QStringLiteral("CONDUCTOR")
            : cargoGuardado;

    for (int n = 1; n <= notices; ++n) {
      // The first notice goes into the row just appended. From the second on, that row is already
      // posted, so the filter finds it by its key and it is opened again; both dates then advance
      // from those of the notice before.
      if (n > 1) {
        filtro.On(codEmpl, nroCont);
        avisos.Edit();
        respuesta = MonthsLater(paso, respuesta);
        aviso = MonthsLater(paso, aviso);
      }
      QString texto = mTexto;
      // Values go in through the merge's one inserter: escaped, 7-bit in the
      // template's code page, line breaks as rich-text line breaks.
      auto replace = [&texto](const QString& ph, const QString& value) { texto = merge::ReplaceValue(texto, ph, value); };
      if (texto.contains(kFecevec)) replace(kFecevec, ShortDate(aviso));
      replace(QStringLiteral("<<nomempl>>"), nombre);
      replace(QStringLiteral("<<apeempl>>"), apellido);
      replace(QStringLiteral("<<codempl>>"), codigo);
      replace(QStringLiteral("<<nomcarn>>"), cargo);
      replace(QStringLiteral("<<dirempr>>"), direccion);
      // Extra paragraph breaks after the telephone: none on the first notice, five on notices 2 to
      // 4 and six on 5 to 9.
      const QString marks = n == 1 ? QString() : n <= 4 ? QStringLiteral("\\par\\par\\par\\par\\par")
                                                        : QStringLiteral("\\par\\par\\par\\par\\par\\par");
      // The breaks are rich-text commands and must not be escaped, so this goes in as a fragment;
      // the telephone is plain data and is therefore escaped by hand first.
      texto = merge::ReplaceFragment(texto, QStringLiteral("<<telempr>>"), richtext::EscapeRtf(telefono) + marks);
      replace(QStringLiteral("<<fecrvec>>"), ShortDate(respuesta));
      avisos.FieldByName(QStringLiteral("CUE_REPT%1").arg(n))->SetAsString(texto);
      avisos.Post();
      // The filter is lifted after the post, so the next contract's row is appended to an
      // unfiltered table. The page is marked as filled once a contract has text for it; with an
      // empty list, pages 2 to 9 stay off.
      if (n > 1) {
        filtro.Off();
        dm.gBoPage(n) = true;
      }
    }
  }
  temporal.Close();

  // Each contract's notices merged with its own data: every move of the
  // list loads that contract. The notices carry the template's pictures as
  // the document body does, instead of their bare paths.
  const bool pictures = TieneImagenes(dm);
  filtro.Off();
  for (lista.First(); !lista.Eof(); lista.Next()) {
    // The number must be stripped of its padding here as it was when the notice row was written,
    // or the filter would find no row.
    filtro.On(lista.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(), Unpadded(lista, QStringLiteral("NRO_CONT")));
    // A contract without a notice row is passed over, since there is nothing to edit.
    if (avisos.IsEmpty()) continue;
    avisos.Edit();
    for (int n = 1; n <= notices; ++n) {
      TField* f = avisos.FieldByName(QStringLiteral("CUE_REPT%1").arg(n));
      // The merge reads the contract the list now stands on, so it has to happen inside this loop.
      // Pictures are put in afterwards, on the merged text.
      const QString merged = CuerpoReporte(dm, f->AsString());
      f->SetAsString(pictures ? ConImagenes(dm, merged, mInputs.workFolder) : merged);
    }
    avisos.Post();
  }
  filtro.Off();
}

}  // namespace quelvo::documents

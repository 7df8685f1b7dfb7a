// The contract data module: creation of its datasets from the query
// catalogue, start-up, the report aliases and the event handlers of the
// contract list, the template, the company and the personal-data query.
#include "contracts/DNmRpcon.h"

#include "contracts/ContractCatalogue.h"
#include "contracts/ContractTypeNames.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "words/MontoEscrito.h"

namespace quelvo {

namespace {

// Member of the data module for each remote query of the catalogue.
struct TQueryMember {
  const char* name;
  SClientDataSet* TDtmNmRpcon::*member;
};

#define QRY(n) {#n, &TDtmNmRpcon::n}
const TQueryMember kQueryMembers[] = {
    QRY(QryNmRpcon),    QRY(QryNmRpcon2),   QRY(QryNmPacnt),     QRY(QryNmDpacn),     QRY(QryGnEmpre),
    QRY(QryGnEmpreUsu), QRY(QryNmParam),    QRY(QryGnDigif),     QRY(QryGnDigif2),    QRY(QryNmPares),
    QRY(QryNaci),       QRY(QryExpe),       QRY(QryResi),        QRY(QryDatad),       QRY(QryBiFoemp),
    QRY(QryNmCuent),    QRY(QryBiEmpdo),    QRY(QryNmCdtor),     QRY(QryAntTipCtor),  QRY(QryAntServi),
    QRY(QryAntVehic),   QRY(QryAntGafil),   QRY(QryNmContr),     QRY(QryNmContr2),    QRY(QryBiEmple2),
    QRY(QryBiEmple),    QRY(QryBiEdfor),    QRY(QryNmProrr),     QRY(QryNmCentp2),    QRY(QryGnDivip2),
    QRY(QryGnPaise),    QRY(QryGnDivip),    QRY(QryGnAnive),     QRY(QryGnNivel),     QRY(QrySoAreas),
    QRY(QryNmCuent2),   QRY(QryNmEntid),    QRY(QryBiDocum),     QRY(QryBiTexcr),     QRY(QryNmHicar),
    QRY(QryNmVacac),    QRY(QryDiaHabil),   QRY(QrySueVariable), QRY(QryMaxFecAcum),  QRY(QryNmDecon),
    QRY(QryNmProto),    QRY(QryNmNoved),    QRY(QryNmContrMd),   QRY(QryNmMdeja),     QRY(QryTemporal),
    QRY(QryNmContrVenc), QRY(QryHistoricoCont), QRY(QryNmHejec), QRY(QryPeConfi),
};
#undef QRY

// Report alias -> component name.
const std::pair<const char*, const char*> kAliases[] = {
    {"QryGnEmpre", "QryGnEmpre"},       {"QryNmRpcon", "QryNmRpcon"},   {"QryNmDpacn", "QryNmDpacn"},
    {"QryNmPacnt", "QryNmPacnt"},       {"QryNmPacnt2", "QryNmPacnt"},  {"QryNmPares", "QryNmPares"},
    {"QryNaci", "QryNaci"},             {"QryExpe", "QryExpe"},         {"QryDatad", "QryDatad"},
    {"QryResi", "QryResi"},             {"QryNmCuent", "QryNmCuent"},   {"QryBiEmpdo", "QryBiEmpdo"},
    {"QryGnEmpreUsu", "QryGnEmpreUsu"}, {"QryNmCdtor", "QryNmCdtor"},   {"QryBiFoemp", "QryBiFoemp"},
    {"QryGnDigif", "QryGnDigif"},       {"CdsCuerpoRpt", "CdsCuepoRpt"}, {"CdsCabPie", "CdsCabPie"},
    {"CdsCuepoRpt2", "CdsCuepoRpt2"},
};

// The first letter of a text field's value, "" when null or blank.
QChar FirstLetter(const Variant& v) {
  const QString t = VarToStr(v).trimmed();
  return t.isEmpty() ? QChar() : t.at(0);
}

QString FieldText(SClientDataSet& ds, const char* field) {
  TField* f = ds.FieldByName(QString::fromLatin1(field));
  return f->IsNull() ? QString() : f->AsString().trimmed();
}

// The contract's text key as the server compares it: a char n value is
// padded with blanks that the database does not hold, so they are dropped.
Variant TextKey(TField* f) {
  if (f->IsNull()) return VarNull();
  QString t = f->AsString();
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

void SetNull(TParam* p) { p->Clear(); }

}  // namespace

TDtmNmRpcon::TDtmNmRpcon(SDCOMConnection* connection, QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("DtmNmRpcon"));
  if (!connection) mOwnConnection = new SDCOMConnection(this);
  mConnection = connection ? connection : mOwnConnection;

  // The driver-type table first: the driver queries' lookup fields read it.
  CdsTipCdtor = NewTable(QStringLiteral("CdsTipCdtor"));
  CdsTipCdtor->AddField(QStringLiteral("TIP_CTOR"), TFieldType::ftString, 1);
  CdsTipCdtor->AddField(QStringLiteral("NOM_TCDR"), TFieldType::ftString, 128);
  CdsTipCdtor->CreateDataSet();

  for (const TCatQuery& entry : ContractQueryCatalogue()) {
    SClientDataSet* ds = NewQuery(entry.Name());
    BuildCatalogueQuery(*ds, entry, CdsTipCdtor);
    ds->SetRemoteServer(mConnection);
  }
  for (const TQueryMember& m : kQueryMembers) this->*m.member = mByName.value(QString::fromLatin1(m.name));
  QryNmRpcon2->SetCommandText(MailingListStatement());

  CdsCuepoRpt = NewTable(QStringLiteral("CdsCuepoRpt"));
  CdsCuepoRpt->AddField(QStringLiteral("CUE_REPT"), TFieldType::ftMemo);
  CdsCuepoRpt->AddField(QStringLiteral("RUT_ADIC"), TFieldType::ftString, 100, QStringLiteral("Adicional"));
  CdsCuepoRpt->AddField(QStringLiteral("RUT_LOGO"), TFieldType::ftBlob);
  CdsCuepoRpt->AddField(QStringLiteral("RUT_FIR1"), TFieldType::ftString, 100, QStringLiteral("Firma 1"));
  CdsCuepoRpt->AddField(QStringLiteral("RUT_FIR2"), TFieldType::ftString, 100, QStringLiteral("Firma 2"));
  CdsCuepoRpt->AddField(QStringLiteral("RUT_MARC"), TFieldType::ftString, 100, QStringLiteral("Marca Agua"));
  CdsCuepoRpt->AddField(QStringLiteral("RUT_TABL"), TFieldType::ftString, 100);
  CdsCuepoRpt->CreateDataSet();

  CdsCabPie = NewTable(QStringLiteral("CdsCabPie"));
  CdsCabPie->AddField(QStringLiteral("RUT_CABE"), TFieldType::ftBlob);
  CdsCabPie->AddField(QStringLiteral("RUT_PIEP"), TFieldType::ftBlob);
  CdsCabPie->AddField(QStringLiteral("RUT_MARC"), TFieldType::ftBlob);
  CdsCabPie->CreateDataSet();

  CdsCuepoRpt2 = NewTable(QStringLiteral("CdsCuepoRpt2"));
  for (int i = 1; i <= 9; ++i) CdsCuepoRpt2->AddField(QStringLiteral("CUE_REPT%1").arg(i), TFieldType::ftMemo);
  CdsCuepoRpt2->AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
  CdsCuepoRpt2->AddField(QStringLiteral("NRO_CONT"), TFieldType::ftString, 20);
  CdsCuepoRpt2->CreateDataSet();

  QryNmRpcon->AfterOpen = [this](SClientDataSet& ds) { QryNmRpconAfterOpen(ds); };
  QryNmRpcon->AfterClose = [this](SClientDataSet& ds) { QryNmRpconAfterClose(ds); };
  QryNmRpcon->OnCalcFields = [this](SClientDataSet& ds) { QryNmRpconCalcFields(ds); };
  QryDatad->OnCalcFields = [this](SClientDataSet& ds) { QryDatadCalcFields(ds); };
  QryNmPacnt->AfterOpen = [this](SClientDataSet& ds) { QryNmPacntAfterOpen(ds); };
  QryNmPacnt->AfterScroll = [this](SClientDataSet& ds) { QryNmPacntAfterScroll(ds); };
  QryNmPacnt->OnCalcFields = [this](SClientDataSet& ds) { QryNmPacntCalcFields(ds); };
  QryGnEmpre->AfterOpen = [this](SClientDataSet& ds) { QryGnEmpreAfterOpen(ds); };

  StartUp();
}

TDtmNmRpcon::~TDtmNmRpcon() {
  // The datasets are children of the data module; unbind the handlers first
  // so that closing them on destruction calls nothing of a half-gone object.
  for (auto* ds : findChildren<SClientDataSet*>()) {
    ds->AfterOpen = nullptr;
    ds->AfterClose = nullptr;
    ds->AfterScroll = nullptr;
    ds->OnCalcFields = nullptr;
  }
}

void TDtmNmRpcon::UsarConexion(SDCOMConnection* connection) {
  if (!connection) {
    if (!mOwnConnection) mOwnConnection = new SDCOMConnection(this);
    connection = mOwnConnection;
  }
  for (SClientDataSet* ds : mRemote) {
    ds->Close();
    ds->SetRemoteServer(connection);
  }
  mConnection = connection;
}

SClientDataSet* TDtmNmRpcon::NewQuery(const QString& name) {
  auto* ds = new SClientDataSet(name, this);
  mRemote.push_back(ds);
  mByName.insert(name, ds);
  return ds;
}

SClientDataSet* TDtmNmRpcon::NewTable(const QString& name) {
  auto* ds = new SClientDataSet(name, this);
  mByName.insert(name, ds);
  return ds;
}

void TDtmNmRpcon::StartUp() {
  // 1. The driver types.
  AgregarRegistro(*CdsTipCdtor, {QStringLiteral("1"), QStringLiteral("TITULAR GRUPO")});
  AgregarRegistro(*CdsTipCdtor, {QStringLiteral("2"), QStringLiteral("TITULAR")});
  AgregarRegistro(*CdsTipCdtor, {QStringLiteral("3"), QStringLiteral("RELEVADOR")});
  AgregarRegistro(*CdsTipCdtor, {QStringLiteral("4"), QStringLiteral("AGENCIA/ADMIN")});
  AgregarRegistro(*CdsTipCdtor, {QStringLiteral("5"), QStringLiteral("RELEVADOR GRUPO")});
  // 2. The run flags.
  gStconpagE.clear();
  gStconpagP.clear();
  gBoEjecutandoPlantilla = false;
  gBoCuerpoGenerado = false;
  // 3. Every move of the contract list loads that contract's data.
  QryNmRpcon->AfterScroll = [this](SClientDataSet& ds) { QryNmRpconAfterScroll(ds); };
  // 4. The margins of the first page of each family's layout.
  RecordDefaultMargins();
}

void TDtmNmRpcon::RecordDefaultMargins() {
  auto set = [](double& l, double& r, double& t, double& b, double vl, double vr, double vt, double vb) {
    l = vl;
    r = vr;
    t = vt;
    b = vb;
  };
  set(gDoLeftCont, gDoRightCont, gDoTopCont, gDoBottomCont, 10, 10, 10, 10);
  set(gDoLeftGene, gDoRightGene, gDoTopGene, gDoBottomGene, 20, 20, 20, 20);
  set(gDoLeftGeSl, gDoRightGeSl, gDoTopGeSl, gDoBottomGeSl, 20, 20, 20, 20);
  set(gDoLeftVenc, gDoRightVenc, gDoTopVenc, gDoBottomVenc, 30, 30, 20, 20);
  set(gDoLeftImpl, gDoRightImpl, gDoTopImpl, gDoBottomImpl, 30, 30, 20, 20);
  set(gDoLeftCert, gDoRightCert, gDoTopCert, gDoBottomCert, 10, 10, 10, 10);
  set(gDoLeftCerD, gDoRightCerD, gDoTopCerD, gDoBottomCerD, 30, 30, 20, 20);
}

SClientDataSet* TDtmNmRpcon::FindDataSet(const QString& name) const { return mByName.value(name, nullptr); }

SClientDataSet& TDtmNmRpcon::Query(const QString& name) const {
  SClientDataSet* ds = FindDataSet(name);
  if (!ds) throw EDatabaseError(QStringLiteral("El módulo de datos no tiene el conjunto de datos '%1'").arg(name));
  return *ds;
}

const QStringList& TDtmNmRpcon::ReportAliases() {
  static const QStringList aliases = [] {
    QStringList l;
    for (const auto& a : kAliases) l << QString::fromLatin1(a.first);
    return l;
  }();
  return aliases;
}

SClientDataSet* TDtmNmRpcon::DataSetByAlias(const QString& alias) const {
  for (const auto& a : kAliases)
    if (alias == QLatin1String(a.first)) return FindDataSet(QString::fromLatin1(a.second));
  return nullptr;
}

qint16 TDtmNmRpcon::Empresa() { return Application()->Tag(); }

bool& TDtmNmRpcon::gBoPage(int n) {
  bool* const flags[] = {&gBoPage2, &gBoPage3, &gBoPage4, &gBoPage5, &gBoPage6, &gBoPage7, &gBoPage8, &gBoPage9};
  if (n < 2 || n > 9) throw std::out_of_range("gBoPage: notice page outside 2..9");
  return *flags[n - 2];
}

void TDtmNmRpcon::AgregarRegistro(SClientDataSet& table, const VariantArray& values) {
  table.Append();
  try {
    for (int i = 0; i < values.size() && i < table.FieldCount(); ++i) table.Fields(i)->SetValue(values.at(i));
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

// ---- Per-contract loader ---------------------------------------------------------------

QString TDtmNmRpcon::SentenciaEmpresaUsuario(const QString& driver) {
  const QString condition =
      driver == QLatin1String("ORA")
          ? QStringLiteral("   AND (UPPER(TRIM(EMP.NOM_EMPR)) LIKE UPPER(TRIM(GN.NOM_NIVE) || '%' ))")
          : QStringLiteral("   AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) + '%')");
  const QStringList lines = {
      QStringLiteral(" SELECT"),
      QStringLiteral("   EMP.NOM_EMPR, EMP.NIT_EMPR, EMP.BMP_REPO,"),
      QStringLiteral("   EMP.DIR_EMPR, EMP.TEL_EMPR, PS.DIG_VERI"),
      QStringLiteral(" FROM NM_CONTR CT, GN_NIVEL GN, GN_EMPRE EMP, NM_PARSS PS"),
      QStringLiteral(" WHERE CT.COD_EMPR = GN.COD_EMPR"),
      QStringLiteral("   AND CT.COD_ARBO = GN.COD_ARBO"),
      QStringLiteral("   AND CT.IDE_ARBO = GN.IDE_ARBO"),
      QStringLiteral("   AND CT.COD_NIV1 = GN.COD_NIVE"),
      QStringLiteral("   AND GN.NUM_NIVE = 1"),
      condition,
      QStringLiteral("   AND EMP.COD_EMPR = PS.COD_EMPR"),
      QStringLiteral("   AND (CT.COD_EMPR = :P_COD_EMPR)"),
      QStringLiteral("   AND (CT.COD_EMPL = :P_COD_EMPL)"),
      QStringLiteral("   AND (CT.NRO_CONT = :P_NRO_CONT)"),
  };
  QString text;
  for (const QString& line : lines) text += line.leftJustified(91, QLatin1Char(' ')) + QLatin1Char('\n');
  return text;
}

void TDtmNmRpcon::QryNmRpconAfterScroll(SClientDataSet& dataSet) {
  // The contract's queries, and its document's merge, are one batch of reads.
  const TServerReads reads(mConnection ? mConnection->Server() : nullptr);
  const qint16 empresa = Empresa();
  TField* codEmpl = dataSet.FieldByName(QStringLiteral("COD_EMPL"));
  // A null key binds null: the queries then find nothing instead of keeping
  // another contract's value.
  const Variant empleado = codEmpl->IsNull() ? VarNull() : Variant(codEmpl->AsFloat());
  const Variant contrato = TextKey(dataSet.FieldByName(QStringLiteral("NRO_CONT")));

  // The company is set as an integer, the employee as a real, the contract
  // as text.
  auto setEmpresa = [empresa](SClientDataSet* q) { q->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsInteger(empresa); };
  auto setReal = [](SClientDataSet* q, const char* name, const Variant& v) {
    TParam* p = q->ParamByName(QString::fromLatin1(name));
    if (VarIsNull(v)) SetNull(p);
    else p->SetAsFloat(VarToDouble(v));
  };
  auto setText = [](SClientDataSet* q, const char* name, const Variant& v) {
    TParam* p = q->ParamByName(QString::fromLatin1(name));
    if (VarIsNull(v)) SetNull(p);
    else p->SetAsString(VarToStr(v));
  };
  // Close, company + employee (+ contract), open.
  auto byEmployee = [&](SClientDataSet* q, bool withContract) {
    q->Close();
    setEmpresa(q);
    setReal(q, "P_COD_EMPL", empleado);
    if (withContract) setText(q, "P_NRO_CONT", contrato);
    q->Open();
  };
  auto byDriver = [&](SClientDataSet* q) {
    q->Close();
    setEmpresa(q);
    setReal(q, "P_COD_CTOR", empleado);
    q->Open();
  };

  byEmployee(QryNmPares, true);
  byEmployee(QryNaci, false);
  byEmployee(QryExpe, false);
  byEmployee(QryResi, false);
  byEmployee(QryDatad, true);
  byEmployee(QryBiFoemp, false);

  QryGnEmpreUsu->Close();
  QryGnEmpreUsu->SetCommandText(SentenciaEmpresaUsuario(gStDriver));
  setEmpresa(QryGnEmpreUsu);
  setReal(QryGnEmpreUsu, "P_COD_EMPL", empleado);
  setText(QryGnEmpreUsu, "P_NRO_CONT", contrato);
  QryGnEmpreUsu->Open();

  if (TipoReporte() == 1) {
    QryNmCuent->Close();
    setEmpresa(QryNmCuent);
    setReal(QryNmCuent, "P_COD_EMPL", empleado);
    setText(QryNmCuent, "P_NRO_CONT", contrato);
    QryNmCuent->ParamByName(QStringLiteral("P_TIP_ENTI"))->SetAsString(QStringLiteral("BAN"));
    QryNmCuent->Open();
  }

  byEmployee(QryBiEmpdo, false);
  byDriver(QryNmCdtor);
  byDriver(QryAntTipCtor);
  byDriver(QryAntServi);
  byDriver(QryAntVehic);
  byDriver(QryAntGafil);

  if (gBoEjecutandoPlantilla) {
    gBoCuerpoGenerado = true;
    if (GenerarCuerpoRpt) GenerarCuerpoRpt(*this);
  }
}

// ---- Calculated fields --------------------------------------------------------------------

QString TDtmNmRpcon::DescripcionTipoContrato(const Variant& tipCont, const Variant& tipCnfj) {
  const QString type = VarToStr(tipCont).trimmed();
  if (type.isEmpty()) return QString();
  // Only the whole type "F" or "S" is a fixed-term kind; any other type,
  // also a longer one that starts with those letters, is named by its first
  // letter.
  if (type != QLatin1String("F") && type != QLatin1String("S")) return ContractKindName(type.at(0));
  if (VarIsEmptyOrNull(tipCnfj)) return QString();
  return FixedTermKindName(FirstLetter(tipCnfj));
}

void TDtmNmRpcon::QryNmRpconCalcFields(SClientDataSet& dataSet) {
  TField* target = dataSet.FieldByName(QStringLiteral("DtfTipCont"));
  target->Clear();
  const QString name = DescripcionTipoContrato(dataSet.FieldByName(QStringLiteral("TIP_CONT"))->Value(),
                                               dataSet.FieldByName(QStringLiteral("TIP_CNFJ"))->Value());
  target->SetAsString(name);
}

void TDtmNmRpcon::QryDatadCalcFields(SClientDataSet& dataSet) {
  TField* sex = dataSet.FieldByName(QStringLiteral("DtfSexEmpl"));
  TField* civil = dataSet.FieldByName(QStringLiteral("DtfEstCivi"));
  TField* blood = dataSet.FieldByName(QStringLiteral("DtfFacSang"));
  TField* card = dataSet.FieldByName(QStringLiteral("DtfClaLmil"));
  sex->SetAsString(QString());
  civil->SetAsString(QString());
  blood->SetAsString(QString());
  card->SetAsString(QString());

  const QString sexo = FieldText(dataSet, "SEX_EMPL");
  if (sexo == QLatin1String("F")) sex->SetAsString(QStringLiteral("FEMENINO"));
  else if (sexo == QLatin1String("M")) sex->SetAsString(QStringLiteral("MASCULINO"));

  const QString estado = FieldText(dataSet, "EST_CIVI");
  if (estado.isEmpty()) {
    civil->SetAsString(QStringLiteral("OTRO"));
  } else {
    switch (estado.at(0).unicode()) {
      case 'C': civil->SetAsString(QStringLiteral("CASADO")); break;
      case 'D': civil->SetAsString(QStringLiteral("DIVORCIO")); break;
      case 'O': civil->SetAsString(QStringLiteral("OTRO")); break;
      case 'S': civil->SetAsString(QStringLiteral("SOLTERO")); break;
      case 'U': civil->SetAsString(QStringLiteral("UNION LIBRE")); break;
      case 'V': civil->SetAsString(QStringLiteral("VIUDO")); break;
      default: break;
    }
  }

  const QString factor = FieldText(dataSet, "FAC_SANG");
  if (factor.contains(QLatin1Char('+'))) blood->SetAsString(QStringLiteral("POSITIVO"));
  if (factor.contains(QLatin1Char('-'))) blood->SetAsString(QStringLiteral("NEGATIVO"));

  const QString clase = FieldText(dataSet, "CLA_LMIL");
  if (clase == QLatin1String("P")) card->SetAsString(QStringLiteral("PRIMERA"));
  else if (clase == QLatin1String("S")) card->SetAsString(QStringLiteral("SEGUNDA"));
}

// ---- Caption, template items, company ---------------------------------------------------

void TDtmNmRpcon::QryNmRpconAfterOpen(SClientDataSet& dataSet) {
  LblNroReg = QStringLiteral("Nro. Registros ( ") + QString::number(dataSet.RecordCount()) + QStringLiteral(" )");
  if (OnNroRegistros) OnNroRegistros(LblNroReg);
}

void TDtmNmRpcon::QryNmRpconAfterClose(SClientDataSet&) {
  LblNroReg = QStringLiteral("Nro. Registros ( 0 )");
  if (OnNroRegistros) OnNroRegistros(LblNroReg);
}

void TDtmNmRpcon::QryNmPacntAfterOpen(SClientDataSet& dataSet) { QryNmPacntAfterScroll(dataSet); }

void TDtmNmRpcon::QryNmPacntAfterScroll(SClientDataSet& dataSet) {
  QryNmDpacn->Close();
  QryNmDpacn->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(Empresa());
  TField* trep = dataSet.FieldByName(QStringLiteral("COD_TREP"));
  TParam* p = QryNmDpacn->ParamByName(QStringLiteral("P_COD_TREP"));
  if (trep->IsNull()) p->Clear();
  else p->SetAsSmallInt(qint16(trep->AsInteger()));
  QryNmDpacn->Open();
}

void TDtmNmRpcon::QryNmPacntCalcFields(SClientDataSet&) {}

void TDtmNmRpcon::QryGnEmpreAfterOpen(SClientDataSet& dataSet) {
  TField* pais = dataSet.FieldByName(QStringLiteral("PAI_EMPR"));
  gSmPaisLetras = qint16(pais->AsInteger());
  AsignarPaisMonto(gSmPaisLetras);
}

}  // namespace quelvo

// The catalogue of the contract data module's remote queries. Statement
// texts are kept exactly as the module holds them at start; line breaks and
// blank lines in them carry no meaning to the server.
#include "contracts/ContractCatalogue.h"

#include "host/ClientDataSet.h"

namespace quelvo {
namespace {

// Short names keep a field of the table on one line. The number after the type is a length and is
// given for the two text types; integers, reals, dates, memos and blobs carry 0 there.
constexpr TFieldType I16 = TFieldType::ftSmallint;
constexpr TFieldType I32 = TFieldType::ftInteger;
// COD_EMPL is a real in the field lists, and the parameter P_COD_EMPL is declared with the same
// type wherever it occurs. Changing one side alone would compare the column with a parameter of
// another type.
constexpr TFieldType FLT = TFieldType::ftFloat;
constexpr TFieldType DTM = TFieldType::ftDateTime;
// Text parameters are declared with this type even where the column is fixed char: P_NRO_CONT is
// STR while the field NRO_CONT is CHR of 12.
constexpr TFieldType STR = TFieldType::ftString;
// Fixed char values can arrive padded with blanks up to their length. The choice between CHR and
// STR is made per entry, not per column name: APE_EMPL is CHR 40 in QryNmRpcon and STR 40 in
// QryBiEmple.
constexpr TFieldType CHR = TFieldType::ftFixedChar;
constexpr TFieldType MEMO = TFieldType::ftMemo;
constexpr TFieldType BLOB = TFieldType::ftBlob;

// The catalogue grows in stages, each held in its own static: this raw table, the QryNmContr field
// list taken from it, the mixed-case copy of that list, and the finished catalogue. A stage may
// read the ones before it but not the finished catalogue, whose initialisation would then be
// entered again from inside itself.
const std::vector<TCatQuery>& BuildCatalogueRaw();

// The full contract record (NM_CONTR) as QryNmContr reads it.
const std::vector<TCatField>& ContractFields();

// The same record with the letter case of QryNmContr2 and QryNmContrVenc:
// lower case from cod_empr to csr_pamp, upper case from RMT_PLAN on.
std::vector<TCatField> ContractFieldsMixedCase() {
  // Built once, the first time any thread asks (data modules of runs in
  // several threads are made at the same time).
  struct TMixed {
    // TCatField holds a bare pointer to its name. The table's own names are literals and live
    // forever, but the lowered names are made at run time and need an owner that lives as long as
    // the pointers are used.
    std::vector<QString> names;  // keeps the lower-case texts alive
    // The names in these fields point into the texts above, so the two vectors belong together and
    // must share one lifetime. Changing a text in names later could leave its field with a
    // dangling pointer.
    std::vector<TCatField> fields;
  };
  // Initialising a local static is thread-safe in C++: one thread runs the lambda and others that
  // arrive meanwhile wait for it. After that the object is const and can be read without a lock.
  static const TMixed mixed = [] {
    TMixed m;
    const auto& upper = ContractFields();
    // A one-way switch: it starts on and goes off at one named field, so the result depends on the
    // order of the QryNmContr list. Moving a field across RMT_PLAN there changes the letter case
    // it gets here.
    bool lower = true;
    m.names.reserve(upper.size());
    for (const TCatField& f : upper) {
      const QString name = QString::fromUtf16(f.name);
      // Tested before the name is stored, so RMT_PLAN itself already keeps its capitals. CSR_PAMP,
      // the field before it, becomes "csr_pamp", and CAS_CONT, the one after it, stays "CAS_CONT".
      // If the name did not occur, the whole list would come out in lower case.
      if (name == QLatin1String("RMT_PLAN")) lower = false;
      m.names.push_back(lower ? name.toLower() : name);
    }
    // A second pass, so that pointers are taken once the list of names is complete and no longer
    // changes. Both vectors have the same length and order, which lets one index pair a name with
    // its field.
    for (size_t i = 0; i < upper.size(); ++i) {
      // Works on a copy, because the source list is shared and const. Type, length, label and
      // flags carry over, so the two spellings of the record differ in nothing but their names.
      TCatField f = upper[i];
      // utf16() gives a zero-terminated buffer of unsigned shorts owned by the string, and the
      // cast only changes the element type to what TCatField expects. Nothing is copied, which is
      // why the string has to stay alive.
      f.name = reinterpret_cast<const char16_t*>(m.names[i].utf16());
      m.fields.push_back(f);
    }
    // Returning the pair does not disturb the pointers: moving a vector hands over its storage,
    // and the character buffers of the strings stay where they are.
    return m;
  }();
  // The caller gets its own vector and may change it, but the names in it still point into the
  // static object. That object lives until the program ends, so the copies can be kept in the
  // catalogue.
  return mixed.fields;
}

// An entry lists its name, provider, statement, parameters and fields. A parameter has a name, a
// type and whether that type is declared; a field has a name, type, length, label and flags. A
// null statement means the entry holds no text. Provider names are written out because they cannot
// be derived: most are "DtsP" plus the rest of the name, but QryNmHejec uses "DtsNmHejec".
// QryNmRpcon has to stay first, since the mailing list's fields and statement are both taken from
// the front entry.
const std::vector<TCatQuery>& BuildCatalogueRaw() {
  // Field order need not follow the SELECT: QryGnEmpre selects DIG_VERI fourth but lists it
  // seventh. Calculated and lookup fields, such as DtfTipCont and DtfNmbTcdr, are not in the
  // SELECT at all. The joins are inner joins, so QryNmRpcon leaves out a contract whose post, cost
  // centre or payroll class has no matching row. The QryAnt queries return an earlier value: the
  // history row with the highest RMT_HCTO whose value differs from the current one in NM_CDTOR.
  // QryNmHicar does the same for COD_CARG through RMT_HICA.
  static const std::vector<TCatQuery> raw = {
  {u"QryNmRpcon", u"DtsPNmRpcon",
   uR"SQL(SELECT
  E.COD_EMPR, E.TIP_DOCU, C.COD_EMPL,
  E.NOM_EMPL, E.APE_EMPL, C.NRO_CONT,
  C.TIP_CONT, C.TIP_CNFJ, C.SUE_BASI,
  C.SUE_ANTE, C.CON_FIJ1, C.ANT_FIJ1,
  C.CON_FIJ2, C.CON_FIJ3, C.COD_CARG,
  CG.NOM_CARG, C.FEC_INGR, C.FEC_VENC,
  C.FEC_DEJA, C.COD_CCOS, CC.NOM_CCOS,
  C.COD_TNOM, CN.NOM_TNOM, C.IND_ACTI,
  E.FEC_NACI, E.DIR_RESI, E.TEL_RESI,
  E.TEL_MOVI, C.SUS_PATR, C.FEC_ANTI,
  E.PAI_RESI, E.DTO_RESI,
  E.MPI_RESI, E.LOC_RESI, E.BAR_RESI,
  C.RMT_NIVE, C.FEC_PPRU, E.NAC_IONA,
  E.BOX_MAIL, E.EEE_MAIL, E.REL_EMPL
FROM NM_CONTR C, BI_EMPLE E, BI_CARGO CG, GN_CCOST CC, NM_TNOMI CN
WHERE (C.COD_EMPR = E.COD_EMPR)
  AND (C.COD_EMPL = E.COD_EMPL)
  AND (C.COD_EMPR = CG.COD_EMPR)
  AND (C.COD_CARG = CG.COD_CARG)
  AND (C.COD_EMPR = CC.COD_EMPR)
  AND (C.COD_CCOS = CC.COD_CCOS)
  AND (C.COD_EMPR = CN.COD_EMPR)
  AND (C.COD_TNOM = CN.COD_TNOM)
)SQL",
   {},
   {
      {u"COD_EMPR", I16, 0, u"Empresa", 0},
      {u"TIP_DOCU", CHR, 1, u"Tipo Documento", 0},
      {u"COD_EMPL", FLT, 0, u"Identificación", 0},
      {u"NOM_EMPL", CHR, 25, u"Nombres", 0},
      {u"APE_EMPL", CHR, 40, u"Apellidos", 0},
      {u"NRO_CONT", CHR, 12, u"Nro. Contrato", 0},
      {u"TIP_CONT", CHR, 1, u"Tipo Contrato", 0},
      {u"TIP_CNFJ", CHR, 1, u"Tipo Contrato Fijo", 0},
      {u"SUE_BASI", FLT, 0, u"Sueldo Básico", 0},
      {u"SUE_ANTE", FLT, 0, u"Sueldo Anterior", 0},
      {u"CON_FIJ1", FLT, 0, u"Concepto Fijo 1 ", 0},
      {u"ANT_FIJ1", FLT, 0, u"Concepto Fijo 1 Anterior", 0},
      {u"CON_FIJ2", FLT, 0, u"Concepto Fijo 2", 0},
      {u"CON_FIJ3", FLT, 0, u"Concepto Fijo 3", 0},
      {u"COD_CARG", CHR, 6, u"Cargo", 0},
      {u"NOM_CARG", CHR, 40, u"Nombre Cargo", 0},
      {u"FEC_INGR", DTM, 0, u"Fecha Ingreso", 0},
      {u"FEC_VENC", DTM, 0, u"Fecha Vencimiento", 0},
      {u"FEC_DEJA", DTM, 0, u"Fecha Novedad", 0},
      {u"COD_CCOS", I16, 0, u"Cod. Centro de Costos", 0},
      {u"NOM_CCOS", CHR, 90, u"Centro de Costos", 0},
      {u"COD_TNOM", I16, 0, u"Cód. Clase de Nómina", 0},
      {u"NOM_TNOM", CHR, 40, u"Clase de Nómina", 0},
      {u"IND_ACTI", CHR, 1, u"Indicador de Actividad", 0},
      {u"FEC_NACI", DTM, 0, u"Fecha Nacimiento", 0},
      {u"DIR_RESI", CHR, 100, u"Dirección Residencia", 0},
      {u"TEL_RESI", CHR, 20, u"Teléfono Residencia", 0},
      {u"TEL_MOVI", CHR, 20, u"Teléfono Móvil", 0},
      {u"SUS_PATR", CHR, 1, u"Sustitución Patronal", 0},
      {u"FEC_ANTI", DTM, 0, u"Fecha antigüedad", 0},
      {u"PAI_RESI", I16, 0, u"Código País Residencia", 0},
      {u"DTO_RESI", I16, 0, u"Código Departamento Residencia", 0},
      {u"MPI_RESI", I16, 0, u"Código Municipio Residencia", 0},
      {u"LOC_RESI", I16, 0, u"Localidad Residencia", 0},
      {u"BAR_RESI", CHR, 20, u"Barrio residencia", 0},
      {u"RMT_NIVE", I32, 0, u"Código Nivel", 0},
      {u"DtfTipCont", STR, 32, u"Descripción Tipo Contrato", ffCalculated},
      {u"FEC_PPRU", DTM, 0, u"Fecha Período Prueba", 0},
      {u"NAC_IONA", CHR, 1, u"Nacionalidad", 0},
      {u"BOX_MAIL", STR, 250, u"Mail Box", ffHidden},
      {u"EEE_MAIL", STR, 250, u"EMail", ffHidden},
      {u"REL_EMPL", STR, 20, nullptr, ffHidden},
   }},
  {u"QryNmPacnt", u"DtsPNmPacnt",
   uR"SQL(SELECT * FROM NM_PACNT
 WHERE (COD_EMPR = :P_COD_EMPR) AND
 (COD_TREP = :P_COD_TREP)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_TREP", I16, true}},
   {
      {u"COD_TREP", I16, 0, nullptr, 0},
      {u"NOM_TREP", CHR, 255, nullptr, 0},
      {u"TIP_REPO", CHR, 1, nullptr, 0},
      {u"TEX_REPO", MEMO, 0, nullptr, 0},
      {u"DES_SALA", MEMO, 0, nullptr, 0},
      {u"TEX_ENRI", CHR, 1, nullptr, 0},
      {u"IMG_LOGO", CHR, 1, nullptr, 0},
      {u"RUT_LOGO", STR, 150, nullptr, 0},
      {u"IMG_ADIC", CHR, 1, nullptr, 0},
      {u"RUT_ADIC", STR, 150, nullptr, 0},
      {u"IMG_FIR1", CHR, 1, nullptr, 0},
      {u"RUT_FIR1", STR, 150, nullptr, 0},
      {u"IMG_FIR2", CHR, 1, nullptr, 0},
      {u"RUT_FIR2", STR, 150, nullptr, 0},
      {u"IMG_MARC", CHR, 1, nullptr, 0},
      {u"RUT_MARC", STR, 150, nullptr, 0},
      {u"TAB_LARP", CHR, 1, nullptr, 0},
      {u"RUT_TABL", STR, 150, nullptr, 0},
      {u"DtfReporte2", STR, 9999, nullptr, ffCalculated},
      {u"ACT_USUA", CHR, 8, nullptr, ffRequired},
      {u"ACT_HORA", DTM, 0, nullptr, ffRequired},
      {u"ACT_ESTA", CHR, 1, nullptr, ffRequired},
      {u"COD_EMPR", I16, 0, nullptr, ffRequired},
      {u"IMP_LOGO", STR, 1, nullptr, 0},
      {u"MAR_IZQU", FLT, 0, nullptr, 0},
      {u"MAR_DERE", FLT, 0, nullptr, 0},
      {u"MAR_SUPE", FLT, 0, nullptr, 0},
      {u"MAR_INFE", FLT, 0, nullptr, 0},
      {u"IMG_CABE", STR, 1, nullptr, 0},
      {u"RUT_CABE", STR, 150, nullptr, 0},
      {u"IMG_PIEP", STR, 1, nullptr, 0},
      {u"RUT_PIEP", STR, 150, nullptr, 0},
      {u"ALI_LOGO", STR, 1, nullptr, 0},
      {u"ALI_IMEN", STR, 1, nullptr, 0},
      {u"ALI_IMPI", STR, 1, nullptr, 0},
   }},
  {u"QryGnEmpre", u"DtsPGnEmpre",
   uR"SQL(SELECT
  E.COD_EMPR, NOM_EMPR, NIT_EMPR, DIG_VERI,
  BMP_REPO, DIR_EMPR, TEL_EMPR, PAI_EMPR,
  IDE_ALNU
FROM GN_EMPRE E, NM_PARSS P
WHERE E.COD_EMPR = P.COD_EMPR
  AND E.COD_EMPR = :P_COD_EMPR
)SQL",
   {{u"P_COD_EMPR", I16, true}},
   {
      {u"COD_EMPR", I16, 0, nullptr, 0},
      {u"NOM_EMPR", CHR, 80, nullptr, 0},
      {u"NIT_EMPR", FLT, 0, nullptr, 0},
      {u"BMP_REPO", BLOB, 0, nullptr, 0},
      {u"DIR_EMPR", CHR, 60, nullptr, 0},
      {u"TEL_EMPR", CHR, 30, nullptr, 0},
      {u"DIG_VERI", CHR, 1, nullptr, 0},
      {u"PAI_EMPR", I16, 0, nullptr, 0},
      {u"IDE_ALNU", CHR, 1, nullptr, 0},
   }},
  {u"QryNmDpacn", u"DtsPNmDpacn",
   uR"SQL(SELECT * FROM NM_DPACN
WHERE (COD_EMPR = :P_COD_EMPR) AND
(COD_TREP = :P_COD_TREP)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_TREP", I16, true}},
   {
      {u"COD_TREP", I16, 0, nullptr, 0},
      {u"COD_ITEM", I16, 0, nullptr, 0},
      {u"NOM_ITEM", CHR, 255, nullptr, 0},
      {u"DET_ALL1", CHR, 32, nullptr, 0},
      {u"DET_ALL2", CHR, 32, nullptr, 0},
   }},
  {u"QryGnEmpreUsu", u"DtsPGnEmpreUsu",
   uR"SQL(SELECT EMP.NOM_EMPR, EMP.NIT_EMPR, EMP.BMP_REPO,
EMP.DIR_EMPR, EMP.TEL_EMPR, PS.DIG_VERI
FROM NM_CONTR CT, GN_NIVEL GN, GN_EMPRE EMP, NM_PARSS PS
WHERE

CT.COD_EMPR = GN.COD_EMPR AND
CT.COD_ARBO = GN.COD_ARBO AND
CT.IDE_ARBO = GN.IDE_ARBO AND
CT.COD_NIV1 = GN.COD_NIVE AND
GN.NUM_NIVE = 1 AND

UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) + '%' AND

EMP.COD_EMPR = PS.COD_EMPR AND

(CT.COD_EMPR = :P_COD_EMPR) AND
(CT.COD_EMPL = :P_COD_EMPL) AND
(CT.NRO_CONT = :P_NRO_CONT)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"NOM_EMPR", CHR, 80, nullptr, 0},
      {u"NIT_EMPR", FLT, 0, nullptr, 0},
      {u"BMP_REPO", BLOB, 0, nullptr, 0},
      {u"DIR_EMPR", CHR, 60, nullptr, 0},
      {u"TEL_EMPR", CHR, 30, nullptr, 0},
      {u"DIG_VERI", CHR, 1, nullptr, 0},
   }},
  {u"QryNmParam", u"DtsPNmParam",
   uR"SQL(SELECT SAL_MINL, SUB_TRAN
FROM NM_PARAM
WHERE (COD_EMPR = :P_COD_EMPR)
)SQL",
   {{u"P_COD_EMPR", I16, true}},
   {
      {u"SAL_MINL", FLT, 0, nullptr, 0},
      {u"SUB_TRAN", FLT, 0, nullptr, 0},
   }},
  {u"QryGnDigif", u"DtsPGnDigif",
   uR"SQL(SELECT
  COD_VARI, VAL_VARI, TIP_DATO
FROM GN_DIGIF
WHERE (PAI_VARI = :P_PAI_VARI OR PAI_VARI = 0)
  AND (EMP_VARI = :P_EMP_VARI OR EMP_VARI = 0)
)SQL",
   {{u"P_PAI_VARI", I32, true}, {u"P_EMP_VARI", I32, true}},
   {
      {u"VAL_VARI", CHR, 20, nullptr, 0},
      {u"COD_VARI", STR, 8, nullptr, ffRequired},
      {u"TIP_DATO", CHR, 1, nullptr, ffRequired},
   }},
  {u"QryGnDigif2", u"DtsPGnDigif2",
   nullptr,
   {{u"P_PAI_VARI", I32, true}, {u"P_EMP_VARI", I32, true}, {u"P_COD_VARI", STR, true}},
   {
      {u"COD_VARI", STR, 8, nullptr, ffRequired},
      {u"VAL_VARI", STR, 20, nullptr, ffRequired},
      {u"TIP_DATO", CHR, 1, nullptr, ffRequired},
   }},
  {u"QryNmPares", u"DtsPNmPares",
   uR"SQL(SELECT PE.NOM_PARE
FROM NM_PARES PE, NM_GPROT GP, NM_CONTR C
WHERE (PE.COD_EMPR = GP.COD_EMPR) AND
(PE.COD_PARE = GP.COD_PARE) AND
(GP.COD_EMPR = C.COD_EMPR) AND
(GP.COD_GPRO = C.COD_GPRO) AND
(C.COD_EMPR = :P_COD_EMPR) AND
(C.COD_EMPL = :P_COD_EMPL) AND
(C.NRO_CONT = :P_NRO_CONT)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"NOM_PARE", CHR, 40, nullptr, 0},
   }},
  {u"QryNaci", u"DtsPNaci",
   uR"SQL(SELECT DP.NOM_MPIO
FROM BI_EMPLE BE, GN_DIVIP DP
WHERE (BE.PAI_NACI = DP.COD_PAIS) AND
(BE.DTO_NACI = DP.COD_DPTO) AND
(BE.MPI_NACI = DP.COD_MPIO) AND
(BE.COD_EMPR = :P_COD_EMPR) AND
(BE.COD_EMPL = :P_COD_EMPL)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NOM_MPIO", CHR, 30, nullptr, 0},
   }},
  {u"QryExpe", u"DtsPExpe",
   uR"SQL(SELECT DP.NOM_MPIO
FROM BI_EMPLE BE, GN_DIVIP DP
WHERE (BE.PAI_EXPE = DP.COD_PAIS) AND
(BE.DTO_EXPE = DP.COD_DPTO) AND
(BE.MPI_EXPE = DP.COD_MPIO) AND
(BE.COD_EMPR = :P_COD_EMPR) AND
(BE.COD_EMPL = :P_COD_EMPL)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NOM_MPIO", CHR, 30, nullptr, 0},
   }},
  {u"QryResi", u"DtsPResi",
   uR"SQL(SELECT DP.NOM_MPIO
FROM BI_EMPLE BE, GN_DIVIP DP
WHERE (BE.PAI_RESI = DP.COD_PAIS) AND
(BE.DTO_RESI = DP.COD_DPTO) AND
(BE.MPI_RESI = DP.COD_MPIO) AND
(BE.COD_EMPR = :P_COD_EMPR) AND
(BE.COD_EMPL = :P_COD_EMPL)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NOM_MPIO", CHR, 30, nullptr, 0},
   }},
  {u"QryDatad", u"DtsPDatad",
   uR"SQL(SELECT BE.CLA_LMIL, BE.NUM_LMIL,
BE.DIS_LMIL, BE.SEX_EMPL, DA.GRU_SANG, DA.FAC_SANG,
BE.EST_CIVI, DA.EST_EMPL, DA.EST_PESO, BE.PER_CARG,
CT.TAR_ATEP, BE.TEL_RESI, BE.TEL_MOVI, BE.BAR_RESI
FROM BI_EMPLE BE, BI_DATAD DA, NM_CONTR CN,
NM_CENTP CT
WHERE (BE.COD_EMPR = DA.COD_EMPR) AND
(BE.COD_EMPL = DA.COD_EMPL) AND
(BE.COD_EMPR = CN.COD_EMPR) AND
(BE.COD_EMPL = CN.COD_EMPL) AND
(CN.COD_EMPR = CT.COD_EMPR) AND
(CN.COD_CENP = CT.COD_CENP) AND
(CN.COD_EMPR = :P_COD_EMPR) AND
(CN.COD_EMPL = :P_COD_EMPL) AND
(CN.NRO_CONT = :P_NRO_CONT)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"CLA_LMIL", CHR, 1, nullptr, 0},
      {u"NUM_LMIL", CHR, 16, nullptr, 0},
      {u"DIS_LMIL", I16, 0, nullptr, 0},
      {u"SEX_EMPL", CHR, 1, nullptr, 0},
      {u"GRU_SANG", CHR, 3, nullptr, 0},
      {u"FAC_SANG", CHR, 8, nullptr, 0},
      {u"EST_CIVI", CHR, 1, nullptr, 0},
      {u"EST_EMPL", CHR, 8, nullptr, 0},
      {u"EST_PESO", CHR, 8, nullptr, 0},
      {u"PER_CARG", I16, 0, nullptr, 0},
      {u"TAR_ATEP", FLT, 0, nullptr, 0},
      {u"TEL_RESI", CHR, 20, nullptr, 0},
      {u"TEL_MOVI", CHR, 20, nullptr, 0},
      {u"BAR_RESI", CHR, 20, nullptr, 0},
      {u"DtfSexEmpl", STR, 32, nullptr, ffCalculated},
      {u"DtfEstCivi", STR, 64, nullptr, ffCalculated},
      {u"DtfFacSang", STR, 32, nullptr, ffCalculated},
      {u"DtfClaLmil", STR, 32, nullptr, ffCalculated},
   }},
  {u"QryBiFoemp", u"DtsPBiFoemp",
   uR"SQL(SELECT FE.FOT_EMPL
FROM BI_EMPLE BE, BI_FOEMP FE
WHERE (BE.COD_EMPR = FE.COD_EMPR) AND
(BE.COD_EMPL = FE.COD_EMPL) AND
(BE.COD_EMPR = :P_COD_EMPR) AND
(BE.COD_EMPL = :P_COD_EMPL)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"FOT_EMPL", BLOB, 0, nullptr, 0},
   }},
  {u"QryNmCuent", u"DtsPNmCuent",
   uR"SQL(SELECT CT.COD_ENTI, EN.NOM_ENTI, CT.NRO_CUEN
FROM NM_CUENT CT, NM_ENTID EN
WHERE (CT.COD_EMPR = EN.COD_EMPR) AND
(CT.COD_ENTI = EN.COD_ENTI) AND
(CT.TIP_ENTI = EN.TIP_ENTI) AND
(EN.COD_SUCU = 0) AND
(CT.COD_EMPR = :P_COD_EMPR) AND
(CT.COD_EMPL = :P_COD_EMPL) AND
(CT.NRO_CONT = :P_NRO_CONT) AND
(CT.TIP_ENTI = :P_TIP_ENTI)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}, {u"P_TIP_ENTI", STR, true}},
   {
      {u"COD_ENTI", I16, 0, nullptr, 0},
      {u"NOM_ENTI", CHR, 40, nullptr, 0},
      {u"NRO_CUEN", CHR, 20, nullptr, 0},
   }},
  {u"QryBiEmpdo", u"DtsPBiEmpdo",
   uR"SQL(SELECT COD_DOCU, NUM_DOCU, FEC_VENC
FROM BI_EMPDO
WHERE (COD_EMPR = :P_COD_EMPR) AND
(COD_EMPL = :P_COD_EMPL) AND
((COD_DOCU = 2) OR
 (COD_DOCU = 1010))
ORDER BY COD_DOCU DESC
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"COD_DOCU", I16, 0, nullptr, 0},
      {u"NUM_DOCU", CHR, 32, nullptr, 0},
      {u"FEC_VENC", DTM, 0, nullptr, 0},
   }},
  {u"QryNmCdtor", u"DtsPNmCdtor",
   uR"SQL(SELECT CD.TIP_CTOR, CD.COD_SBAS, SV.NOM_SERV,
CD.VEH_PLAC, VH.VEH_NINT, VH.IDE_PROP, VH.NOM_PROP,
CD.COD_GAFI, GA.NOM_GAFI
FROM NM_CDTOR CD, NM_SERVI SV, NM_VHCLO VH, NM_GAFIL GA
WHERE (CD.COD_EMPR = SV.COD_EMPR) AND
(CD.COD_SBAS = SV.COD_SERV) AND

(CD.COD_EMPR = VH.COD_EMPR) AND
(CD.VEH_PLAC = VH.VEH_PLAC) AND

(CD.COD_EMPR = GA.COD_EMPR) AND
(CD.COD_GAFI = GA.COD_GAFI) AND

(CD.COD_EMPR = :P_COD_EMPR) AND
(CD.COD_CTOR = :P_COD_CTOR)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CTOR", FLT, true}},
   {
      {u"TIP_CTOR", CHR, 1, nullptr, 0},
      {u"COD_SBAS", I16, 0, nullptr, 0},
      {u"NOM_SERV", CHR, 128, nullptr, 0},
      {u"VEH_PLAC", CHR, 6, nullptr, 0},
      {u"VEH_NINT", I16, 0, nullptr, 0},
      {u"COD_GAFI", I16, 0, nullptr, 0},
      {u"NOM_GAFI", CHR, 128, nullptr, 0},
      {u"IDE_PROP", FLT, 0, nullptr, 0},
      {u"NOM_PROP", CHR, 80, nullptr, 0},
      {u"DtfNmbTcdr", STR, 128, nullptr, ffLookup},
   }},
  {u"QryAntTipCtor", u"DtsPAntTipCtor",
   uR"SQL(SELECT TIP_CTOR
FROM NM_HCTOR
WHERE (COD_EMPR = :P_COD_EMPR) AND
(COD_CTOR = :P_COD_CTOR) AND
(RMT_HCTO = (SELECT MAX (RMT_HCTO)
			       FROM NM_HCTOR H, NM_CDTOR C
			       WHERE (H.COD_EMPR = C.COD_EMPR) AND
			             (H.COD_CTOR = C.COD_CTOR) AND
			             (H.TIP_CTOR <> C.TIP_CTOR) AND
			             (H.COD_EMPR = :P_COD_EMPR) AND
			             (H.COD_CTOR = :P_COD_CTOR)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CTOR", FLT, true}},
   {
      {u"TIP_CTOR", CHR, 1, nullptr, 0},
      {u"DtfNmbTcdr", STR, 128, nullptr, ffLookup},
   }},
  {u"QryAntServi", u"DtsPAntServi",
   uR"SQL(SELECT H.COD_SBAS, S.NOM_SERV
FROM NM_HCTOR H, NM_SERVI S
WHERE (H.COD_EMPR = S.COD_EMPR) AND
(H.COD_SBAS = S.COD_SERV) AND
(H.COD_EMPR = :P_COD_EMPR) AND
(H.COD_CTOR = :P_COD_CTOR) AND
(H.RMT_HCTO = (SELECT MAX (RMT_HCTO)
			         FROM NM_HCTOR H, NM_CDTOR C
			         WHERE (H.COD_EMPR = C.COD_EMPR) AND
                     (H.COD_CTOR = C.COD_CTOR) AND
			               (H.COD_SBAS <> C.COD_SBAS) AND
			               (H.COD_EMPR = :P_COD_EMPR) AND
			               (H.COD_CTOR = :P_COD_CTOR)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CTOR", FLT, true}},
   {
      {u"COD_SBAS", I16, 0, nullptr, 0},
      {u"NOM_SERV", CHR, 128, nullptr, 0},
   }},
  {u"QryAntVehic", u"DtsPAntVehic",
   uR"SQL(SELECT H.VEH_PLAC, V.VEH_NINT, V.IDE_PROP, V.NOM_PROP
FROM NM_HCTOR H, NM_VHCLO V
WHERE (H.COD_EMPR = V.COD_EMPR) AND
(H.VEH_PLAC = V.VEH_PLAC) AND
(H.COD_EMPR = :P_COD_EMPR) AND
(H.COD_CTOR = :P_COD_CTOR) AND
(H.RMT_HCTO = (SELECT MAX (RMT_HCTO)
			         FROM NM_HCTOR H, NM_CDTOR C
			         WHERE (H.COD_EMPR = C.COD_EMPR) AND
                                       (H.COD_CTOR = C.COD_CTOR) AND
			               (H.VEH_PLAC <> C.VEH_PLAC) AND
			               (H.COD_EMPR = :P_COD_EMPR) AND
			               (H.COD_CTOR = :P_COD_CTOR)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CTOR", FLT, true}},
   {
      {u"VEH_PLAC", CHR, 6, nullptr, 0},
      {u"VEH_NINT", I16, 0, nullptr, 0},
      {u"IDE_PROP", FLT, 0, nullptr, 0},
      {u"NOM_PROP", CHR, 80, nullptr, 0},
   }},
  {u"QryAntGafil", u"DtsPAntGafil",
   uR"SQL(SELECT H.COD_GAFI, G.NOM_GAFI
FROM NM_HCTOR H, NM_GAFIL G
WHERE (H.COD_EMPR = G.COD_EMPR) AND
(H.COD_GAFI = G.COD_GAFI) AND
(H.COD_EMPR = :P_COD_EMPR) AND
(H.COD_CTOR = :P_COD_CTOR) AND
(H.RMT_HCTO = (SELECT MAX (RMT_HCTO)
			         FROM NM_HCTOR H, NM_CDTOR C
			         WHERE (H.COD_EMPR = C.COD_EMPR) AND
                     (H.COD_CTOR = C.COD_CTOR) AND
			               (H.COD_GAFI <> C.COD_GAFI) AND
			               (H.COD_EMPR = :P_COD_EMPR) AND
			               (H.COD_CTOR = :P_COD_CTOR)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CTOR", FLT, true}},
   {
      {u"COD_GAFI", I16, 0, nullptr, 0},
      {u"NOM_GAFI", CHR, 128, nullptr, 0},
   }},
  {u"QryNmContr", u"DtsPNmContr",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"COD_EMPR", I16, 0, nullptr, ffRequired},
      {u"COD_EMPL", FLT, 0, nullptr, ffRequired},
      {u"NRO_CONT", CHR, 12, nullptr, ffRequired},
      {u"TIP_CONT", CHR, 1, nullptr, 0},
      {u"TIP_REMU", CHR, 1, nullptr, 0},
      {u"POR_REMU", FLT, 0, nullptr, 0},
      {u"MAN_TURN", CHR, 1, nullptr, 0},
      {u"ROT_TURN", CHR, 1, nullptr, 0},
      {u"COD_TURN", I16, 0, nullptr, 0},
      {u"COD_GTUR", I16, 0, nullptr, 0},
      {u"TIP_SALA", CHR, 1, nullptr, 0},
      {u"FEC_CONT", DTM, 0, nullptr, 0},
      {u"FEC_INGR", DTM, 0, nullptr, 0},
      {u"FEC_VENC", DTM, 0, nullptr, 0},
      {u"TIP_RETE", CHR, 1, nullptr, 0},
      {u"IND_SIND", CHR, 1, nullptr, 0},
      {u"COD_CARG", CHR, 6, nullptr, 0},
      {u"COD_ESCA", CHR, 5, nullptr, 0},
      {u"COD_CENP", I16, 0, nullptr, 0},
      {u"COD_CCOS", I16, 0, nullptr, 0},
      {u"FOR_PAGO", CHR, 1, nullptr, 0},
      {u"MAR_TARJ", CHR, 1, nullptr, 0},
      {u"IND_ACTI", CHR, 1, nullptr, 0},
      {u"FEC_NOMB", DTM, 0, nullptr, 0},
      {u"RES_NOMB", STR, 20, nullptr, 0},
      {u"FEC_POSE", DTM, 0, nullptr, 0},
      {u"RES_POSE", STR, 20, nullptr, 0},
      {u"COD_MDEJ", CHR, 5, nullptr, 0},
      {u"RES_DEJA", CHR, 10, nullptr, 0},
      {u"FEC_DEJA", DTM, 0, nullptr, 0},
      {u"COD_TNOM", I16, 0, nullptr, 0},
      {u"COD_GPRO", I16, 0, nullptr, 0},
      {u"TIP_PENS", CHR, 1, nullptr, 0},
      {u"REG_CESA", CHR, 1, nullptr, 0},
      {u"FEC_CESA", DTM, 0, nullptr, 0},
      {u"FEC_VACA", DTM, 0, nullptr, 0},
      {u"FEC_ANTI", DTM, 0, nullptr, 0},
      {u"SUE_BASI", FLT, 0, nullptr, 0},
      {u"FEC_SUEL", DTM, 0, nullptr, 0},
      {u"SUE_ANTE", FLT, 0, nullptr, 0},
      {u"CON_FIJ1", FLT, 0, nullptr, 0},
      {u"FEC_FIJ1", DTM, 0, nullptr, 0},
      {u"ANT_FIJ1", FLT, 0, nullptr, 0},
      {u"CON_FIJ2", FLT, 0, nullptr, 0},
      {u"FEC_FIJ2", DTM, 0, nullptr, 0},
      {u"ANT_FIJ2", FLT, 0, nullptr, 0},
      {u"CON_FIJ3", FLT, 0, nullptr, 0},
      {u"FEC_FIJ3", DTM, 0, nullptr, 0},
      {u"ANT_FIJ3", FLT, 0, nullptr, 0},
      {u"COD_ARBO", I16, 0, nullptr, 0},
      {u"IDE_ARBO", CHR, 2, nullptr, 0},
      {u"COD_NIV1", I32, 0, nullptr, 0},
      {u"COD_NIV2", I32, 0, nullptr, 0},
      {u"COD_NIV3", I32, 0, nullptr, 0},
      {u"COD_NIV4", I32, 0, nullptr, 0},
      {u"COD_NIV5", I32, 0, nullptr, 0},
      {u"COD_NIV6", I32, 0, nullptr, 0},
      {u"COD_NIV7", I32, 0, nullptr, 0},
      {u"RMT_NIVE", I32, 0, nullptr, 0},
      {u"OBS_ERVA", CHR, 120, nullptr, 0},
      {u"ACT_USUA", CHR, 8, nullptr, ffRequired},
      {u"ACT_HORA", DTM, 0, nullptr, ffRequired},
      {u"ACT_ESTA", CHR, 1, nullptr, ffRequired},
      {u"RMT_IMAG", I32, 0, nullptr, 0},
      {u"COD_AREA", I32, 0, nullptr, 0},
      {u"FOL_CONT", STR, 20, nullptr, 0},
      {u"COM_FLEX", CHR, 1, nullptr, 0},
      {u"VAL_COMP", FLT, 0, nullptr, 0},
      {u"COD_FREP", FLT, 0, nullptr, 0},
      {u"FEC_RESO", DTM, 0, nullptr, 0},
      {u"PEN_TIPO", I16, 0, nullptr, 0},
      {u"COD_PENS", I16, 0, nullptr, 0},
      {u"PEN_COMP", CHR, 1, nullptr, 0},
      {u"EST_PENS", CHR, 1, nullptr, 0},
      {u"TIP_COTI", CHR, 1, nullptr, 0},
      {u"CSR_PAMP", I16, 0, nullptr, 0},
      {u"RMT_PLAN", I32, 0, nullptr, 0},
      {u"CAS_CONT", I32, 0, nullptr, ffRequired},
      {u"POR_RUAF", FLT, 0, nullptr, 0},
      {u"FEC_REVI", DTM, 0, nullptr, 0},
      {u"COD_CARE", STR, 20, nullptr, 0},
      {u"DIA_CONF", I16, 0, nullptr, 0},
      {u"MOD_PENS", I16, 0, nullptr, 0},
      {u"OBS_ERV2", STR, 255, nullptr, 0},
      {u"ARB_SUCU", I32, 0, nullptr, 0},
      {u"ARB_CSUC", STR, 15, nullptr, 0},
      {u"ARB_PROY", I32, 0, nullptr, 0},
      {u"ARB_CPRO", STR, 15, nullptr, 0},
      {u"ARB_AREA", I32, 0, nullptr, 0},
      {u"ARB_CARE", STR, 15, nullptr, 0},
      {u"FEC_NOVE", DTM, 0, nullptr, 0},
      {u"REG_SALA", CHR, 1, nullptr, 0},
      {u"SUS_PATR", CHR, 1, nullptr, 0},
      {u"TIP_VILA", STR, 6, nullptr, 0},
      {u"TIP_CNFJ", CHR, 1, nullptr, 0},
      {u"EXN_NOCP", CHR, 1, nullptr, 0},
      {u"FEC_PPRU", DTM, 0, nullptr, 0},
      {u"FEC_NOTR", DTM, 0, nullptr, 0},
      {u"CLA_CATE", CHR, 1, nullptr, 0},
      {u"GAS_PERS", STR, 1, nullptr, 0},
      {u"ADJ_GUID", STR, 36, nullptr, 0},
      {u"COD_FACT", I16, 0, nullptr, 0},
   }},
  {u"QryNmContr2", u"DtsPNmContr2",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {}},
  {u"QryBiEmple2", u"DtsPBiEmple2",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"cod_empr", I16, 0, nullptr, ffRequired},
      {u"tip_docu", CHR, 1, nullptr, 0},
      {u"cod_empl", FLT, 0, nullptr, ffRequired},
      {u"dto_expe", I16, 0, nullptr, 0},
      {u"pai_expe", I16, 0, nullptr, 0},
      {u"mpi_expe", I16, 0, nullptr, 0},
      {u"cod_inte", STR, 20, nullptr, 0},
      {u"ape_empl", STR, 40, nullptr, 0},
      {u"nom_empl", STR, 40, nullptr, 0},
      {u"nac_iona", CHR, 1, nullptr, 0},
      {u"pai_extr", I16, 0, nullptr, 0},
      {u"sex_empl", CHR, 1, nullptr, 0},
      {u"cla_lmil", CHR, 1, nullptr, 0},
      {u"num_lmil", STR, 16, nullptr, 0},
      {u"dis_lmil", I16, 0, nullptr, 0},
      {u"pai_naci", I16, 0, nullptr, 0},
      {u"dto_naci", I16, 0, nullptr, 0},
      {u"mpi_naci", I16, 0, nullptr, 0},
      {u"fec_naci", DTM, 0, nullptr, 0},
      {u"pai_resi", I16, 0, nullptr, 0},
      {u"dto_resi", I16, 0, nullptr, 0},
      {u"mpi_resi", I16, 0, nullptr, 0},
      {u"dir_resi", STR, 100, nullptr, 0},
      {u"bar_resi", CHR, 20, nullptr, 0},
      {u"rut_resi", CHR, 20, nullptr, 0},
      {u"tel_resi", CHR, 20, nullptr, 0},
      {u"est_civi", CHR, 1, nullptr, 0},
      {u"per_carg", I16, 0, nullptr, 0},
      {u"gra_educ", CHR, 2, nullptr, 0},
      {u"tit_obte", CHR, 50, nullptr, 0},
      {u"pro_titu", STR, 60, nullptr, 0},
      {u"mat_prof", CHR, 20, nullptr, 0},
      {u"ano_serp", I16, 0, nullptr, 0},
      {u"mes_serp", I16, 0, nullptr, 0},
      {u"dia_serp", I16, 0, nullptr, 0},
      {u"vin_serp", CHR, 1, nullptr, 0},
      {u"ano_spri", I16, 0, nullptr, 0},
      {u"mes_spri", I16, 0, nullptr, 0},
      {u"dia_spri", I16, 0, nullptr, 0},
      {u"vin_spri", CHR, 1, nullptr, 0},
      {u"ano_trai", I16, 0, nullptr, 0},
      {u"mes_trai", I16, 0, nullptr, 0},
      {u"dia_trai", I16, 0, nullptr, 0},
      {u"vin_trai", CHR, 1, nullptr, 0},
      {u"ult_enti", CHR, 50, nullptr, 0},
      {u"pub_real", CHR, 255, nullptr, 0},
      {u"tie_inha", CHR, 1, nullptr, 0},
      {u"obs_inha", CHR, 255, nullptr, 0},
      {u"obs_erva", CHR, 255, nullptr, 0},
      {u"act_usua", CHR, 8, nullptr, ffRequired},
      {u"act_hora", DTM, 0, nullptr, ffRequired},
      {u"act_esta", CHR, 1, nullptr, ffRequired},
      {u"box_mail", STR, 250, nullptr, 0},
      {u"eee_mail", STR, 250, nullptr, 0},
      {u"tel_trab", STR, 20, nullptr, 0},
      {u"tel_movi", STR, 20, nullptr, 0},
      {u"tel_faxi", STR, 20, nullptr, 0},
      {u"dir_part", STR, 50, nullptr, 0},
      {u"rel_empl", STR, 20, nullptr, 0},
      {u"rmt_imag", I32, 0, nullptr, 0},
      {u"for_acad", CHR, 1, nullptr, 0},
      {u"ind_rest", CHR, 1, nullptr, ffRequired},
      {u"obs_rest", MEMO, 0, nullptr, 0},
      {u"fec_desr", DTM, 0, nullptr, 0},
      {u"fec_hasr", DTM, 0, nullptr, 0},
      {u"fec_reso", DTM, 0, nullptr, 0},
      {u"num_reso", CHR, 10, nullptr, 0},
      {u"PRO_ESPE", CHR, 1, nullptr, 0},
      {u"ADI_USUA", STR, 50, nullptr, 0},
      {u"FEC_FALL", DTM, 0, nullptr, 0},
      {u"PAG_EXTE", CHR, 1, nullptr, ffRequired},
      {u"IND_DISC", CHR, 1, nullptr, ffRequired},
      {u"POR_DISC", FLT, 0, nullptr, 0},
      {u"NUM_CASA", STR, 10, nullptr, 0},
      {u"LOC_EXPE", I16, 0, nullptr, 0},
      {u"LOC_NACI", I16, 0, nullptr, 0},
      {u"LOC_RESI", I16, 0, nullptr, 0},
      {u"PRE_CONA", CHR, 1, nullptr, 0},
      {u"NUM_CONA", FLT, 0, nullptr, 0},
      {u"COD_ZONA", STR, 2, nullptr, 0},
      {u"COD_VIAS", STR, 2, nullptr, 0},
      {u"NOM_VIAS", STR, 40, nullptr, 0},
      {u"SUS_PATR", CHR, 1, nullptr, 0},
      {u"FAM_EMPR", CHR, 1, nullptr, 0},
      {u"NOM_FAMI", STR, 50, nullptr, 0},
      {u"NOM_RECO", STR, 50, nullptr, 0},
      {u"FEC_EXPE", DTM, 0, nullptr, 0},
      {u"CAS_CONT", I32, 0, nullptr, 0},
      {u"PER_FILE", MEMO, 0, nullptr, 0},
      {u"RAD_OCIU", CHR, 1, nullptr, 0},
      {u"ANO_MIXT", I16, 0, nullptr, 0},
      {u"MES_MIXT", I16, 0, nullptr, 0},
      {u"DIA_MIXT", I16, 0, nullptr, 0},
      {u"VIN_MIXT", CHR, 1, nullptr, 0},
      {u"CAB_FAMI", STR, 1, nullptr, 0},
      {u"ADJ_GUID", STR, 36, nullptr, 0},
      {u"FEC_GRAD", DTM, 0, nullptr, 0},
      {u"FEC_CONA", DTM, 0, nullptr, 0},
      {u"IND_TAEX", STR, 1, nullptr, 0},
   }},
  {u"QryBiEmple", u"DtsPBiEmple",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NOM_EMPL", STR, 40, nullptr, 0},
      {u"APE_EMPL", STR, 40, nullptr, 0},
   }},
  {u"QryBiEdfor", u"DtsPBiEdfor",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NOM_ESPP", STR, 255, nullptr, 0},
      {u"FOL_EDFO", STR, 20, nullptr, 0},
   }},
  {u"QryNmProrr", u"DtsPNmProrr",
   uR"SQL(SELECT * FROM NM_PRORR
WHERE COD_EMPR = :P_COD_EMPR
  AND COD_EMPL = :P_COD_EMPL
  AND NRO_CONT = :P_NRO_CONT
ORDER BY SEC_PROR DESC
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"cod_empr", I16, 0, nullptr, ffRequired},
      {u"cod_empl", FLT, 0, nullptr, ffRequired},
      {u"nro_cont", CHR, 12, nullptr, ffRequired},
      {u"sec_pror", I16, 0, nullptr, ffRequired},
      {u"fec_vean", DTM, 0, nullptr, ffRequired},
      {u"tip_coan", CHR, 1, nullptr, ffRequired},
      {u"tip_cont", CHR, 1, nullptr, ffRequired},
      {u"fec_inic", DTM, 0, nullptr, ffRequired},
      {u"fec_fina", DTM, 0, nullptr, 0},
      {u"fec_pror", DTM, 0, nullptr, ffRequired},
      {u"nro_reso", CHR, 10, nullptr, 0},
      {u"act_usua", CHR, 8, nullptr, ffRequired},
      {u"act_hora", DTM, 0, nullptr, ffRequired},
      {u"act_esta", CHR, 1, nullptr, ffRequired},
      {u"EST_PROR", CHR, 1, nullptr, 0},
      {u"EST_PROC", CHR, 1, nullptr, 0},
      {u"CAS_CONT", I32, 0, nullptr, 0},
      {u"OBS_MOTI", STR, 250, nullptr, 0},
   }},
  {u"QryNmCentp2", u"DtsPNmCentp2",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CENP", I16, true}},
   {
      {u"cod_empr", I16, 0, nullptr, ffRequired},
      {u"cod_cenp", I16, 0, nullptr, ffRequired},
      {u"nom_cenp", CHR, 40, nullptr, 0},
      {u"tar_atep", FLT, 0, nullptr, ffRequired},
      {u"act_usua", CHR, 8, nullptr, ffRequired},
      {u"act_hora", DTM, 0, nullptr, ffRequired},
      {u"act_esta", CHR, 1, nullptr, ffRequired},
      {u"tel_cent", CHR, 25, nullptr, 0},
      {u"ubi_cent", CHR, 80, nullptr, 0},
      {u"dir_cent", CHR, 80, nullptr, 0},
      {u"cod_acti", FLT, 0, nullptr, 0},
      {u"pro_ceso", CHR, 255, nullptr, 0},
      {u"sup_erfi", CHR, 10, nullptr, 0},
      {u"COD_PAIS", I16, 0, nullptr, 0},
      {u"COD_DPTO", I16, 0, nullptr, 0},
      {u"COD_MPIO", I16, 0, nullptr, 0},
      {u"fax_cent", CHR, 25, nullptr, 0},
      {u"ZON_CENP", CHR, 1, nullptr, 0},
      {u"COD_LOCA", I16, 0, nullptr, 0},
      {u"CLA_RIES", I16, 0, nullptr, 0},
      {u"CAS_CONT", I32, 0, nullptr, 0},
   }},
  {u"QryGnDivip2", u"DtsPGnDivip2",
   uR"SQL(SELECT *
FROM GN_DIVIP
WHERE COD_PAIS = :P_COD_PAIS AND
      COD_DPTO = :P_COD_DPTO AND
      COD_MPIO = :P_COD_MPIO AND
      COD_LOCA = :P_COD_LOCA
)SQL",
   {{u"P_COD_PAIS", I16, true}, {u"P_COD_DPTO", I16, true}, {u"P_COD_MPIO", I16, true}, {u"P_COD_LOCA", I16, true}},
   {
      {u"cod_pais", I16, 0, nullptr, ffRequired},
      {u"cod_dpto", I16, 0, nullptr, ffRequired},
      {u"cod_mpio", I16, 0, nullptr, ffRequired},
      {u"nom_mpio", CHR, 30, nullptr, ffRequired},
      {u"ind_mpio", I32, 0, nullptr, ffRequired},
      {u"act_usua", CHR, 8, nullptr, ffRequired},
      {u"act_hora", DTM, 0, nullptr, ffRequired},
      {u"act_esta", CHR, 1, nullptr, ffRequired},
      {u"COD_LOCA", I16, 0, nullptr, ffRequired},
      {u"CAS_CONT", I32, 0, nullptr, 0},
   }},
  {u"QryGnPaise", u"DtsPGnPaise",
   uR"SQL(SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P_COD_PAIS
)SQL",
   {{u"P_COD_PAIS", I16, true}},
   {
      {u"NOM_PAIS", CHR, 40, nullptr, ffRequired},
   }},
  {u"QryGnDivip", u"DtsPGnDivip",
   uR"SQL(SELECT NOM_MPIO FROM GN_DIVIP
WHERE COD_PAIS = :P_COD_PAIS
  AND COD_DPTO = :P_COD_DPTO
  AND COD_MPIO = :P_COD_MPIO
)SQL",
   {{u"P_COD_PAIS", I16, true}, {u"P_COD_DPTO", I16, true}, {u"P_COD_MPIO", I16, true}},
   {
      {u"NOM_MPIO", CHR, 30, nullptr, ffRequired},
   }},
  {u"QryGnAnive", u"DtsPGnAnive",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_RMT_ANIV", I32, true}},
   {
      {u"RMT_ANIV", I32, 0, nullptr, ffRequired},
      {u"COD_ARBO", I16, 0, nullptr, ffRequired},
      {u"IDE_ARBO", CHR, 2, nullptr, ffRequired},
      {u"NUM_NIVE", I16, 0, nullptr, ffRequired},
      {u"COD_NIVE", I16, 0, nullptr, ffRequired},
      {u"RMT_ANTE", I32, 0, nullptr, ffRequired},
   }},
  {u"QryGnNivel", u"DtsPGnNivel",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_ARBO", I16, true}, {u"P_IDE_ARBO", STR, true}, {u"P_NUM_NIVE", I16, true}, {u"P_COD_NIVE", I16, true}},
   {
      {u"NOM_NIVE", CHR, 90, nullptr, ffRequired},
   }},
  {u"QrySoAreas", u"DtsPSoAreas",
   uR"SQL(SELECT NOM_AREA
FROM SO_AREAS
WHERE COD_EMPR = :P_COD_EMPR
  AND COD_AREA = :P_COD_AREA
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_AREA", I32, true}},
   {
      {u"NOM_AREA", STR, 60, nullptr, ffRequired},
   }},
  {u"QryNmCuent2", u"DtsPNmCuent2",
   uR"SQL(SELECT TIP_ENTI, COD_ENTI, COD_SUCU, NRO_CUEN, CLA_CUEN
FROM NM_CUENT
WHERE COD_EMPR = :P_COD_EMPR
  AND COD_EMPL = :P_COD_EMPL
  AND NRO_CONT = :P_NRO_CONT
  AND TIP_ENTI = :P_TIP_ENTI
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}, {u"P_TIP_ENTI", STR, true}},
   {
      {u"TIP_ENTI", CHR, 3, nullptr, ffRequired},
      {u"COD_ENTI", I16, 0, nullptr, ffRequired},
      {u"COD_SUCU", I16, 0, nullptr, ffRequired},
      {u"NRO_CUEN", CHR, 30, nullptr, 0},
      {u"CLA_CUEN", CHR, 10, nullptr, 0},
   }},
  {u"QryNmEntid", u"DtsPNmEntid",
   uR"SQL(SELECT NOM_ENTI
FROM NM_ENTID
WHERE COD_EMPR = :P_COD_EMPR
  AND TIP_ENTI = :P_TIP_ENTI
  AND COD_ENTI = :P_COD_ENTI
  AND COD_SUCU = :P_COD_SUCU
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_TIP_ENTI", STR, true}, {u"P_COD_ENTI", I16, true}, {u"P_COD_SUCU", I16, true}},
   {
      {u"NOM_ENTI", STR, 100, nullptr, 0},
   }},
  {u"QryBiDocum", u"DtsPBiDocum",
   uR"SQL(SELECT COD_DOCU, NOM_DOCU FROM BI_DOCUM
WHERE COD_EMPR = :P_COD_EMPR
  AND COD_DOCU = :P_COD_DOCU
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_DOCU", I16, true}},
   {
      {u"COD_DOCU", I16, 0, nullptr, ffRequired},
      {u"NOM_DOCU", CHR, 100, nullptr, 0},
   }},
  {u"QryBiTexcr", u"DtsPBiTexcr",
   uR"SQL(SELECT LIT_TEXT
FROM BI_TEXCR
WHERE (COD_EMPR = :P_COD_EMPR) AND
(COD_CARG = :P_COD_CARG) AND
(TIP_TEXT = 'F')
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CARG", STR, true}},
   {
      {u"LIT_TEXT", MEMO, 0, nullptr, 0},
   }},
  {u"QryNmHicar", u"DtsPNmHicar",
   uR"SQL(SELECT HC.COD_CARG, CG.NOM_CARG
FROM NM_HICAR HC, BI_CARGO CG, NM_CONTR CNT
WHERE (HC.COD_EMPR = CG.COD_EMPR) AND
(HC.COD_CARG = CG.COD_CARG) AND
(HC.COD_EMPR = CNT.COD_EMPR) AND
(HC.COD_EMPL = CNT.COD_EMPL) AND
(HC.NRO_CONT = CNT.NRO_CONT) AND
(HC.COD_EMPR = :P_COD_EMPR) AND
(HC.COD_EMPL = :P_COD_EMPL) AND
(HC.NRO_CONT = :P_NRO_CONT) AND
(HC.RMT_HICA = (SELECT MAX (HCR.RMT_HICA)
                FROM NM_HICAR HCR
                WHERE (HCR.COD_EMPR = CNT.COD_EMPR) AND
                (HCR.COD_EMPL = CNT.COD_EMPL) AND
                (HCR.NRO_CONT = CNT.NRO_CONT) AND
                (HCR.COD_CARG <> CNT.COD_CARG)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"COD_CARG", CHR, 6, nullptr, 0},
      {u"NOM_CARG", CHR, 40, nullptr, 0},
   }},
  {u"QryNmVacac", u"DtsPNmVacac",
   uR"SQL(SELECT MIN (V.FEC_DIS1) AS FEC_DIS1, MAX (V.FEC_DIS2) AS FEC_DIS2,
MIN (V.FEC_CAU1) AS FEC_CAU1, MAX (V.FEC_CAU2) AS FEC_CAU2,
MAX (V.FEC_REGR) AS FEC_REGR, SUM (V.DIA_PAGT) AS DIA_PAGT
FROM NM_VACAC V, NM_DIASN DN, NM_PARCO PC
WHERE (DN.COD_EMPR = PC.COD_EMPR) AND
(DN.COD_CONC = PC.COD_VACT) AND
(V.COD_EMPR = DN.COD_EMPR) AND
(V.COD_EMPL = DN.COD_EMPL) AND
(V.NRO_CONT = DN.NRO_CONT) AND
(V.FEC_DIS1 <= DN.FEC_HAST) AND
(V.FEC_DIS2 >= DN.FEC_DESD) AND
(V.COD_EMPR = :P_COD_EMPR) AND
(V.COD_EMPL = :P_COD_EMPL) AND
(V.NRO_CONT = :P_NRO_CONT) AND
(DN.RMT_DIAS = (SELECT MAX (DNR.RMT_DIAS)
                FROM NM_DIASN DNR
                WHERE (DNR.COD_EMPR = V.COD_EMPR) AND
                (DNR.COD_EMPL = V.COD_EMPL) AND
                (DNR.NRO_CONT = V.NRO_CONT) AND
                (DNR.COD_EMPR = PC.COD_EMPR) AND
                (DNR.COD_CONC = PC.COD_VACT)))
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"FEC_DIS1", DTM, 0, nullptr, 0},
      {u"FEC_DIS2", DTM, 0, nullptr, 0},
      {u"FEC_CAU1", DTM, 0, nullptr, 0},
      {u"FEC_CAU2", DTM, 0, nullptr, 0},
      {u"FEC_REGR", DTM, 0, nullptr, 0},
      {u"DIA_PAGT", FLT, 0, nullptr, 0},
   }},
  {u"QryDiaHabil", u"DtsPDiaHabil",
   uR"SQL(SELECT MIN (CL.FEC_CALE) AS FEC_CALE
FROM GN_CALEN CL, NM_GPROT GP, NM_CONTR CN
WHERE (CL.COD_EMPR = GP.COD_EMPR) AND
(CL.COD_TIPC = GP.CAL_NORM) AND
(UPPER (CL.INI_TIPC) = UPPER (GP.INI_CALN)) AND
(GP.COD_EMPR = CN.COD_EMPR) AND
(GP.COD_GPRO = CN.COD_GPRO) AND
(CL.FEC_CALE >= :P_FEC_INIC) AND
(CL.FEC_CALE <= :P_FEC_FINA) AND
(CL.tip_dias = 'H') AND
(CL.ind_labo = 'S') AND
(CN.COD_EMPR = :P_COD_EMPR) AND
(CN.COD_EMPL = :P_COD_EMPL) AND
(CN.NRO_CONT = :P_NRO_CONT)
)SQL",
   {{u"P_FEC_INIC", DTM, true}, {u"P_FEC_FINA", DTM, true}, {u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"FEC_CALE", DTM, 0, nullptr, 0},
   }},
  {u"QrySueVariable", u"DtsPSueVariable",
   uR"SQL(SELECT A.COD_CONC, CP.NOM_CONC, CP.TIP_CONC, SUM (A.VAL_ACUM) AS VAL_ACUM
FROM NM_ACUMU A, NM_CONTR CT, NM_BENES BF,
NM_PARCO PR, NM_PROTO PT, NM_CONCE CP, NM_PARCO PC
WHERE (A.COD_EMPR = CT.COD_EMPR) AND
(A.COD_EMPL = CT.COD_EMPL) AND
(A.NRO_CONT = CT.NRO_CONT) AND
(CT.COD_EMPR = BF.COD_EMPR) AND
(CT.COD_GPRO = BF.COD_GPRO) AND
(BF.COD_EMPR = PR.COD_EMPR) AND
(BF.COD_CONC = PR.COD_VACR) AND
(BF.COD_EMPR = PT.COD_EMPR) AND
(BF.COD_PROT = PT.COD_PROT) AND
(A.COD_EMPR = PT.COD_EMPR) AND
(A.COD_CONC = PT.COD_CONC) AND
(A.COD_EMPR = CP.COD_EMPR) AND
(A.COD_CONC = CP.COD_CONC) AND
(A.COD_EMPR = :P_COD_EMPR) AND
(A.COD_EMPL = :P_COD_EMPL) AND
(A.NRO_CONT = :P_NRO_CONT) AND
(A.FEC_ACUM >= :P_FEC_INIC) AND
(A.FEC_ACUM <= :P_FEC_FINA) AND
(A.COD_EMPR = PC.COD_EMPR) AND
((A.COD_CONC <> PC.COD_SUEL) AND
 (A.COD_CONC <> PC.COD_CON1))
GROUP BY A.COD_CONC, CP.NOM_CONC, CP.TIP_CONC
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}, {u"P_FEC_INIC", DTM, true}, {u"P_FEC_FINA", DTM, true}},
   {
      {u"COD_CONC", I16, 0, nullptr, 0},
      {u"NOM_CONC", CHR, 40, nullptr, 0},
      {u"TIP_CONC", CHR, 1, nullptr, 0},
      {u"VAL_ACUM", FLT, 0, nullptr, 0},
   }},
  {u"QryMaxFecAcum", u"DtsPMaxFecAcum",
   uR"SQL(SELECT MAX (FEC_ACUM) AS FEC_ACUM
FROM NM_ACUMU
WHERE (COD_EMPR = :P_COD_EMPR) AND
(COD_EMPL = :P_COD_EMPL) AND
(NRO_CONT = :P_NRO_CONT)
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {
      {u"FEC_ACUM", DTM, 0, nullptr, 0},
   }},
  {u"QryNmDecon", u"DtsPNmDecon",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}, {u"P_COD_VARI", STR, true}},
   {
      {u"VAL_VARI", CHR, 20, nullptr, ffRequired},
   }},
  {u"QryNmProto", u"DtsPNmProto",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_PROT", I16, true}},
   {
      {u"COD_CONC", I16, 0, nullptr, ffRequired},
   }},
  {u"QryNmNoved", u"DtsPNmNoved",
   uR"SQL( SELECT VAL_CUOT FROM NM_NOVED
 WHERE COD_EMPR = :P_COD_EMPR
   AND COD_CONC = :P_COD_CONC
   AND COD_EMPL = :P_COD_EMPL
)SQL",
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_CONC", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"VAL_CUOT", FLT, 0, nullptr, 0},
   }},
  {u"QryNmContrMd", u"DtsPNmContrMd",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"COD_MDEJ", CHR, 5, nullptr, 0},
   }},
  {u"QryNmMdeja", u"DtsPNmMdeja",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_MDEJ", STR, true}},
   {
      {u"cod_empr", I16, 0, nullptr, ffRequired},
      {u"cod_mdej", CHR, 5, nullptr, ffRequired},
      {u"nom_mdej", CHR, 40, nullptr, 0},
      {u"act_usua", CHR, 8, nullptr, ffRequired},
      {u"act_hora", DTM, 0, nullptr, ffRequired},
      {u"act_esta", CHR, 1, nullptr, ffRequired},
      {u"TIP_MDEJ", CHR, 1, nullptr, 0},
      {u"CAS_CONT", I32, 0, nullptr, 0},
   }},
  {u"QryTemporal", u"DtsPTemporal",
   nullptr,
   {},
   {
   }},
  {u"QryNmContrVenc", u"DtsPNmContrVenc",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}, {u"P_NRO_CONT", STR, true}},
   {}},
  {u"QryHistoricoCont", u"DtsPHistoricoCont",
   nullptr,
   {{u"P_COD_EMPR", I16, true}, {u"P_COD_EMPL", FLT, true}},
   {
      {u"NRO_CONT", CHR, 12, nullptr, ffRequired},
      {u"FEC_INGR", DTM, 0, nullptr, 0},
      {u"FEC_VENC", DTM, 0, nullptr, 0},
      {u"TIP_CONT", CHR, 1, nullptr, 0},
      {u"TIP_CNFJ", CHR, 1, nullptr, 0},
      {u"COD_CARG", CHR, 6, nullptr, 0},
      {u"NOM_CARG", STR, 40, nullptr, 0},
      {u"IND_ACTI", CHR, 1, nullptr, 0},
      {u"RES_NOMB", STR, 20, nullptr, 0},
      {u"RMT_NIVE", I32, 0, nullptr, 0},
      {u"RMT_ANIV", I32, 0, nullptr, ffRequired},
      {u"RMT_ANTE", I32, 0, nullptr, ffRequired},
      {u"COD_NIVE", I16, 0, nullptr, ffRequired},
      {u"NUM_NIVE", I16, 0, nullptr, ffRequired},
      {u"NOM_NIVE", CHR, 90, nullptr, ffRequired},
   }},
  {u"QryNmHejec", u"DtsNmHejec",
   uR"SQL(SELECT NRO_CONT, EJE_CONT,MOD_ALID,FEC_MOVI
FROM NM_HEJEC
WHERE COD_EMPR =:PCODEMPR
     AND COD_EMPL =:PCODEMPL
)SQL",
   {{u"PCODEMPR", STR, false}, {u"PCODEMPL", STR, false}},
   {
      {u"NRO_CONT", STR, 12, nullptr, 0},
      {u"EJE_CONT", STR, 1, nullptr, 0},
      {u"MOD_ALID", STR, 1, nullptr, 0},
      {u"FEC_MOVI", DTM, 0, nullptr, 0},
   }},
  };
  // Some results depend on details of the SQL above. QryNmProrr sorts by SEC_PROR descending, so
  // its highest sequence comes first, and QryBiEmpdo puts document 1010 before document 2.
  // QryNmVacac, QryDiaHabil and QryMaxFecAcum are aggregates without GROUP BY: they give one row
  // even when nothing matches, with null in its columns, so an empty-set test does not detect that
  // case. QryGnDigif also accepts rows whose country or company is 0, so one COD_VARI can come
  // back more than once.
  return raw;
}

// Turns the raw table into the finished catalogue in three steps: it fills the two field lists
// left empty on purpose, derives the mailing list from the first entry and puts it second, and
// appends QryPeConfi at the end. It builds a new vector on each call; ContractQueryCatalogue keeps
// the result of a single call.
std::vector<TCatQuery> BuildCatalogue() {
  // A copy, so the raw table stays as written while entries are filled in and inserted.
  // ContractFields searches that raw table during this very function, which is another reason not
  // to alter it in place. The copied pointers still refer to the same literals.
  std::vector<TCatQuery> q = BuildCatalogueRaw();
  // Both conditions are needed. QryTemporal also has an empty list and must keep it, because its
  // columns depend on the text it is given, so emptiness alone does not select an entry. The
  // emptiness test in turn lets a list written out in the table win over the generated one.
  for (TCatQuery& e : q)
    if (e.fields.empty() && (QString::fromUtf16(e.name) == QLatin1String("QryNmContr2") ||
                             QString::fromUtf16(e.name) == QLatin1String("QryNmContrVenc")))
      e.fields = ContractFieldsMixedCase();
  // The mailing list: the contract list's statement without its last column,
  // the first 40 fields without the calculated type name, some of them
  // required or variable text, and no display labels.
  const TCatQuery& list = q.front();
  // The entry has no statement of its own; MailingListStatement derives the text from the contract
  // list when asked. Its parameter list is empty like that of QryNmRpcon, whose WHERE clause
  // contains joins and no parameters.
  TCatQuery mail{u"QryNmRpcon2", u"DtsPNmRpcon2", nullptr, {}, {}};
  // Walks the contract list in order, so the derived fields keep the same sequence and a field
  // added there also appears here unless it is skipped below.
  for (const TCatField& f : list.fields) {
    const QString n = QString::fromUtf16(f.name);
    // REL_EMPL has to be skipped because MailingListStatement takes that column out of the SELECT;
    // the two places must change together. DtfTipCont is calculated and was never a column. The 42
    // fields of the contract list become 40, matching the 40 columns left in the statement.
    if (n == QLatin1String("DtfTipCont") || n == QLatin1String("REL_EMPL")) continue;
    // Changes go to a copy, since the loop reads the entry of the contract list itself. What is
    // not overridden below carries over, such as the hidden flag of BOX_MAIL and EEE_MAIL.
    TCatField g = f;
    // A null label becomes an empty text in BuildCatalogueQuery, so titles such as
    // "Identificación" stay with the contract list.
    g.label = nullptr;
    // The flag is added with |= so that flags the field already has survive. These are the three
    // key columns of a contract and the cost centre's name; in the contract list none of them is
    // marked as required.
    if (n == QLatin1String("COD_EMPR") || n == QLatin1String("COD_EMPL") || n == QLatin1String("NRO_CONT") ||
        n == QLatin1String("NOM_CCOS"))
      g.flags |= ffRequired;
    // The one field whose length changes too: fixed char of 25 in the contract list, variable text
    // of 40 here. QryBiEmple declares NOM_EMPL the same way.
    if (n == QLatin1String("NOM_EMPL")) { g.type = STR; g.size = 40; }
    // These four change type and keep their length: APE_EMPL and NOM_CARG stay at 40, DIR_RESI at
    // 100 and TEL_MOVI at 20. Other text fields, such as TEL_RESI, remain fixed char.
    if (n == QLatin1String("APE_EMPL") || n == QLatin1String("NOM_CARG") || n == QLatin1String("DIR_RESI") ||
        n == QLatin1String("TEL_MOVI"))
      g.type = STR;
    mail.fields.push_back(g);
  }
  // Second place, not first: MailingListStatement reads the front entry, and with the mailing list
  // there it would find an entry without text. The insertion shifts the later entries and may move
  // the whole vector, so the reference to the front entry taken above must not be used after this
  // line.
  q.insert(q.begin() + 1, mail);

  // The company's configuration row for the history tables.
  q.push_back({u"QryPeConfi", u"DtsPPeConfi", nullptr, {{u"P_COD_EMPR", I16, true}},
               {{u"MOS_PERM", CHR, 1, nullptr, ffRequired},
                {u"MOS_CESA", CHR, 1, nullptr, ffRequired},
                {u"MOS_VACA", CHR, 1, nullptr, ffRequired},
                {u"MOS_VIAT", CHR, 1, nullptr, ffRequired},
                {u"MOS_APLD", CHR, 1, nullptr, ffRequired},
                {u"MOS_CEVA", CHR, 1, nullptr, ffRequired},
                {u"MOS_RECO", CHR, 1, nullptr, 0},
                {u"MOS_COAC", CHR, 1, nullptr, 0},
                {u"VER_EVEN", CHR, 1, nullptr, 0}}});
  // The order is now QryNmRpcon, QryNmRpcon2, the rest of the table as written, and QryPeConfi
  // last. Code here relies on the position of the first entry alone; the others are found by name.
  return q;
}

// Gives the field list of QryNmContr, found by name so that its place in the table does not
// matter. It reads the raw table and not ContractQueryCatalogue, because it is called while that
// catalogue is still being built. Callers get a reference to a static list that stays valid for
// the rest of the program.
const std::vector<TCatField>& ContractFields() {
  static const std::vector<TCatField> fields = [] {
    // Runs once, inside the static's initialiser. The return in the loop copies the list out of
    // the entry, so the result no longer depends on the table's vector.
    for (const TCatQuery& e : BuildCatalogueRaw())
      if (QString::fromUtf16(e.name) == QLatin1String("QryNmContr")) return e.fields;
    // Reached if no entry has that name. The mixed-case list would then be empty as well, and
    // QryNmContr2 and QryNmContrVenc would stay without fields instead of failing here.
    return std::vector<TCatField>();
  }();
  return fields;
}

}  // namespace

// The single access point to the finished catalogue. The first call builds everything, including
// the earlier stages it needs, and later calls return the same object. Since it is const and never
// rebuilt, references and pointers to its entries stay valid until the program ends, and several
// threads may read it at once.
const std::vector<TCatQuery>& ContractQueryCatalogue() {
  static const std::vector<TCatQuery> catalogue = BuildCatalogue();
  return catalogue;
}

// A linear search by exact name, letter case included: "QryNmContr" is found, "qrynmcontr" is not.
// The pointer refers to the shared entry, so the caller neither owns nor frees it.
const TCatQuery* FindCatalogueQuery(const QString& name) {
  for (const TCatQuery& e : ContractQueryCatalogue())
    if (e.Name() == name) return &e;
  // An unknown name is reported by null rather than by an exception, so the result has to be
  // tested before it is passed on as an entry.
  return nullptr;
}

// Derives the mailing list's text from the contract list, so a change to the joins or columns of
// QryNmRpcon reaches both. BuildCatalogueQuery does not call this: for QryNmRpcon2 it uses the
// entry's own statement, which the table leaves null.
QString MailingListStatement() {
  // Relies on QryNmRpcon being the front entry, which BuildCatalogue preserves by inserting the
  // mailing list behind it. The text is edited in a local string, so the catalogue keeps its own.
  QString s = ContractQueryCatalogue().front().Statement();
  // The comma goes together with the column, so "E.EEE_MAIL, E.REL_EMPL" followed by FROM becomes
  // "E.EEE_MAIL" followed by FROM. The match is literal: if the spacing or a line break between
  // the two columns changes in the table, nothing is replaced and the statement keeps 41 columns
  // for 40 fields.
  s.replace(QStringLiteral("E.EEE_MAIL, E.REL_EMPL"), QStringLiteral("E.EEE_MAIL"));
  return s;
}

// Sets a client data set up from one entry: name, provider and text, then parameters, then fields.
// It leaves the set closed and gives no parameter a value; opening is up to the caller. tipCdtor
// is the set behind the lookup fields and is used by the two entries that have one, QryNmCdtor and
// QryAntTipCtor.
void BuildCatalogueQuery(SClientDataSet& ds, const TCatQuery& entry, SClientDataSet* tipCdtor) {
  // Closed first, because everything below redefines what the set would be showing: its source,
  // its statement and its columns.
  ds.Close();
  ds.setObjectName(entry.Name());
  ds.SetProviderName(entry.Provider());
  // Set before the parameters are created, so the declared ones are added with the entry's
  // statement already in place. In QryAntTipCtor P_COD_EMPR and P_COD_CTOR each occur twice in the
  // text, and the entry lists each once.
  ds.SetCommandText(entry.Statement());
  // Declared types first; the statement's own parameter list follows the
  // names it uses, so a name that occurs twice stays one parameter.
  for (const TCatParam& p : entry.params) {
    // An undeclared parameter is created by name alone and the type in the table is not passed on.
    // That is the case for PCODEMPR and PCODEMPL of QryNmHejec; their STR in the table is just a
    // placeholder.
    if (p.declared)
      ds.Params()->CreateParam(QString::fromUtf16(p.name), p.type);
    else
      ds.Params()->CreateParam(QString::fromUtf16(p.name));
  }
  // Removes the fields of an earlier setup, so that using the same set for another entry does not
  // mix two lists or add a name twice.
  ds.ClearFields();
  // Fields are created in table order, which makes that order, and not the order of the SELECT,
  // the sequence in which they are added to the set.
  for (const TCatField& f : entry.fields) {
    const QString name = QString::fromUtf16(f.name);
    // The label is optional in the table and null is tested before the conversion, so fields
    // without one pass an empty text.
    const QString label = f.label ? QString::fromUtf16(f.label) : QString();
    TField* field = nullptr;
    // Flags are bits and are tested one by one, so a field can combine several. Lookup fields need
    // a different call, because their value comes from another data set and not from this
    // statement.
    if (f.flags & ffLookup) {
      // The field takes TIP_CTOR from the current row, finds the row with the same TIP_CTOR in
      // tipCdtor and shows its NOM_TCDR. The three names are fixed here, so a lookup on another
      // key or table would need more than a new row in the catalogue. The flags are not passed on
      // in this branch.
      field = ds.AddLookupField(name, f.type, f.size, tipCdtor, QStringLiteral("TIP_CTOR"),
                                QStringLiteral("TIP_CTOR"), QStringLiteral("NOM_TCDR"), label);
    } else {
      // Calculated and required fields are told apart by the flags passed here; the table has no
      // separate list for them.
      field = ds.AddField(name, f.type, f.size, label, f.flags);
    }
    // Done after both branches, so it applies to a lookup field as well. A hidden field is still
    // part of the set: BOX_MAIL, EEE_MAIL and REL_EMPL are fetched and can be read by name, but
    // are marked as not visible.
    if (f.flags & ffHidden) field->SetVisible(false);
  }
}

}  // namespace quelvo

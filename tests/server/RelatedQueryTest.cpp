// The demo data answers the module's related-data statements: each case is
// a statement as the module holds it, run for one demo contract.
#include <gtest/gtest.h>

#include "ServerFixture.h"

using namespace quelvo;
using quelvo::test::DemoServerTest;

namespace {

struct TQuery {
  const char* provider;
  const char* sql;
  double employee;
  const char* contract;
  int minRows;
  const char* firstValue;  // expected text of the first column of the first row, or nullptr
};

TServerParams ParamsFor(const TQuery& q, int company) {
  TServerParams p{{"P_COD_EMPR", company, TFieldType::ftSmallint},
                  {"P_COD_EMPL", q.employee, TFieldType::ftFloat},
                  {"P_COD_CTOR", q.employee, TFieldType::ftFloat},
                  {"P_NRO_CONT", q.contract, TFieldType::ftString},
                  {"P_TIP_ENTI", "BAN", TFieldType::ftString},
                  {"P_FEC_INIC", VarFromDate(46357.0), TFieldType::ftDateTime},   // 2026-12-01
                  {"P_FEC_FINA", VarFromDate(46722.0), TFieldType::ftDateTime}};  // 2027-12-01
  return p;
}

TEST_F(DemoServerTest, RelatedDataStatementsFindTheDemoContractsData) {
  const TQuery queries[] = {
      {"DtsPNaci",
       "SELECT DP.NOM_MPIO FROM BI_EMPLE BE, GN_DIVIP DP WHERE (BE.PAI_NACI = DP.COD_PAIS) AND (BE.DTO_NACI = DP.COD_DPTO) AND "
       "(BE.MPI_NACI = DP.COD_MPIO) AND (BE.COD_EMPR = :P_COD_EMPR) AND (BE.COD_EMPL = :P_COD_EMPL)",
       79456123, "1002", 1, "MANIZALES"},
      {"DtsPDatad",
       "SELECT BE.CLA_LMIL, BE.NUM_LMIL, BE.DIS_LMIL, BE.SEX_EMPL, DA.GRU_SANG, DA.FAC_SANG, BE.EST_CIVI, DA.EST_EMPL, DA.EST_PESO, "
       "BE.PER_CARG, CT.TAR_ATEP, BE.TEL_RESI, BE.TEL_MOVI, BE.BAR_RESI FROM BI_EMPLE BE, BI_DATAD DA, NM_CONTR CN, NM_CENTP CT "
       "WHERE (BE.COD_EMPR = DA.COD_EMPR) AND (BE.COD_EMPL = DA.COD_EMPL) AND (BE.COD_EMPR = CN.COD_EMPR) AND "
       "(BE.COD_EMPL = CN.COD_EMPL) AND (CN.COD_EMPR = CT.COD_EMPR) AND (CN.COD_CENP = CT.COD_CENP) AND "
       "(CN.COD_EMPR = :P_COD_EMPR) AND (CN.COD_EMPL = :P_COD_EMPL) AND (CN.NRO_CONT = :P_NRO_CONT)",
       79456123, "1002", 1, "P"},
      {"DtsPBiEmpdo",
       "SELECT COD_DOCU, NUM_DOCU, FEC_VENC FROM BI_EMPDO WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL) AND "
       "((COD_DOCU = 2) OR (COD_DOCU = 1010)) ORDER BY COD_DOCU DESC",
       14567890, "V-0103", 2, "1010"},
      {"DtsPNmCdtor",
       "SELECT CD.TIP_CTOR, CD.COD_SBAS, SV.NOM_SERV, CD.VEH_PLAC, VH.VEH_NINT, VH.IDE_PROP, VH.NOM_PROP, CD.COD_GAFI, GA.NOM_GAFI "
       "FROM NM_CDTOR CD, NM_SERVI SV, NM_VHCLO VH, NM_GAFIL GA WHERE (CD.COD_EMPR = SV.COD_EMPR) AND (CD.COD_SBAS = SV.COD_SERV) AND "
       "(CD.COD_EMPR = VH.COD_EMPR) AND (CD.VEH_PLAC = VH.VEH_PLAC) AND (CD.COD_EMPR = GA.COD_EMPR) AND (CD.COD_GAFI = GA.COD_GAFI) AND "
       "(CD.COD_EMPR = :P_COD_EMPR) AND (CD.COD_CTOR = :P_COD_CTOR)",
       14567890, "V-0103", 1, "3"},
      {"DtsPNmCuent",
       "SELECT CT.COD_ENTI, EN.NOM_ENTI, CT.NRO_CUEN FROM NM_CUENT CT, NM_ENTID EN WHERE (CT.COD_EMPR = EN.COD_EMPR) AND "
       "(CT.COD_ENTI = EN.COD_ENTI) AND (CT.TIP_ENTI = EN.TIP_ENTI) AND (EN.COD_SUCU = 0) AND (CT.COD_EMPR = :P_COD_EMPR) AND "
       "(CT.COD_EMPL = :P_COD_EMPL) AND (CT.NRO_CONT = :P_NRO_CONT) AND (CT.TIP_ENTI = :P_TIP_ENTI)",
       79456123, "1002", 1, nullptr},
      {"DtsPNmHicar",
       "SELECT HC.COD_CARG, CG.NOM_CARG FROM NM_HICAR HC, BI_CARGO CG, NM_CONTR CNT WHERE (HC.COD_EMPR = CG.COD_EMPR) AND "
       "(HC.COD_CARG = CG.COD_CARG) AND (HC.COD_EMPR = CNT.COD_EMPR) AND (HC.COD_EMPL = CNT.COD_EMPL) AND (HC.NRO_CONT = CNT.NRO_CONT) AND "
       "(HC.COD_EMPR = :P_COD_EMPR) AND (HC.COD_EMPL = :P_COD_EMPL) AND (HC.NRO_CONT = :P_NRO_CONT) AND (HC.RMT_HICA = "
       "(SELECT MAX (HCR.RMT_HICA) FROM NM_HICAR HCR WHERE (HCR.COD_EMPR = CNT.COD_EMPR) AND (HCR.COD_EMPL = CNT.COD_EMPL) AND "
       "(HCR.NRO_CONT = CNT.NRO_CONT) AND (HCR.COD_CARG <> CNT.COD_CARG)))",
       39789456, "1028", 1, "AUX001"},
      {"DtsPNmVacac",
       "SELECT MIN (V.FEC_DIS1) AS FEC_DIS1, MAX (V.FEC_DIS2) AS FEC_DIS2, MIN (V.FEC_CAU1) AS FEC_CAU1, MAX (V.FEC_CAU2) AS FEC_CAU2, "
       "MAX (V.FEC_REGR) AS FEC_REGR, SUM (V.DIA_PAGT) AS DIA_PAGT FROM NM_VACAC V, NM_DIASN DN, NM_PARCO PC WHERE "
       "(DN.COD_EMPR = PC.COD_EMPR) AND (DN.COD_CONC = PC.COD_VACT) AND (V.COD_EMPR = DN.COD_EMPR) AND (V.COD_EMPL = DN.COD_EMPL) AND "
       "(V.NRO_CONT = DN.NRO_CONT) AND (V.FEC_DIS1 <= DN.FEC_HAST) AND (V.FEC_DIS2 >= DN.FEC_DESD) AND (V.COD_EMPR = :P_COD_EMPR) AND "
       "(V.COD_EMPL = :P_COD_EMPL) AND (V.NRO_CONT = :P_NRO_CONT) AND (DN.RMT_DIAS = (SELECT MAX (DNR.RMT_DIAS) FROM NM_DIASN DNR "
       "WHERE (DNR.COD_EMPR = V.COD_EMPR) AND (DNR.COD_EMPL = V.COD_EMPL) AND (DNR.NRO_CONT = V.NRO_CONT) AND "
       "(DNR.COD_EMPR = PC.COD_EMPR) AND (DNR.COD_CONC = PC.COD_VACT)))",
       79456123, "1002", 1, nullptr},
      {"DtsPDiaHabil",
       "SELECT MIN (CL.FEC_CALE) AS FEC_CALE FROM GN_CALEN CL, NM_GPROT GP, NM_CONTR CN WHERE (CL.COD_EMPR = GP.COD_EMPR) AND "
       "(CL.COD_TIPC = GP.CAL_NORM) AND (UPPER (CL.INI_TIPC) = UPPER (GP.INI_CALN)) AND (GP.COD_EMPR = CN.COD_EMPR) AND "
       "(GP.COD_GPRO = CN.COD_GPRO) AND (CL.FEC_CALE >= :P_FEC_INIC) AND (CL.FEC_CALE <= :P_FEC_FINA) AND (CL.tip_dias = 'H') AND "
       "(CL.ind_labo = 'S') AND (CN.COD_EMPR = :P_COD_EMPR) AND (CN.COD_EMPL = :P_COD_EMPL) AND (CN.NRO_CONT = :P_NRO_CONT)",
       79456123, "1002", 1, "01/12/2026"},
      {"DtsPSueVariable",
       "SELECT A.COD_CONC, CP.NOM_CONC, CP.TIP_CONC, SUM (A.VAL_ACUM) AS VAL_ACUM FROM NM_ACUMU A, NM_CONTR CT, NM_BENES BF, "
       "NM_PARCO PR, NM_PROTO PT, NM_CONCE CP, NM_PARCO PC WHERE (A.COD_EMPR = CT.COD_EMPR) AND (A.COD_EMPL = CT.COD_EMPL) AND "
       "(A.NRO_CONT = CT.NRO_CONT) AND (CT.COD_EMPR = BF.COD_EMPR) AND (CT.COD_GPRO = BF.COD_GPRO) AND (BF.COD_EMPR = PR.COD_EMPR) AND "
       "(BF.COD_CONC = PR.COD_VACR) AND (BF.COD_EMPR = PT.COD_EMPR) AND (BF.COD_PROT = PT.COD_PROT) AND (A.COD_EMPR = PT.COD_EMPR) AND "
       "(A.COD_CONC = PT.COD_CONC) AND (A.COD_EMPR = CP.COD_EMPR) AND (A.COD_CONC = CP.COD_CONC) AND (A.COD_EMPR = :P_COD_EMPR) AND "
       "(A.COD_EMPL = :P_COD_EMPL) AND (A.NRO_CONT = :P_NRO_CONT) AND (A.FEC_ACUM >= '2025-12-01 00:00:00') AND "
       "(A.FEC_ACUM <= '2026-11-30 00:00:00') AND (A.COD_EMPR = PC.COD_EMPR) AND ((A.COD_CONC <> PC.COD_SUEL) AND "
       "(A.COD_CONC <> PC.COD_CON1)) GROUP BY A.COD_CONC, CP.NOM_CONC, CP.TIP_CONC",
       1015678234, "1006", 2, nullptr},
      {"DtsPNmProrr",
       "SELECT * FROM NM_PRORR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT ORDER BY SEC_PROR DESC",
       1020456789, "1005", 2, nullptr},
      {"DtsPNmPares",
       "SELECT PE.NOM_PARE FROM NM_PARES PE, NM_GPROT GP, NM_CONTR C WHERE (PE.COD_EMPR = GP.COD_EMPR) AND (PE.COD_PARE = GP.COD_PARE) AND "
       "(GP.COD_EMPR = C.COD_EMPR) AND (GP.COD_GPRO = C.COD_GPRO) AND (C.COD_EMPR = :P_COD_EMPR) AND (C.COD_EMPL = :P_COD_EMPL) AND "
       "(C.NRO_CONT = :P_NRO_CONT)",
       79456123, "1002", 1, nullptr},
  };
  for (const TQuery& q : queries) {
    const int company = QString(q.contract).startsWith("V-") ? 2 : 1;
    TServerParams used;
    for (const TServerParam& p : ParamsFor(q, company))
      if (QString(q.sql).contains(":" + p.name)) used.push_back(p);
    const TServerResult r = Server().OpenProvider(q.provider, q.sql, used);
    EXPECT_GE(r.rows.size(), q.minRows) << q.provider;
    if (q.firstValue && !r.rows.isEmpty()) EXPECT_EQ(VarToStr(r.rows[0][0]).trimmed().toStdString(), q.firstValue) << q.provider;
  }
}

TEST_F(DemoServerTest, AnAccountOnlyWithABranchIsNotJoinedToTheMainOffice) {
  const TServerResult r = Server().OpenProvider(
      "DtsPNmCuent",
      "SELECT CT.COD_ENTI FROM NM_CUENT CT, NM_ENTID EN WHERE (CT.COD_EMPR = EN.COD_EMPR) AND (CT.COD_ENTI = EN.COD_ENTI) AND "
      "(CT.TIP_ENTI = EN.TIP_ENTI) AND (EN.COD_SUCU = 0) AND (CT.COD_EMPR = :P_COD_EMPR) AND (CT.COD_EMPL = :P_COD_EMPL) AND "
      "(CT.NRO_CONT = :P_NRO_CONT) AND (CT.TIP_ENTI = :P_TIP_ENTI)",
      {{"P_COD_EMPR", 1, TFieldType::ftSmallint}, {"P_COD_EMPL", 1077852963.0, TFieldType::ftFloat},
       {"P_NRO_CONT", "1011", TFieldType::ftString}, {"P_TIP_ENTI", "BAN", TFieldType::ftString}});
  EXPECT_TRUE(r.rows.isEmpty());
}

}  // namespace

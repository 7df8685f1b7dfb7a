// Server-side statements of the providers whose client queries carry no
// statement text. Each accepts the parameters its client query sends and
// returns the fields that query lists, in that order and letter case.
#include "server/ProviderRegistry.h"

// One flag by code; the most specific row (company, then country) first.
QUELVO_SERVER_STATEMENT(DtsPGnDigif2,
    "SELECT COD_VARI, VAL_VARI, TIP_DATO\n"
    "FROM GN_DIGIF\n"
    "WHERE (PAI_VARI = :P_PAI_VARI OR PAI_VARI = 0)\n"
    "  AND (EMP_VARI = :P_EMP_VARI OR EMP_VARI = 0)\n"
    "  AND (COD_VARI = :P_COD_VARI)\n"
    "ORDER BY EMP_VARI DESC, PAI_VARI DESC\n");

// The contract's full record.
QUELVO_SERVER_STATEMENT(DtsPNmContr,
    "SELECT\n"
    "  COD_EMPR, COD_EMPL, NRO_CONT, TIP_CONT, TIP_REMU, POR_REMU, MAN_TURN, ROT_TURN,\n"
    "  COD_TURN, COD_GTUR, TIP_SALA, FEC_CONT, FEC_INGR, FEC_VENC, TIP_RETE, IND_SIND,\n"
    "  COD_CARG, COD_ESCA, COD_CENP, COD_CCOS, FOR_PAGO, MAR_TARJ, IND_ACTI, FEC_NOMB,\n"
    "  RES_NOMB, FEC_POSE, RES_POSE, COD_MDEJ, RES_DEJA, FEC_DEJA, COD_TNOM, COD_GPRO,\n"
    "  TIP_PENS, REG_CESA, FEC_CESA, FEC_VACA, FEC_ANTI, SUE_BASI, FEC_SUEL, SUE_ANTE,\n"
    "  CON_FIJ1, FEC_FIJ1, ANT_FIJ1, CON_FIJ2, FEC_FIJ2, ANT_FIJ2, CON_FIJ3, FEC_FIJ3,\n"
    "  ANT_FIJ3, COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5,\n"
    "  COD_NIV6, COD_NIV7, RMT_NIVE, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, RMT_IMAG,\n"
    "  COD_AREA, FOL_CONT, COM_FLEX, VAL_COMP, COD_FREP, FEC_RESO, PEN_TIPO, COD_PENS,\n"
    "  PEN_COMP, EST_PENS, TIP_COTI, CSR_PAMP, RMT_PLAN, CAS_CONT, POR_RUAF, FEC_REVI,\n"
    "  COD_CARE, DIA_CONF, MOD_PENS, OBS_ERV2, ARB_SUCU, ARB_CSUC, ARB_PROY, ARB_CPRO,\n"
    "  ARB_AREA, ARB_CARE, FEC_NOVE, REG_SALA, SUS_PATR, TIP_VILA, TIP_CNFJ, EXN_NOCP,\n"
    "  FEC_PPRU, FEC_NOTR, CLA_CATE, GAS_PERS, ADJ_GUID, COD_FACT\n"
    "FROM NM_CONTR\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL) AND (NRO_CONT = :P_NRO_CONT)\n");

// The contract's full record with the names from cod_empr to csr_pamp in
// lower case, as the queries of the second placeholder group and of the
// expiry-notice run list them.
constexpr const char kContractRecordMixedCase[] =
    "SELECT\n"
    "  cod_empr, cod_empl, nro_cont, tip_cont, tip_remu, por_remu, man_turn, rot_turn,\n"
    "  cod_turn, cod_gtur, tip_sala, fec_cont, fec_ingr, fec_venc, tip_rete, ind_sind,\n"
    "  cod_carg, cod_esca, cod_cenp, cod_ccos, for_pago, mar_tarj, ind_acti, fec_nomb,\n"
    "  res_nomb, fec_pose, res_pose, cod_mdej, res_deja, fec_deja, cod_tnom, cod_gpro,\n"
    "  tip_pens, reg_cesa, fec_cesa, fec_vaca, fec_anti, sue_basi, fec_suel, sue_ante,\n"
    "  con_fij1, fec_fij1, ant_fij1, con_fij2, fec_fij2, ant_fij2, con_fij3, fec_fij3,\n"
    "  ant_fij3, cod_arbo, ide_arbo, cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5,\n"
    "  cod_niv6, cod_niv7, rmt_nive, obs_erva, act_usua, act_hora, act_esta, rmt_imag,\n"
    "  cod_area, fol_cont, com_flex, val_comp, cod_frep, fec_reso, pen_tipo, cod_pens,\n"
    "  pen_comp, est_pens, tip_coti, csr_pamp, RMT_PLAN, CAS_CONT, POR_RUAF, FEC_REVI,\n"
    "  COD_CARE, DIA_CONF, MOD_PENS, OBS_ERV2, ARB_SUCU, ARB_CSUC, ARB_PROY, ARB_CPRO,\n"
    "  ARB_AREA, ARB_CARE, FEC_NOVE, REG_SALA, SUS_PATR, TIP_VILA, TIP_CNFJ, EXN_NOCP,\n"
    "  FEC_PPRU, FEC_NOTR, CLA_CATE, GAS_PERS, ADJ_GUID, COD_FACT\n"
    "FROM NM_CONTR\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL) AND (NRO_CONT = :P_NRO_CONT)\n";

// The same record for a second group of placeholders, names partly in lower case.
QUELVO_SERVER_STATEMENT(DtsPNmContr2, kContractRecordMixedCase);

// The same record read for each contract of an expiry-notice run.
QUELVO_SERVER_STATEMENT(DtsPNmContrVenc, kContractRecordMixedCase);

// The employee's first names and surnames.
QUELVO_SERVER_STATEMENT(DtsPBiEmple,
    "SELECT NOM_EMPL, APE_EMPL\n"
    "FROM BI_EMPLE\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL)\n");

// The employee's full personal record.
QUELVO_SERVER_STATEMENT(DtsPBiEmple2,
    "SELECT\n"
    "  cod_empr, tip_docu, cod_empl, dto_expe, pai_expe, mpi_expe, cod_inte, ape_empl,\n"
    "  nom_empl, nac_iona, pai_extr, sex_empl, cla_lmil, num_lmil, dis_lmil, pai_naci,\n"
    "  dto_naci, mpi_naci, fec_naci, pai_resi, dto_resi, mpi_resi, dir_resi, bar_resi,\n"
    "  rut_resi, tel_resi, est_civi, per_carg, gra_educ, tit_obte, pro_titu, mat_prof,\n"
    "  ano_serp, mes_serp, dia_serp, vin_serp, ano_spri, mes_spri, dia_spri, vin_spri,\n"
    "  ano_trai, mes_trai, dia_trai, vin_trai, ult_enti, pub_real, tie_inha, obs_inha,\n"
    "  obs_erva, act_usua, act_hora, act_esta, box_mail, eee_mail, tel_trab, tel_movi,\n"
    "  tel_faxi, dir_part, rel_empl, rmt_imag, for_acad, ind_rest, obs_rest, fec_desr,\n"
    "  fec_hasr, fec_reso, num_reso, PRO_ESPE, ADI_USUA, FEC_FALL, PAG_EXTE, IND_DISC,\n"
    "  POR_DISC, NUM_CASA, LOC_EXPE, LOC_NACI, LOC_RESI, PRE_CONA, NUM_CONA, COD_ZONA,\n"
    "  COD_VIAS, NOM_VIAS, SUS_PATR, FAM_EMPR, NOM_FAMI, NOM_RECO, FEC_EXPE, CAS_CONT,\n"
    "  PER_FILE, RAD_OCIU, ANO_MIXT, MES_MIXT, DIA_MIXT, VIN_MIXT, CAB_FAMI, ADJ_GUID,\n"
    "  FEC_GRAD, FEC_CONA, IND_TAEX\n"
    "FROM BI_EMPLE\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL)\n");

// The employee's education rows, in their own order.
QUELVO_SERVER_STATEMENT(DtsPBiEdfor,
    "SELECT NOM_ESPP, FOL_EDFO\n"
    "FROM BI_EDFOR\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL)\n"
    "ORDER BY SEC_EDFO\n");

// The full record of a workplace.
QUELVO_SERVER_STATEMENT(DtsPNmCentp2,
    "SELECT cod_empr, cod_cenp, nom_cenp, tar_atep, act_usua, act_hora, act_esta, tel_cent,\n"
    "  ubi_cent, dir_cent, cod_acti, pro_ceso, sup_erfi, COD_PAIS, COD_DPTO, COD_MPIO,\n"
    "  fax_cent, ZON_CENP, COD_LOCA, CLA_RIES, CAS_CONT\n"
    "FROM NM_CENTP\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_CENP = :P_COD_CENP)\n");

// One node of an organisational tree with the node above it.
QUELVO_SERVER_STATEMENT(DtsPGnAnive,
    "SELECT RMT_ANIV, COD_ARBO, IDE_ARBO, NUM_NIVE, COD_NIVE, RMT_ANTE\n"
    "FROM GN_ANIVE\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (RMT_ANIV = :P_RMT_ANIV)\n");

// The name of an organisational level.
QUELVO_SERVER_STATEMENT(DtsPGnNivel,
    "SELECT NOM_NIVE\n"
    "FROM GN_NIVEL\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_ARBO = :P_COD_ARBO) AND (IDE_ARBO = :P_IDE_ARBO)\n"
    "  AND (NUM_NIVE = :P_NUM_NIVE) AND (COD_NIVE = :P_COD_NIVE)\n");

// The value of one contract variable.
QUELVO_SERVER_STATEMENT(DtsPNmDecon,
    "SELECT VAL_VARI\n"
    "FROM NM_DECON\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL) AND (NRO_CONT = :P_NRO_CONT)\n"
    "  AND (COD_VARI = :P_COD_VARI)\n");

// The concept of a protocol.
QUELVO_SERVER_STATEMENT(DtsPNmProto,
    "SELECT COD_CONC\n"
    "FROM NM_PROTO\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_PROT = :P_COD_PROT)\n"
    "ORDER BY COD_CONC\n");

// The termination reason codes of the employee's contracts, oldest contract first.
QUELVO_SERVER_STATEMENT(DtsPNmContrMd,
    "SELECT COD_MDEJ\n"
    "FROM NM_CONTR\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL)\n"
    "ORDER BY FEC_INGR, NRO_CONT\n");

// The full record of a termination reason.
QUELVO_SERVER_STATEMENT(DtsPNmMdeja,
    "SELECT cod_empr, cod_mdej, nom_mdej, act_usua, act_hora, act_esta, TIP_MDEJ, CAS_CONT\n"
    "FROM NM_MDEJA\n"
    "WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_MDEJ = :P_COD_MDEJ)\n");

// The employee's contracts with their organisational level, oldest first.
QUELVO_SERVER_STATEMENT(DtsPHistoricoCont,
    "SELECT C.NRO_CONT, C.FEC_INGR, C.FEC_VENC, C.TIP_CONT, C.TIP_CNFJ, C.COD_CARG,\n"
    "  CG.NOM_CARG, C.IND_ACTI, C.RES_NOMB, C.RMT_NIVE, A.RMT_ANIV, A.RMT_ANTE,\n"
    "  A.COD_NIVE, A.NUM_NIVE, N.NOM_NIVE\n"
    "FROM NM_CONTR C, BI_CARGO CG, GN_ANIVE A, GN_NIVEL N\n"
    "WHERE (C.COD_EMPR = CG.COD_EMPR) AND (C.COD_CARG = CG.COD_CARG)\n"
    "  AND (C.COD_EMPR = A.COD_EMPR) AND (C.RMT_NIVE = A.RMT_ANIV)\n"
    "  AND (A.COD_EMPR = N.COD_EMPR) AND (A.COD_ARBO = N.COD_ARBO) AND (A.IDE_ARBO = N.IDE_ARBO)\n"
    "  AND (A.NUM_NIVE = N.NUM_NIVE) AND (A.COD_NIVE = N.COD_NIVE)\n"
    "  AND (C.COD_EMPR = :P_COD_EMPR) AND (C.COD_EMPL = :P_COD_EMPL)\n"
    "ORDER BY C.FEC_INGR, C.NRO_CONT\n");

// The company's configuration row for the history tables.
QUELVO_SERVER_STATEMENT(DtsPPeConfi,
    "SELECT MOS_PERM, MOS_CESA, MOS_VACA, MOS_VIAT, MOS_APLD, MOS_CEVA, MOS_RECO, MOS_COAC, VER_EVEN\n"
    "FROM PE_CONFI\n"
    "WHERE (COD_EMPR = :P_COD_EMPR)\n");

// A country's row.
QUELVO_SERVER_STATEMENT(DtsPGnPaise2,
    "SELECT COD_PAIS, NOM_PAIS\n"
    "FROM GN_PAISE\n"
    "WHERE (COD_PAIS = :P_COD_PAIS)\n");

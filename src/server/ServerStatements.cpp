// Server-side statements of the log and progress providers, whose client
// queries send only parameters.
#include "server/ProviderRegistry.h"

// The run's database error log (report of errors).
QUELVO_SERVER_STATEMENT(DtsPGnDloge,
                        "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO "
                        "FROM GN_DLOGE "
                        "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP "
                        "AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG)) "
                        "ORDER BY RMT_THRD, ACT_HORA");

// The progress row of a run. The display sends the program and user without
// a value, so a null matches every row.
QUELVO_SERVER_STATEMENT(DtsPGnRgpro,
                        "SELECT RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, DES_RGPR, "
                        "FEC_RGPR, NUM_RGPR "
                        "FROM GN_RGPRO "
                        "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO "
                        "AND UPPER(COD_PROG) = UPPER(COALESCE(:PST_COD_PROG, COD_PROG)) "
                        "AND UPPER(COD_USUA) = UPPER(COALESCE(:PST_COD_USUA, COD_USUA))");

#!/usr/bin/env python3
"""Writes the demo data set of the embedded server: db/demo/*.sql and *.load,
demo/templates/*.rtf and demo/files/*.xlsx. The output is committed; run this
again only to change the demo data (python3 db/generator/make_demo.py)."""
import datetime as dt
import os
import random
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEMO_SQL = os.path.join(ROOT, "db", "demo")
TEMPLATES = os.path.join(ROOT, "demo", "templates")
FILES = os.path.join(ROOT, "demo", "files")
rnd = random.Random(2026)

# --------------------------------------------------------------------------
# SQL helpers

def q(v):
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "'S'" if v else "'N'"
    if isinstance(v, (int,)):
        return str(v)
    if isinstance(v, float):
        return repr(round(v, 2)) if v != int(v) else str(int(v))
    if isinstance(v, dt.datetime):
        return "'" + v.strftime("%Y-%m-%d %H:%M:%S") + "'"
    if isinstance(v, dt.date):
        return "'" + v.strftime("%Y-%m-%d") + " 00:00:00'"
    return "'" + str(v).replace("'", "''") + "'"


class Script:
    def __init__(self, name, title):
        self.name = name
        self.lines = ["-- " + title, "-- Written by db/generator/make_demo.py.", ""]

    def comment(self, text):
        self.lines.append("")
        self.lines.append("-- " + text)

    def insert(self, table, row):
        cols = ", ".join(row.keys())
        vals = ", ".join(q(v) for v in row.values())
        self.lines.append(f"INSERT INTO {table} ({cols}) VALUES ({vals});")

    def write(self):
        with open(os.path.join(DEMO_SQL, self.name), "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines) + "\n")


def D(y, m, d):
    return dt.date(y, m, d)


def add_months(d, n):
    y, m = divmod(d.month - 1 + n, 12)
    y += d.year
    m += 1
    last = [31, 29 if (y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]
    return dt.date(y, m, min(d.day, last))


def month_end(y, m):
    return add_months(dt.date(y, m, 1), 1) - dt.timedelta(days=1)


TODAY = D(2026, 12, 1)   # the demo's "current" payroll month

# --------------------------------------------------------------------------
# General data: countries, political division, programs, flags, calendars

gen = Script("10-general.sql", "Demo data: countries, political division, programs, digital flags, calendars.")

COUNTRIES = [(57, "COLOMBIA", "COL", "COLOMBIANA"), (58, "VENEZUELA", "VEN", "VENEZOLANA"),
             (593, "ECUADOR", "ECU", "ECUATORIANA"), (51, "PERÚ", "PER", "PERUANA"),
             (34, "ESPAÑA", "ESP", "ESPAÑOLA"), (1, "ESTADOS UNIDOS", "USA", "ESTADOUNIDENSE")]
gen.comment("Countries")
for code, name, abbr, nat in COUNTRIES:
    gen.insert("GN_PAISE", dict(COD_PAIS=code, NOM_PAIS=name, ABR_PAIS=abbr, IND_PAIS=code, COD_MONE=1, NAC_PAIS=nat))

# (country, dept, dept name, [(mpio, name, [(loca, name)])])
DIVIP = [
    (57, 11, "BOGOTÁ D.C.", [(1, "BOGOTÁ D.C.", [(1, "USAQUÉN"), (2, "CHAPINERO"), (8, "KENNEDY"), (10, "ENGATIVÁ"), (11, "SUBA")])]),
    (57, 5, "ANTIOQUIA", [(1, "MEDELLÍN", [(14, "EL POBLADO"), (11, "LAURELES")]), (88, "BELLO", []), (266, "ENVIGADO", []), (360, "ITAGÜÍ", [])]),
    (57, 76, "VALLE DEL CAUCA", [(1, "CALI", []), (520, "PALMIRA", [])]),
    (57, 8, "ATLÁNTICO", [(1, "BARRANQUILLA", [])]),
    (57, 68, "SANTANDER", [(1, "BUCARAMANGA", []), (276, "FLORIDABLANCA", [])]),
    (57, 66, "RISARALDA", [(1, "PEREIRA", [])]),
    (57, 17, "CALDAS", [(1, "MANIZALES", []), (13, "AGUADAS", [])]),
    (57, 25, "CUNDINAMARCA", [(754, "SOACHA", []), (175, "CHÍA", []), (899, "ZIPAQUIRÁ", [])]),
    (57, 41, "HUILA", [(1, "NEIVA", []), (551, "PITALITO", [])]),
    (58, 1, "DISTRITO CAPITAL", [(1, "CARACAS", [(1, "CATEDRAL"), (2, "EL RECREO"), (3, "ALTAGRACIA")])]),
    (58, 15, "MIRANDA", [(1, "BARUTA", []), (2, "CHACAO", []), (3, "PETARE", []), (4, "LOS TEQUES", [])]),
    (58, 7, "CARABOBO", [(1, "VALENCIA", []), (2, "PUERTO CABELLO", [])]),
    (58, 13, "LARA", [(1, "BARQUISIMETO", [])]),
    (58, 5, "BARINAS", [(1, "BARINAS", [])]),
    (58, 9, "GUÁRICO", [(1, "SAN JUAN DE LOS MORROS", []), (2, "CALABOZO", [])]),
    (58, 3, "APURE", [(1, "SAN FERNANDO DE APURE", [])]),
]
gen.comment("Political division: departments (municipality 0), municipalities (locality 0), localities")
for pais, dpto, dname, mpios in DIVIP:
    gen.insert("GN_DIVIP", dict(COD_PAIS=pais, COD_DPTO=dpto, COD_MPIO=0, NOM_MPIO=dname, IND_MPIO=0, COD_LOCA=0))
    for mpio, mname, locas in mpios:
        gen.insert("GN_DIVIP", dict(COD_PAIS=pais, COD_DPTO=dpto, COD_MPIO=mpio, NOM_MPIO=mname, IND_MPIO=1, COD_LOCA=0))
        for loca, lname in locas:
            gen.insert("GN_DIVIP", dict(COD_PAIS=pais, COD_DPTO=dpto, COD_MPIO=mpio, NOM_MPIO=lname, IND_MPIO=2, COD_LOCA=loca))

gen.comment("Programs of the suite (paths opened by the help links)")
for code, name, path in [("QNMRPCON", "Reportes de Contratación", "QNmRpcon.opql"),
                         ("QNMPACNT", "Plantillas de Reportes de Contratación", "QNmPacnt.opql"),
                         ("QNMCONTR", "Contratos", "QNmContr.opql"),
                         ("QBIEMPLE", "Hoja de Vida del Empleado", "QBiEmple.opql")]:
    gen.insert("GN_PROGR", dict(COD_PROG=code, NOM_PROG=name, RUT_PROG=path))

gen.comment("Digital flags (country 0 / company 0: all)")
for pais, emp, code, val, desc in [
        (0, 0, "Q0000084", "N", "Mostrar el cargo de los conductores como CONDUCTOR"),
        (58, 2, "Q0000084", "S", "Mostrar el cargo de los conductores como CONDUCTOR"),
        (0, 0, "Q0000230", "N", "Nombres de documentos de identidad sin tildes"),
        (57, 1, "Q0000298", "S", "Omitir la fecha de vencimiento en contratos por obra o labor"),
        (0, 0, "Q0000100", "S", "Validar correo electrónico del empleado")]:
    gen.insert("GN_DIGIF", dict(PAI_VARI=pais, EMP_VARI=emp, COD_VARI=code, VAL_VARI=val, TIP_DATO="C", DES_VARI=desc))

HOLIDAYS = {
    "COL": ["2025-12-08", "2025-12-25", "2026-01-01", "2026-01-12", "2026-03-23", "2026-04-02", "2026-04-03",
            "2026-05-01", "2026-05-18", "2026-06-08", "2026-06-15", "2026-06-29",
            "2026-07-20", "2026-08-07", "2026-08-17", "2026-10-12", "2026-11-02", "2026-11-16", "2026-12-08",
            "2026-12-25", "2027-01-01", "2027-01-11", "2027-03-22", "2027-03-25", "2027-03-26", "2027-05-01",
            "2027-05-10", "2027-05-31", "2027-06-07"],
    "VEN": ["2025-12-24", "2025-12-25", "2025-12-31", "2026-01-01", "2026-02-16", "2026-02-17", "2026-04-02",
            "2026-04-03", "2026-05-01", "2026-06-24",
            "2026-07-05", "2026-07-24", "2026-10-12", "2026-12-24", "2026-12-25", "2026-12-31", "2027-01-01",
            "2027-02-08", "2027-02-09", "2027-03-25", "2027-03-26", "2027-04-19", "2027-05-01", "2027-06-24"],
}

# --------------------------------------------------------------------------
# Companies and their structures

emp = Script("20-empresas.sql", "Demo data: companies, payroll parameters, organisation, positions, entities, concepts.")

COMPANIES = [
    dict(COD_EMPR=1, NOM_EMPR="INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.", NIT_EMPR=900123456, DIR_EMPR="CARRERA 7 No. 71-21 PISO 12",
         TEL_EMPR="(601) 345 6789", PAI_EMPR=57, DTO_EMPR=11, MPI_EMPR=1, EMA_EMPR="gestionhumana@cafeandino.com.co",
         REP_LEGA="MARTHA LUCÍA RESTREPO GÓMEZ", IDE_REPL=43567890, CAR_REPL="REPRESENTANTE LEGAL",
         UNI_DADE="PESO", UNI_DADS="PESOS", CEN_TAVO="CENTAVOS", TER_MINA="MCTE", FOR_CTVO="$U"),
    dict(COD_EMPR=2, NOM_EMPR="TRANSPORTES DEL LLANO C.A.", NIT_EMPR=301234567, DIR_EMPR="AV. FRANCISCO DE MIRANDA, TORRE EUROPA, PISO 5",
         TEL_EMPR="(0212) 263 4455", PAI_EMPR=58, DTO_EMPR=1, MPI_EMPR=1, EMA_EMPR="rrhh@transllano.com.ve",
         REP_LEGA="LUIS ALBERTO BRICEÑO PÉREZ", IDE_REPL=6789012, CAR_REPL="PRESIDENTE",
         UNI_DADE="BOLÍVAR", UNI_DADS="BOLÍVARES", CEN_TAVO="CÉNTIMOS", TER_MINA="VES", FOR_CTVO="$U"),
    # The user company of the temporary staff on mission ("empresa usuaria").
    dict(COD_EMPR=3, NOM_EMPR="TOSTADORA LA MONTAÑA S.A.S.", NIT_EMPR=860054321, DIR_EMPR="CALLE 13 No. 68-45 ZONA INDUSTRIAL",
         TEL_EMPR="(601) 412 9090", PAI_EMPR=57, DTO_EMPR=11, MPI_EMPR=1, EMA_EMPR="talento@tostadoralamontana.com",
         REP_LEGA="ANDRÉS FELIPE OSPINA MEJÍA", IDE_REPL=80234567, CAR_REPL="GERENTE GENERAL",
         UNI_DADE="PESO", UNI_DADS="PESOS", CEN_TAVO="CENTAVOS", TER_MINA="MCTE", FOR_CTVO="$U"),
]
DIG = {1: "7", 2: "7", 3: "2"}
emp.comment("Companies (the logos are loaded into BMP_REPO by 60-archivos.load)")
for c in COMPANIES:
    emp.insert("GN_EMPRE", c)
    emp.insert("NM_PARSS", dict(COD_EMPR=c["COD_EMPR"], DIG_VERI=DIG[c["COD_EMPR"]], IDE_ALNU="S" if c["COD_EMPR"] == 2 else "N"))
emp.insert("NM_PARAM", dict(COD_EMPR=1, SAL_MINL=1423500.0, SUB_TRAN=200000.0, ANO_PARA=2026))
emp.insert("NM_PARAM", dict(COD_EMPR=2, SAL_MINL=130.0, SUB_TRAN=0.0, ANO_PARA=2026))
emp.insert("NM_PARAM", dict(COD_EMPR=3, SAL_MINL=1423500.0, SUB_TRAN=200000.0, ANO_PARA=2026))

COSTS = {1: [(100, "GERENCIA GENERAL"), (110, "GESTIÓN HUMANA"), (120, "FINANZAS Y CONTABILIDAD"),
             (200, "PLANTA DE TOSTIÓN BOGOTÁ"), (210, "BENEFICIO Y TRILLA - HUILA"), (300, "COMERCIAL Y MERCADEO"),
             (310, "TIENDAS DE CAFÉ"), (400, "ACADEMIA DEL CAFÉ")],
         2: [(10, "PRESIDENCIA"), (20, "RECURSOS HUMANOS"), (30, "OPERACIONES DE CARGA"), (40, "TRANSPORTE DE PASAJEROS"),
             (50, "TALLER Y MANTENIMIENTO")],
         3: [(1, "ADMINISTRACIÓN")]}
for e, rows in COSTS.items():
    for code, name in rows:
        emp.insert("GN_CCOST", dict(COD_EMPR=e, COD_CCOS=code, NOM_CCOS=name))
PAYROLLS = {1: [(1, "NÓMINA MENSUAL ADMINISTRATIVA"), (2, "NÓMINA QUINCENAL OPERATIVA"), (3, "NÓMINA DE APRENDICES")],
            2: [(1, "NÓMINA MENSUAL"), (2, "NÓMINA SEMANAL CONDUCTORES")], 3: [(1, "NÓMINA MENSUAL")]}
for e, rows in PAYROLLS.items():
    for code, name in rows:
        emp.insert("NM_TNOMI", dict(COD_EMPR=e, COD_TNOM=code, NOM_TNOM=name))

# Organisational tree: level 1 company, 2 management, 3 department, 4 area.
TREE = {1: [(1, "INDUSTRIAS ANDINAS DEL CAFÉ", [
                ("GERENCIA ADMINISTRATIVA", ["GESTIÓN HUMANA", "FINANZAS"]),
                ("GERENCIA DE OPERACIONES", ["PLANTA DE TOSTIÓN", "BENEFICIO Y TRILLA", "CALIDAD"]),
                ("GERENCIA COMERCIAL", ["TIENDAS", "EXPORTACIONES", "ACADEMIA DEL CAFÉ"])]),
            (2, "TOSTADORA LA MONTAÑA", [("OPERACIÓN EN MISIÓN", ["EMPAQUE Y DESPACHO"])])],
        2: [(1, "TRANSPORTES DEL LLANO", [
                ("PRESIDENCIA", ["RECURSOS HUMANOS", "ADMINISTRACIÓN"]),
                ("VICEPRESIDENCIA DE OPERACIONES", ["CARGA PESADA", "PASAJEROS", "TALLER"])])]}
NODES = {}   # (company, path tuple) -> (rmt, codes by level)
emp.comment("Organisational tree")
for e, tops in TREE.items():
    counter = [0]
    for top_code, top_name, gers in tops:
        def add(num, code, name, parent, key):
            counter[0] += 1
            rmt = counter[0]
            emp.insert("GN_NIVEL", dict(COD_EMPR=e, COD_ARBO=1, IDE_ARBO="OR", NUM_NIVE=num, COD_NIVE=code, NOM_NIVE=name))
            emp.insert("GN_ANIVE", dict(COD_EMPR=e, RMT_ANIV=rmt, COD_ARBO=1, IDE_ARBO="OR", NUM_NIVE=num, COD_NIVE=code,
                                        RMT_ANTE=parent))
            NODES[(e,) + key] = rmt
            return rmt
        r1 = add(1, top_code, top_name, 0, (top_name,))
        for gi, (gname, deps) in enumerate(gers, start=1):
            gcode = top_code * 10 + gi
            r2 = add(2, gcode, gname, r1, (top_name, gname))
            for di, dname in enumerate(deps, start=1):
                add(3, gcode * 10 + di, dname, r2, (top_name, gname, dname))


def node(e, *path):
    return NODES[(e,) + path]


def node_codes(e, *path):
    # COD_NIV1..3 of a path
    tops = TREE[e]
    out = []
    for top_code, top_name, gers in tops:
        if top_name != path[0]:
            continue
        out.append(top_code)
        if len(path) > 1:
            gi = [g[0] for g in gers].index(path[1]) + 1
            out.append(top_code * 10 + gi)
            if len(path) > 2:
                di = gers[gi - 1][1].index(path[2]) + 1
                out.append((top_code * 10 + gi) * 10 + di)
    return out


POSITIONS = {
    1: [("GER001", "GERENTE GENERAL", "DIRECTIVO", ["Dirigir la estrategia de la compañía", "Representar legalmente a la empresa"]),
        ("DGH001", "DIRECTOR DE GESTIÓN HUMANA", "DIRECTIVO", ["Liderar los procesos de selección y contratación", "Administrar la nómina y la seguridad social"]),
        ("ANA001", "ANALISTA DE NÓMINA", "PROFESIONAL", ["Liquidar la nómina quincenal y mensual", "Elaborar las planillas de aportes"]),
        ("CON001", "CONTADOR PÚBLICO", "PROFESIONAL", ["Preparar los estados financieros", "Presentar declaraciones tributarias"]),
        ("JPT001", "JEFE DE PLANTA", "PROFESIONAL", ["Programar la producción de tostión", "Garantizar la inocuidad del proceso"]),
        ("OPT001", "OPERARIO DE TOSTIÓN", "OPERATIVO", ["Operar los tostadores según los perfiles definidos", "Registrar los controles de temperatura"]),
        ("CAT001", "CATADOR Q-GRADER", "TÉCNICO", ["Evaluar la calidad sensorial de los lotes", "Clasificar el café según su puntaje"]),
        ("BAR001", "BARISTA", "OPERATIVO", ["Preparar bebidas de café según el estándar", "Atender a los clientes de la tienda"]),
        ("ADM001", "ADMINISTRADOR DE TIENDA", "TÉCNICO", ["Administrar la caja y el inventario", "Coordinar los turnos del personal"]),
        ("EJC001", "EJECUTIVO COMERCIAL", "PROFESIONAL", ["Gestionar la cartera de clientes institucionales", "Cumplir el presupuesto de ventas"]),
        ("AUX001", "AUXILIAR ADMINISTRATIVO", "ASISTENCIAL", ["Archivar y tramitar la correspondencia", "Apoyar los procesos administrativos"]),
        ("APR001", "APRENDIZ SENA", "APRENDIZ", ["Desarrollar su etapa productiva", "Apoyar las labores del área asignada"]),
        ("INS001", "INSTRUCTOR DE BARISMO", "DOCENTE", ["Dictar los cursos de barismo y catación", "Evaluar a los estudiantes"]),
        ("EMP001", "OPERARIO DE EMPAQUE", "OPERATIVO", ["Empacar el café tostado y molido", "Verificar el peso y sellado"]),
        ("ASE001", "ASESOR JURÍDICO", "PROFESIONAL", ["Asesorar jurídicamente a la empresa", "Revisar los contratos"]),
        ("PRA001", "PRACTICANTE UNIVERSITARIO", "PRACTICANTE", ["Apoyar proyectos del área", "Elaborar informes"])],
    2: [("PRE001", "PRESIDENTE", "DIRECTIVO", ["Dirigir la compañía"]),
        ("GRH001", "GERENTE DE RECURSOS HUMANOS", "DIRECTIVO", ["Dirigir la gestión del talento humano"]),
        ("CND001", "CONDUCTOR DE CARGA PESADA", "OPERATIVO", ["Conducir el vehículo asignado en las rutas autorizadas", "Verificar el estado del vehículo antes de cada viaje"]),
        ("CND002", "CONDUCTOR DE AUTOBÚS", "OPERATIVO", ["Transportar pasajeros con seguridad", "Cumplir los horarios de la ruta"]),
        ("MEC001", "MECÁNICO DIESEL", "TÉCNICO", ["Realizar el mantenimiento preventivo de la flota"]),
        ("DES001", "DESPACHADOR DE RUTAS", "TÉCNICO", ["Programar los despachos diarios"]),
        ("ANL001", "ANALISTA ADMINISTRATIVO", "PROFESIONAL", ["Controlar los gastos operativos"])],
    3: [("GER001", "GERENTE GENERAL", "DIRECTIVO", ["Dirigir la compañía"])],
}
emp.comment("Positions and their functions")
for e, rows in POSITIONS.items():
    for code, name, grade, funcs in rows:
        emp.insert("BI_CARGO", dict(COD_EMPR=e, COD_CARG=code, NOM_CARG=name, GRA_CARG=grade))
        for i, f in enumerate(funcs, start=1):
            emp.insert("BI_TEXCR", dict(COD_EMPR=e, COD_CARG=code, TIP_TEXT="F", SEC_TEXT=i, LIT_TEXT=f))

for e, rows in {1: [(1, "DIRECCIÓN"), (2, "ADMINISTRACIÓN"), (3, "PRODUCCIÓN"), (4, "COMERCIAL"), (5, "FORMACIÓN")],
                2: [(1, "DIRECCIÓN"), (2, "OPERACIONES"), (3, "MANTENIMIENTO")]}.items():
    for code, name in rows:
        emp.insert("SO_AREAS", dict(COD_EMPR=e, COD_AREA=code, NOM_AREA=name))
for e in (1, 2):
    for code, name in [("E01", "ESCALA DIRECTIVA"), ("E02", "ESCALA PROFESIONAL"), ("E03", "ESCALA TÉCNICA"), ("E04", "ESCALA OPERATIVA")]:
        emp.insert("NM_ESCAR", dict(COD_EMPR=e, COD_ESCA=code, NOM_ESCA=name))
    for code, name in [("ADM", "CARRERA ADMINISTRATIVA"), ("OPE", "CARRERA OPERATIVA"), ("DOC", "CARRERA DOCENTE")]:
        emp.insert("NM_CAREL", dict(COD_EMPR=e, COD_CARE=code, NOM_CARE=name))
    for code, name in [(1, "DIURNO 7:00 A 17:00"), (2, "MIXTO 6:00 A 14:00 / 14:00 A 22:00"), (3, "NOCTURNO 22:00 A 6:00"), (4, "FLEXIBLE")]:
        emp.insert("NM_TURNO", dict(COD_EMPR=e, COD_TURN=code, NOM_TURN=name))
    for code, name in [(1, "CARGO DE PLANTA"), (2, "CARGO TEMPORAL")]:
        emp.insert("AC_TIPCA", dict(COD_EMPR=e, TIP_CARG=code, NOM_TIPC=name))

emp.comment("Social-security entities and banks (branch 0 is the main office)")
ENTITIES = {
    1: {"EPS": [(1, "EPS SURA", 800088702), (2, "NUEVA EPS", 900156264), (3, "EPS SANITAS", 800251440), (4, "COMPENSAR EPS", 860066942)],
        "AFP": [(1, "PORVENIR S.A.", 800144331), (2, "PROTECCIÓN S.A.", 800138188), (3, "COLFONDOS S.A.", 800149496), (4, "COLPENSIONES", 900336004)],
        "ARP": [(1, "ARL SURA", 860002183), (2, "POSITIVA COMPAÑÍA DE SEGUROS", 860011153)],
        "CCF": [(1, "CAJA DE COMPENSACIÓN FAMILIAR COMPENSAR", 860066942), (2, "CAFAM", 860013570), (3, "COMFAMA", 890900841)],
        "AFC": [(1, "FONDO NACIONAL DEL AHORRO", 899999284)],
        "BAN": [(1, "BANCOLOMBIA S.A.", 890903938), (2, "BANCO DE BOGOTÁ", 860002964), (3, "BANCO DAVIVIENDA", 860034313)]},
    2: {"EPS": [(1, "INSTITUTO VENEZOLANO DE LOS SEGUROS SOCIALES", 200005561)],
        "AFP": [(1, "FONDO DE PENSIONES IVSS", 200005561)],
        "ARP": [(1, "SEGUROS CARACAS", 300012345)],
        "BAN": [(1, "BANCO DE VENEZUELA", 200099952), (2, "BANESCO BANCO UNIVERSAL", 300000000), (3, "BANCO MERCANTIL", 300002519)]},
}
for e, kinds in ENTITIES.items():
    for kind, rows in kinds.items():
        for code, name, nit in rows:
            emp.insert("NM_ENTID", dict(COD_EMPR=e, TIP_ENTI=kind, COD_ENTI=code, COD_SUCU=0, NOM_ENTI=name, NIT_ENTI=nit))
emp.insert("NM_ENTID", dict(COD_EMPR=1, TIP_ENTI="BAN", COD_ENTI=1, COD_SUCU=12, NOM_ENTI="BANCOLOMBIA S.A. - SUCURSAL CHAPINERO", NIT_ENTI=890903938))
emp.insert("NM_ENTID", dict(COD_EMPR=1, TIP_ENTI="BAN", COD_ENTI=9, COD_SUCU=4, NOM_ENTI="BANCO POPULAR - OFICINA PITALITO", NIT_ENTI=860007738))

emp.comment("Payroll concepts, protocols and groups")
CONCEPTS = [(1, "SUELDO BÁSICO", "I"), (2, "AUXILIO DE TRANSPORTE", "I"), (3, "AUXILIO DE RODAMIENTO", "I"),
            (5, "HORAS EXTRAS DIURNAS", "I"), (6, "RECARGO NOCTURNO", "I"), (8, "COMISIONES POR VENTAS", "I"),
            (10, "BONIFICACIÓN POR PRODUCTIVIDAD", "I"), (15, "VACACIONES DISFRUTADAS", "I"),
            (20, "AUXILIO DE ALIMENTACIÓN", "I"), (30, "APORTE SALUD EMPLEADO", "D"), (31, "APORTE PENSIÓN EMPLEADO", "D"),
            (40, "PRÉSTAMO DE VIVIENDA", "D"), (45, "LIBRANZA BANCARIA", "D"), (50, "FONDO DE EMPLEADOS", "D"),
            (90, "BASE PROMEDIO VARIABLE", "I")]
for e in (1, 2, 3):
    for code, name, kind in CONCEPTS:
        emp.insert("NM_CONCE", dict(COD_EMPR=e, COD_CONC=code, NOM_CONC=name, TIP_CONC=kind))
    emp.insert("NM_PARCO", dict(COD_EMPR=e, COD_SUEL=1, COD_CON1=3, COD_VACT=15, COD_VACR=90, COD_TRAN=2, COD_ALIM=20))
    for conc in (5, 6, 8, 10, 30):
        emp.insert("NM_PROTO", dict(COD_EMPR=e, COD_PROT=1, COD_CONC=conc, NOM_PROT="PROMEDIO DE PAGOS VARIABLES"))
    emp.insert("NM_PROTO", dict(COD_EMPR=e, COD_PROT=12, COD_CONC=40, NOM_PROT="DESCUENTO PRÉSTAMO DE VIVIENDA"))
    emp.insert("NM_PROTO", dict(COD_EMPR=e, COD_PROT=13, COD_CONC=45, NOM_PROT="DESCUENTO LIBRANZA"))
    for code, name in [(1, "CÓNYUGE O COMPAÑERO(A) PERMANENTE"), (2, "HIJOS MENORES DE 18 AÑOS"), (3, "PADRES DEPENDIENTES"),
                       (4, "HERMANOS HUÉRFANOS")]:
        emp.insert("NM_PARES", dict(COD_EMPR=e, COD_PARE=code, NOM_PARE=name))
    cal = "COL" if e != 2 else "VEN"
    groups = [(1, "ADMINISTRATIVOS", 1), (2, "OPERATIVOS DE PLANTA", 2), (3, "APRENDICES Y PRACTICANTES", 3), (4, "DOCENTES", 2)] \
        if e != 2 else [(1, "ADMINISTRATIVOS", 1), (2, "CONDUCTORES", 2), (3, "TALLER", 2)]
    for code, name, pare in groups:
        emp.insert("NM_GPROT", dict(COD_EMPR=e, COD_GPRO=code, NOM_GPRO=name, COD_PARE=pare, CAL_NORM=1, INI_CALN=cal))
        emp.insert("NM_BENES", dict(COD_EMPR=e, COD_GPRO=code, COD_CONC=90, COD_PROT=1))

emp.comment("Calendars of working days")
# From December 2025, so that the demo vacations of the first half of 2026
# find their notice date (the first working day in the 15 days before).
for e, cal in ((1, "COL"), (2, "VEN"), (3, "COL")):
    d = D(2025, 12, 1)
    while d <= D(2027, 6, 30):
        holiday = d.isoformat() in HOLIDAYS[cal] or d.weekday() >= 5
        emp.insert("GN_CALEN", dict(COD_EMPR=e, COD_TIPC=1, INI_TIPC=cal, FEC_CALE=d, TIP_DIAS="F" if holiday else "H",
                                    IND_LABO="N" if holiday else "S"))
        d += dt.timedelta(days=1)

emp.comment("Work centres (occupational-risk rates)")
CENTRES = {1: [(1, "SEDE ADMINISTRATIVA BOGOTÁ", 0.522, 11, 1, "CARRERA 7 No. 71-21 PISO 12", 1),
               (2, "PLANTA DE TOSTIÓN FONTIBÓN", 2.436, 11, 1, "CALLE 17 No. 116-45", 3),
               (3, "BENEFICIADERO LA ESPERANZA - PITALITO", 4.350, 41, 551, "VEREDA LA ESPERANZA KM 4", 4),
               (4, "TIENDAS Y ACADEMIA", 0.522, 11, 1, "CALLE 85 No. 12-30", 1)],
           2: [(1, "OFICINA PRINCIPAL CARACAS", 0.522, 1, 1, "AV. FRANCISCO DE MIRANDA", 1),
               (2, "TERMINAL DE CARGA VALENCIA", 4.350, 7, 1, "ZONA INDUSTRIAL MUNICIPAL SUR", 4),
               (3, "TALLER CENTRAL", 2.436, 15, 4, "CARRETERA PANAMERICANA KM 21", 3)],
           3: [(1, "PLANTA LA MONTAÑA", 2.436, 11, 1, "CALLE 13 No. 68-45", 3)]}
for e, rows in CENTRES.items():
    pais = 57 if e != 2 else 58
    for code, name, rate, dpto, mpio, addr, risk in rows:
        emp.insert("NM_CENTP", dict(COD_EMPR=e, COD_CENP=code, NOM_CENP=name, TAR_ATEP=rate, TEL_CENT="(601) 345 6789" if e != 2 else "(0212) 263 4455",
                                    UBI_CENT=name, DIR_CENT=addr, COD_PAIS=pais, COD_DPTO=dpto, COD_MPIO=mpio, ZON_CENP="U",
                                    COD_LOCA=0, CLA_RIES=risk))

emp.comment("Documents, termination reasons, teaching catalogue, transport services")
for e in (1, 2):
    for code, name in [(1, "CÉDULA DE CIUDADANÍA"), (2, "LICENCIA DE CONDUCCIÓN"), (3, "CERTIFICADO DE ANTECEDENTES JUDICIALES"),
                       (5, "LIBRETA MILITAR"), (15, "CERTIFICADO DE TRABAJO SEGURO EN ALTURAS"),
                       (20, "CERTIFICADO DE MANIPULACIÓN DE ALIMENTOS"), (1010, "CERTIFICADO MÉDICO OCUPACIONAL")]:
        emp.insert("BI_DOCUM", dict(COD_EMPR=e, COD_DOCU=code, NOM_DOCU=name))
    for code, name, kind in [("RV", "RENUNCIA VOLUNTARIA", "V"), ("TP", "TERMINACIÓN DEL PLAZO PACTADO", "T"),
                             ("OB", "TERMINACIÓN DE LA OBRA O LABOR", "T"), ("JC", "DESPIDO CON JUSTA CAUSA", "D"),
                             ("MA", "MUTUO ACUERDO", "V"), ("PE", "RECONOCIMIENTO DE PENSIÓN", "P")]:
        emp.insert("NM_MDEJA", dict(COD_EMPR=e, COD_MDEJ=code, NOM_MDEJ=name, TIP_MDEJ=kind))
for code, name in [(1, "INSTRUCTOR AUXILIAR"), (2, "INSTRUCTOR ASOCIADO"), (3, "INSTRUCTOR TITULAR")]:
    emp.insert("NM_DCADO", dict(COD_EMPR=1, COD_CADO=code, NOM_CADO=name))
for code, name in [(1, "SEDE CHAPINERO"), (2, "SEDE USAQUÉN")]:
    emp.insert("NM_CENDO", dict(COD_EMPR=1, COD_CENT=code, NOM_CENT=name))
for code, name, dep in [(1, "BARISMO Y MÉTODOS DE PREPARACIÓN", "ESCUELA DE BARISTAS"), (2, "CATACIÓN Y ANÁLISIS SENSORIAL", "ESCUELA DE CALIDAD")]:
    emp.insert("NM_AREDO", dict(COD_EMPR=1, COD_AREA=code, NOM_AREA=name))
    emp.insert("NM_DPTDO", dict(COD_EMPR=1, COD_AREA=code, NOM_DPTO=dep))
for code, name in [("BAR-101", "FUNDAMENTOS DE BARISMO"), ("BAR-205", "ARTE LATTE Y BEBIDAS DE AUTOR"),
                   ("CAT-110", "INTRODUCCIÓN A LA CATACIÓN"), ("CAT-220", "PROTOCOLOS SCA DE EVALUACIÓN")]:
    emp.insert("NM_DASIG", dict(COD_EMPR=1, COD_ASIG=code, NOM_ASIG=name))
for code, name in [(1, "RUTA CARACAS - VALENCIA - PUERTO CABELLO"), (2, "RUTA CARACAS - BARINAS - SAN FERNANDO"),
                   (3, "SERVICIO URBANO CARACAS - LOS TEQUES"), (4, "CARGA REFRIGERADA NACIONAL")]:
    emp.insert("NM_SERVI", dict(COD_EMPR=2, COD_SERV=code, NOM_SERV=name))
for code, name in [(1, "FLOTA DE CARGA PESADA"), (2, "FLOTA DE AUTOBUSES INTERURBANOS"), (3, "FLOTA DE ASOCIADOS")]:
    emp.insert("NM_GAFIL", dict(COD_EMPR=2, COD_GAFI=code, NOM_GAFI=name))
VEHICLES = [("A45BK2", 101, 301234567, "TRANSPORTES DEL LLANO C.A."), ("A87CD1", 102, 301234567, "TRANSPORTES DEL LLANO C.A."),
            ("B12EF9", 205, 301234567, "TRANSPORTES DEL LLANO C.A."), ("B56GH3", 206, 301234567, "TRANSPORTES DEL LLANO C.A."),
            ("C34JK7", 310, 14567890, "PEDRO JOSÉ MORALES ARIAS"), ("C78LM5", 311, 9876543, "INVERSIONES RODAVÍA C.A.")]
for plate, nint, ide, owner in VEHICLES:
    emp.insert("NM_VHCLO", dict(COD_EMPR=2, VEH_PLAC=plate, VEH_NINT=nint, IDE_PROP=ide, NOM_PROP=owner))
emp.insert("PE_CONFI", dict(COD_EMPR=1, MOS_PERM="S", MOS_CESA="S", MOS_VACA="S", MOS_VIAT="N", MOS_APLD="S", MOS_CEVA="N", MOS_RECO="S", MOS_COAC="N", VER_EVEN="S"))
emp.insert("PE_CONFI", dict(COD_EMPR=2, MOS_PERM="S", MOS_CESA="N", MOS_VACA="S", MOS_VIAT="S", MOS_APLD="N", MOS_CEVA="N", MOS_RECO="N", MOS_COAC="N", VER_EVEN="N"))

# --------------------------------------------------------------------------
# Employees and contracts

peo = Script("30-empleados.sql", "Demo data: employees, personal data, documents, education.")
con = Script("40-contratos.sql", "Demo data: contracts, extensions, histories, accounts, accruals, vacations, drivers, teaching.")

# (company, id, doc, first names, surnames, sex, birth, civil, place(pais,dpto,mpio), email user, contracts)
# contract: (nro, type, subtype, position, cost, payroll, centre, group, start, end or None, salary, path, state, extra)
E = []
def person(e, ide, doc, nom, ape, sex, birth, civ, place, contracts, rel=None, mil=None, photo=None, nac="C"):
    E.append(dict(e=e, ide=ide, doc=doc, nom=nom, ape=ape, sex=sex, birth=birth, civ=civ, place=place, contracts=contracts,
                  rel=rel, mil=mil, photo=photo, nac=nac))

def K(nro, tip, cnfj, carg, ccos, tnom, cenp, gpro, start, end, salary, path, acti="A", **extra):
    return dict(nro=nro, tip=tip, cnfj=cnfj, carg=carg, ccos=ccos, tnom=tnom, cenp=cenp, gpro=gpro, start=start, end=end,
                salary=salary, path=path, acti=acti, extra=extra)

AD = ("INDUSTRIAS ANDINAS DEL CAFÉ", "GERENCIA ADMINISTRATIVA")
OP = ("INDUSTRIAS ANDINAS DEL CAFÉ", "GERENCIA DE OPERACIONES")
CO = ("INDUSTRIAS ANDINAS DEL CAFÉ", "GERENCIA COMERCIAL")
MI = ("TOSTADORA LA MONTAÑA", "OPERACIÓN EN MISIÓN")
BOG, MED, CAL, PIT, NEI, MAN, BUC = (57, 11, 1), (57, 5, 1), (57, 76, 1), (57, 41, 551), (57, 41, 1), (57, 17, 1), (57, 68, 1)
CCS, VAL, BAR, BQT, TEQ = (58, 1, 1), (58, 7, 1), (58, 5, 1), (58, 13, 1), (58, 15, 4)

# Company 1: Colombia
person(1, 43567890, "C", "MARTHA LUCÍA", "RESTREPO GÓMEZ", "F", D(1972, 4, 18), "C", MED,
       [K("1001", "I", None, "GER001", 100, 1, 1, 1, D(2012, 2, 1), None, 28500000, AD)], photo="foto_02.jpg")
person(1, 79456123, "C", "JORGE IVÁN", "CARDONA RUIZ", "M", D(1978, 9, 3), "C", MAN,
       [K("1002", "I", None, "DGH001", 110, 1, 1, 1, D(2014, 6, 16), None, 14200000, AD + ("GESTIÓN HUMANA",))], mil=("P", "79456123", 12), photo="foto_01.jpg")
person(1, 52890345, "C", "DIANA MARCELA", "PEÑA CASTAÑO", "F", D(1985, 11, 22), "S", BOG,
       [K("1003", "I", None, "ANA001", 110, 1, 1, 1, D(2017, 3, 1), None, 4850000, AD + ("GESTIÓN HUMANA",))], photo="foto_04.jpg")
person(1, 80123789, "C", "CARLOS ANDRÉS", "MUÑOZ ÁLVAREZ", "M", D(1981, 1, 30), "U", BOG,
       [K("0815", "F", "F", "AUX001", 120, 1, 1, 1, D(2015, 1, 13), D(2018, 1, 12), 1650000, AD + ("FINANZAS",), "R", mdej="TP"),
        K("1004", "I", None, "CON001", 120, 1, 1, 1, D(2018, 2, 1), None, 6900000, AD + ("FINANZAS",))], mil=("S", "80123789", 7))
person(1, 1020456789, "C", "LAURA VALENTINA", "OSORIO QUINTERO", "F", D(1996, 7, 14), "S", BOG,
       [K("1005", "F", "F", "AUX001", 110, 1, 1, 1, D(2025, 2, 1), D(2027, 1, 31), 2100000, AD + ("GESTIÓN HUMANA",), prorr=2)])
person(1, 1015678234, "C", "SANTIAGO", "RAMÍREZ HOYOS", "M", D(1994, 3, 9), "C", PIT,
       [K("1006", "F", "F", "OPT001", 200, 2, 2, 2, D(2024, 1, 15), D(2027, 1, 14), 1850000, OP + ("PLANTA DE TOSTIÓN",), prorr=3)], mil=("S", "1015678234", 9))
person(1, 1032890456, "C", "ANDREA CAROLINA", "GÓMEZ VILLAMIZAR", "F", D(1993, 12, 2), "U", BUC,
       [K("1007", "F", "F", "CAT001", 200, 2, 2, 2, D(2025, 6, 1), D(2026, 12, 31), 3900000, OP + ("CALIDAD",), prorr=1)])
person(1, 1098765432, "C", "JUAN DAVID", "CASTRO PINEDA", "M", D(1990, 5, 27), "S", CAL,
       [K("1008", "F", "F", "EJC001", 300, 1, 4, 1, D(2026, 1, 19), D(2027, 1, 18), 4200000, CO + ("EXPORTACIONES",))])
person(1, 36178945, "C", "LUZ MARINA", "TOVAR PERDOMO", "F", D(1979, 8, 11), "V", NEI,
       [K("1009", "F", "L", "OPT001", 210, 2, 3, 2, D(2026, 4, 1), D(2027, 1, 15), 1423500, OP + ("BENEFICIO Y TRILLA",), obra="Cosecha principal de café 2026-2027, finca La Esperanza")])
person(1, 7712345, "C", "HERNÁN DARÍO", "CUÉLLAR MOTTA", "M", D(1968, 2, 19), "C", PIT,
       [K("1010", "F", "L", "OPT001", 210, 2, 3, 2, D(2026, 3, 16), D(2026, 12, 31), 1423500, OP + ("BENEFICIO Y TRILLA",), obra="Montaje de la nueva línea de secado mecánico")])
person(1, 1077852963, "C", "YULIETH ANDREA", "CERÓN MEDINA", "F", D(1999, 10, 5), "S", PIT,
       [K("1011", "F", "L", "EMP001", 210, 2, 3, 2, D(2026, 9, 1), D(2027, 2, 28), 1423500, OP + ("BENEFICIO Y TRILLA",), obra="Empaque de la cosecha de mitaca")])
person(1, 1000456123, "T", "MARIANA", "LÓPEZ ARANGO", "F", D(2006, 6, 20), "S", BOG,
       [K("1012", "F", "A", "APR001", 200, 3, 2, 3, D(2026, 2, 2), D(2027, 8, 1), 1067625, OP + ("CALIDAD",))])
person(1, 1001789456, "C", "KEVIN ALEXANDER", "ROJAS DUARTE", "M", D(2005, 1, 11), "S", BOG,
       [K("1013", "F", "A", "APR001", 310, 3, 4, 3, D(2026, 7, 1), D(2027, 12, 31), 1067625, CO + ("TIENDAS",))])
person(1, 19345678, "C", "ÁLVARO ENRIQUE", "DELGADO SARMIENTO", "M", D(1960, 12, 1), "C", BOG,
       [K("1014", "F", "H", "ASE001", 100, 1, 1, 1, D(2026, 1, 2), D(2026, 12, 31), 9500000, AD)])
person(1, 52678123, "C", "CLAUDIA PATRICIA", "HERRERA BONILLA", "F", D(1975, 3, 25), "D", BOG,
       [K("1015", "S", "S", "ASE001", 110, 1, 1, 1, D(2026, 5, 4), D(2027, 5, 3), 7200000, AD + ("GESTIÓN HUMANA",))])
person(1, 1019234567, "C", "SEBASTIÁN", "VARGAS ESCOBAR", "M", D(2002, 8, 30), "S", MED,
       [K("1016", "F", "U", "PRA001", 300, 3, 1, 3, D(2026, 7, 15), D(2027, 1, 14), 1423500, CO + ("EXPORTACIONES",))])
person(1, 1024567891, "C", "NATALIA", "BERMÚDEZ SALAZAR", "F", D(1997, 4, 8), "S", BOG,
       [K("1017", "F", "M", "EMP001", 200, 2, 2, 2, D(2026, 6, 1), D(2027, 1, 31), 1500000, MI + ("EMPAQUE Y DESPACHO",))])
person(1, 1030678912, "C", "WILMER ALONSO", "PATIÑO GARZÓN", "M", D(1992, 11, 17), "U", BOG,
       [K("1018", "F", "M", "EMP001", 200, 2, 2, 2, D(2026, 8, 1), D(2027, 2, 28), 1500000, MI + ("EMPAQUE Y DESPACHO",))], mil=("S", "1030678912", 4))
person(1, 987654, "P", "ISABELLA", "MORENO FERRER", "F", D(1988, 5, 5), "S", (34, 0, 0),
       [K("1019", "F", "P", "INS001", 400, 1, 4, 4, D(2026, 2, 1), D(2027, 1, 31), 6500000, CO + ("ACADEMIA DEL CAFÉ",))], rel="PAS-ES-987654", nac="E")
person(1, 456789, "E", "THOMAS", "WRIGHT MILLER", "M", D(1983, 9, 14), "C", (1, 0, 0),
       [K("1020", "F", "X", "CAT001", 300, 1, 4, 1, D(2026, 3, 1), D(2027, 2, 28), 8900000, CO + ("EXPORTACIONES",))], rel="CE-456789", nac="E")
person(1, 1016789012, "C", "DANIELA", "SUÁREZ MONTOYA", "F", D(1995, 2, 12), "C", BOG,
       [K("1021", "F", "G", "EJC001", 300, 1, 4, 1, D(2026, 4, 1), D(2027, 3, 31), 5600000, CO + ("EXPORTACIONES",))])
person(1, 1018345678, "C", "FELIPE", "ARISTIZÁBAL GIRALDO", "M", D(1991, 7, 7), "S", MAN,
       [K("1022", "F", "J", "ASE001", 300, 1, 1, 1, D(2026, 9, 1), D(2027, 2, 28), 4500000, CO)])
person(1, 1014567123, "C", "CAMILO ERNESTO", "NIÑO FORERO", "M", D(1989, 10, 28), "C", BOG,
       [K("1023", "C", None, "INS001", 400, 1, 4, 4, D(2026, 2, 2), D(2026, 12, 11), 3800000, CO + ("ACADEMIA DEL CAFÉ",), teach=(2, 16, "2026-2", 1, 1))], mil=("P", "1014567123", 11))
person(1, 52345901, "C", "PAOLA ANDREA", "RINCÓN LEAL", "F", D(1984, 1, 16), "U", BOG,
       [K("1024", "C", None, "INS001", 400, 1, 4, 4, D(2026, 7, 27), D(2026, 12, 18), 2950000, CO + ("ACADEMIA DEL CAFÉ",), teach=(1, 12, "2026-2", 2, 2))])
person(1, 17123456, "C", "GUSTAVO ADOLFO", "PARRA LEÓN", "M", D(1956, 6, 2), "C", BOG,
       [K("0412", "I", None, "JPT001", 200, 1, 2, 1, D(1995, 3, 1), D(2023, 6, 30), 7800000, OP + ("PLANTA DE TOSTIÓN",), "P", mdej="PE"),
        K("1025", "P", None, "JPT001", 200, 1, 2, 1, D(2023, 7, 1), None, 4200000, OP)], mil=("P", "17123456", 2))
person(1, 1022345678, "C", "ALEJANDRA", "QUINTERO MARÍN", "F", D(1998, 9, 19), "S", BOG,
       [K("1026", "I", None, "BAR001", 310, 2, 4, 2, D(2022, 8, 1), None, 1750000, CO + ("TIENDAS",))])
person(1, 1026789123, "C", "BRAYAN STIVEN", "CÁRDENAS MORA", "M", D(2000, 12, 24), "U", BOG,
       [K("1027", "I", None, "BAR001", 310, 2, 4, 2, D(2023, 11, 1), None, 1650000, CO + ("TIENDAS",), hicar=("EMP001",))])
person(1, 39789456, "C", "ROSA ELVIRA", "GALINDO URREGO", "F", D(1970, 4, 4), "C", BOG,
       [K("1028", "I", None, "ADM001", 310, 1, 4, 1, D(2010, 10, 1), None, 3600000, CO + ("TIENDAS",), hicar=("BAR001", "AUX001"))])
person(1, 1033456789, "C", "MIGUEL ÁNGEL", "SANDOVAL BAUTISTA", "M", D(1993, 6, 6), "C", BOG,
       [K("0933", "F", "F", "OPT001", 200, 2, 2, 2, D(2019, 5, 2), D(2020, 5, 1), 1100000, OP + ("PLANTA DE TOSTIÓN",), "R", mdej="TP"),
        K("1029", "I", None, "OPT001", 200, 2, 2, 2, D(2021, 1, 18), None, 2150000, OP + ("PLANTA DE TOSTIÓN",), encargo=("JPT001",))], mil=("S", "1033456789", 3))

# Company 2: Venezuela (employees identified by an alphanumeric code)
person(2, 6789012, "C", "LUIS ALBERTO", "BRICEÑO PÉREZ", "M", D(1965, 8, 8), "C", CCS,
       [K("V-0001", "I", None, "PRE001", 10, 1, 1, 1, D(2008, 1, 7), None, 18500, ("TRANSPORTES DEL LLANO", "PRESIDENCIA"))], rel="V-6789012")
person(2, 11234567, "C", "CARMEN ELENA", "RONDÓN SILVA", "F", D(1974, 2, 14), "S", CCS,
       [K("V-0002", "I", None, "GRH001", 20, 1, 1, 1, D(2013, 4, 1), None, 9200, ("TRANSPORTES DEL LLANO", "PRESIDENCIA", "RECURSOS HUMANOS"))], rel="V-11234567", photo="foto_04.jpg")
DRIVER = ("TRANSPORTES DEL LLANO", "VICEPRESIDENCIA DE OPERACIONES", "CARGA PESADA")
PASS = ("TRANSPORTES DEL LLANO", "VICEPRESIDENCIA DE OPERACIONES", "PASAJEROS")
person(2, 14567890, "C", "PEDRO JOSÉ", "MORALES ARIAS", "M", D(1977, 5, 21), "C", VAL,
       [K("V-0103", "I", None, "CND001", 30, 2, 2, 2, D(2011, 9, 1), None, 5200, DRIVER, driver=("3", 1, "C34JK7", 3))], rel="V-14567890", photo="foto_03.jpg")
person(2, 15678901, "C", "JOSÉ GREGORIO", "HERNÁNDEZ PAREDES", "M", D(1980, 10, 10), "U", BAR,
       [K("V-0104", "I", None, "CND001", 30, 2, 2, 2, D(2015, 2, 16), None, 4800, DRIVER, driver=("2", 2, "A45BK2", 1))], rel="V-15678901")
person(2, 16789012, "C", "RAFAEL ANTONIO", "GUZMÁN LINARES", "M", D(1982, 3, 3), "C", VAL,
       [K("V-0105", "F", "F", "CND001", 30, 2, 2, 2, D(2025, 3, 1), D(2027, 2, 28), 4200, DRIVER, driver=("1", 4, "A87CD1", 1), prorr=1)], rel="V-16789012")
person(2, 17890123, "C", "YOHANA DEL VALLE", "MARCANO ROJAS", "F", D(1987, 7, 25), "S", CCS,
       [K("V-0106", "I", None, "CND002", 40, 2, 1, 2, D(2018, 6, 1), None, 4100, PASS, driver=("2", 3, "B12EF9", 2))], rel="V-17890123")
person(2, 18901234, "C", "WILFREDO", "CARRASCO MENDOZA", "M", D(1975, 12, 12), "D", BQT,
       [K("V-0107", "F", "F", "CND002", 40, 2, 1, 2, D(2026, 1, 5), D(2027, 1, 4), 3900, PASS, driver=("5", 2, "B56GH3", 2))], rel="V-18901234")
person(2, 19012345, "C", "ORLANDO JAVIER", "PIÑANGO SOTO", "M", D(1984, 4, 30), "C", TEQ,
       [K("V-0108", "F", "E", "CND001", 30, 2, 2, 2, D(2026, 2, 1), D(2027, 1, 31), 4000, DRIVER, driver=("4", 4, "C78LM5", 3))], rel="V-19012345")
person(2, 20123456, "C", "ENDER JOSÉ", "VILLEGAS ACOSTA", "M", D(1990, 9, 9), "S", VAL,
       [K("V-0109", "I", None, "MEC001", 50, 2, 3, 3, D(2019, 8, 19), None, 4400, ("TRANSPORTES DEL LLANO", "VICEPRESIDENCIA DE OPERACIONES", "TALLER"))], rel="V-20123456")
person(2, 21234567, "C", "MARÍA GABRIELA", "OCHOA FRANCO", "F", D(1992, 1, 20), "C", CCS,
       [K("V-0110", "F", "F", "DES001", 30, 1, 1, 1, D(2025, 12, 1), D(2026, 11, 30), 3600, ("TRANSPORTES DEL LLANO", "VICEPRESIDENCIA DE OPERACIONES", "CARGA PESADA"), "R", mdej="TP"),
        K("V-0111", "F", "F", "DES001", 30, 1, 1, 1, D(2026, 12, 1), D(2027, 5, 31), 3950, ("TRANSPORTES DEL LLANO", "VICEPRESIDENCIA DE OPERACIONES", "CARGA PESADA"))], rel="V-21234567")
person(2, 84123456, "E", "ANDRÉS FELIPE", "SALCEDO ROA", "M", D(1986, 6, 16), "U", BOG,
       [K("V-0112", "F", "S", "ANL001", 20, 1, 1, 1, D(2026, 6, 1), D(2027, 1, 31), 5100, ("TRANSPORTES DEL LLANO", "PRESIDENCIA", "ADMINISTRACIÓN"))], rel="E-84123456", nac="E")
person(2, 22345678, "C", "DUBRASKA", "MEDINA COLMENARES", "F", D(1995, 11, 3), "S", CCS,
       [K("V-0113", "F", "L", "ANL001", 20, 1, 1, 1, D(2026, 10, 1), D(2027, 3, 31), 3300, ("TRANSPORTES DEL LLANO", "PRESIDENCIA", "ADMINISTRACIÓN"), obra="Renovación de la flota interurbana 2027")], rel="V-22345678")

STREETS_CO = ["CALLE 72 No. 10-34 APTO 502", "CARRERA 15 No. 93-47", "TRANSVERSAL 60 No. 115-58 CASA 12", "DIAGONAL 40A SUR No. 51-22",
              "AVENIDA BOYACÁ No. 64-90 TORRE 3 APTO 1201", "CALLE 26 SUR No. 68C-10", "CARRERA 50 No. 30-15", "CALLE 9 No. 4-33 BARRIO CENTRO"]
STREETS_VE = ["AV. UNIVERSIDAD, RES. LAS ACACIAS, PISO 4", "CALLE 5 CON AV. BOLÍVAR, CASA 12", "URB. EL TRIGAL, CALLE LOS MANGOS No. 8",
              "SECTOR LA CANDELARIA, EDIF. ARAGUANEY, APTO 3B", "AV. LIBERTADOR, QTA. MI REFUGIO"]
BARRIOS = ["CHAPINERO ALTO", "CEDRITOS", "MODELIA", "LA SOLEDAD", "KENNEDY CENTRAL", "SALITRE", "EL POBLADO", "CENTRO"]
BLOOD = [("O", "+"), ("A", "+"), ("B", "+"), ("O", "-"), ("AB", "+"), ("A", "-")]

employee_rows = []
contract_rows = []
for i, p in enumerate(E):
    e = p["e"]
    colombia = e != 2
    pais, dpto, mpio = p["place"]
    rp, rd, rm = (57, 11, 1) if colombia else (58, 1, 1)
    if (pais, dpto, mpio) in (MED, CAL, BUC, MAN, NEI, PIT, VAL, BAR, BQT, TEQ) and rnd.random() < 0.5:
        rp, rd, rm = pais, dpto, mpio
    loca = rnd.choice([1, 2, 8, 10, 11]) if (rp, rd, rm) == (57, 11, 1) else 0
    user = (p["nom"].split()[0][0] + p["ape"].split()[0]).lower()
    for a, b in zip("áéíóúñü", "aeiouny"):
        user = user.replace(a, b)
    domain = "cafeandino.com.co" if e == 1 else "transllano.com.ve"
    box = f"{user}@{domain}"
    personal = f"{user}{p['birth'].year % 100}@{'gmail.com' if i % 3 else 'hotmail.com'}"
    if i % 11 == 5:
        personal = None  # no personal address on file
    mil = p["mil"]
    row = dict(COD_EMPR=e, TIP_DOCU=p["doc"], COD_EMPL=float(p["ide"]), PAI_EXPE=pais if pais in (57, 58) else rp,
               DTO_EXPE=dpto if pais in (57, 58) else rd, MPI_EXPE=mpio if pais in (57, 58) else rm,
               COD_INTE=f"{'CA' if e == 1 else 'TL'}-{i + 1:04d}", APE_EMPL=p["ape"], NOM_EMPL=p["nom"], NAC_IONA=p["nac"],
               PAI_EXTR=pais if pais not in (57, 58) else None, SEX_EMPL=p["sex"],
               CLA_LMIL=mil[0] if mil else None, NUM_LMIL=mil[1] if mil else None, DIS_LMIL=mil[2] if mil else None,
               PAI_NACI=pais, DTO_NACI=dpto, MPI_NACI=mpio, FEC_NACI=p["birth"], PAI_RESI=rp, DTO_RESI=rd, MPI_RESI=rm,
               LOC_RESI=loca, DIR_RESI=rnd.choice(STREETS_CO if colombia else STREETS_VE),
               BAR_RESI=rnd.choice(BARRIOS) if colombia else "LA CANDELARIA",
               TEL_RESI=f"(601) {rnd.randint(200, 799)} {rnd.randint(1000, 9999)}" if colombia else f"(0212) {rnd.randint(200, 999)} {rnd.randint(1000, 9999)}",
               TEL_MOVI=f"3{rnd.randint(0, 2)}{rnd.randint(0, 9)} {rnd.randint(100, 999)} {rnd.randint(1000, 9999)}" if colombia else f"0414 {rnd.randint(100, 999)} {rnd.randint(1000, 9999)}",
               EST_CIVI=p["civ"], PER_CARG=rnd.choice([0, 0, 1, 2, 3]), GRA_EDUC=rnd.choice(["BA", "TE", "UN", "ES"]),
               TIT_OBTE=rnd.choice(["BACHILLER ACADÉMICO", "TÉCNICO EN PROCESOS AGROINDUSTRIALES", "ADMINISTRADOR DE EMPRESAS", "CONTADOR PÚBLICO", "INGENIERO INDUSTRIAL"]),
               BOX_MAIL=box, EEE_MAIL=personal, TEL_TRAB=COMPANIES[e - 1]["TEL_EMPR"], REL_EMPL=p["rel"],
               FEC_EXPE=dt.date(p["birth"].year + 18, p["birth"].month, min(p["birth"].day, 28)),
               LOC_NACI=0, LOC_EXPE=0, SUS_PATR="N", FAM_EMPR="N", IND_REST="N", PAG_EXTE="N", IND_DISC="N")
    peo.insert("BI_EMPLE", row)
    g, f = BLOOD[i % len(BLOOD)]
    peo.insert("BI_DATAD", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), GRU_SANG=g, FAC_SANG="RH" + f,
                               EST_EMPL=f"1.{rnd.randint(55, 88)} M", EST_PESO=f"{rnd.randint(52, 95)} KG"))
    # Documents: the occupational medical certificate for everyone, the driving licence for drivers.
    peo.insert("BI_EMPDO", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), COD_DOCU=1010, NUM_DOCU=f"CMO-{2026}-{i + 101:04d}",
                               FEC_EXPE=D(2026, 1 + i % 11, 10), FEC_VENC=D(2027, 1 + i % 11, 10)))
    if any(c["extra"].get("driver") for c in p["contracts"]) or i % 7 == 0:
        peo.insert("BI_EMPDO", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), COD_DOCU=2, NUM_DOCU=f"LIC-{p['ide']}",
                                   FEC_EXPE=D(2023, 3, 1), FEC_VENC=D(2028, 3, 1)))
    if i % 4 == 1:
        peo.insert("BI_EMPDO", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), COD_DOCU=15, NUM_DOCU=f"TSA-{i + 500:05d}",
                                   FEC_EXPE=D(2026, 2, 20), FEC_VENC=D(2027, 2, 20)))
    peo.insert("BI_EDFOR", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), SEC_EDFO=1, NOM_ESPP=row["TIT_OBTE"], FOL_EDFO=f"F-{rnd.randint(1000, 9999)}",
                               NOM_INST=rnd.choice(["SENA", "UNIVERSIDAD NACIONAL DE COLOMBIA", "UNIVERSIDAD DE ANTIOQUIA", "UNIVERSIDAD CENTRAL DE VENEZUELA", "COLEGIO DISTRITAL"]),
                               FEC_GRAD=D(p["birth"].year + 22, 12, 5)))
    if p["photo"]:
        peo.insert("BI_FOEMP", dict(COD_EMPR=e, COD_EMPL=float(p["ide"]), FOT_EMPL=None))
    employee_rows.append((p, row))

# Contracts and everything that hangs on them.
rmt_hica = 0
hcto = 0
rmt_dias = 0
for p, emprow in employee_rows:
    e = p["e"]
    ide = float(p["ide"])
    for k in p["contracts"]:
        path = k["path"]
        codes = node_codes(e, *path)
        niv = codes + [None] * (7 - len(codes))
        start, end = k["start"], k["end"]
        active = k["acti"] == "A"
        fixed = k["tip"] in ("F", "S", "C")
        ppru = start + dt.timedelta(days=60 if not fixed else min(60, max(7, ((end or start) - start).days // 5)))
        sal = float(k["salary"])
        colombia = e != 2
        fix1 = 0.0
        if k["carg"] in ("EJC001", "GER001", "DGH001"):
            fix1 = 400000.0 if colombia else 800.0
        row = dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], TIP_CONT=k["tip"], TIP_REMU="F", POR_REMU=100.0, MAN_TURN="N",
                   ROT_TURN="N", COD_TURN=2 if k["gpro"] == 2 else 1, COD_GTUR=1, TIP_SALA="I" if sal >= 13 * 1423500 else "O",
                   FEC_CONT=start - dt.timedelta(days=3), FEC_INGR=start, FEC_VENC=end, TIP_RETE="1", IND_SIND="N",
                   COD_CARG=k["carg"], COD_ESCA="E01" if k["gpro"] == 1 and sal > 8e6 else ("E02" if k["gpro"] == 1 else "E04"),
                   COD_CENP=k["cenp"], COD_CCOS=k["ccos"], FOR_PAGO="C", MAR_TARJ="S", IND_ACTI=k["acti"],
                   FEC_NOMB=start, RES_NOMB=f"RES-{start.year}-{int(ide) % 1000:03d}", FEC_POSE=start,
                   COD_MDEJ=k["extra"].get("mdej"), FEC_DEJA=end if not active else None, RES_DEJA=None,
                   COD_TNOM=k["tnom"], COD_GPRO=k["gpro"], TIP_PENS="N", REG_CESA="L", FEC_VACA=start, FEC_ANTI=start,
                   SUE_BASI=sal, FEC_SUEL=max(start, D(2026, 1, 1)), SUE_ANTE=round(sal / 1.095, -3) if colombia else round(sal / 1.3),
                   CON_FIJ1=fix1, FEC_FIJ1=start if fix1 else None, ANT_FIJ1=fix1 * 0.9 if fix1 else 0.0,
                   CON_FIJ2=150000.0 if k["carg"] == "EJC001" else 0.0, FEC_FIJ2=None, ANT_FIJ2=0.0,
                   CON_FIJ3=0.0, FEC_FIJ3=None, ANT_FIJ3=0.0,
                   COD_ARBO=1, IDE_ARBO="OR", COD_NIV1=niv[0], COD_NIV2=niv[1], COD_NIV3=niv[2], COD_NIV4=None,
                   COD_NIV5=None, COD_NIV6=None, COD_NIV7=None, RMT_NIVE=node(e, *path),
                   OBS_ERVA=k["extra"].get("obra"), COD_AREA=1 if k["gpro"] == 1 else 3, FOL_CONT=f"FOLIO-{k['nro']}",
                   COM_FLEX="N", VAL_COMP=0.0, CAS_CONT=0, FEC_REVI=D(2026, 1, 15), COD_CARE="ADM" if k["gpro"] == 1 else ("DOC" if k["gpro"] == 4 else "OPE"),
                   SUS_PATR="N", TIP_CNFJ=k["cnfj"], FEC_PPRU=ppru, EXN_NOCP="N", EJE_CONT="P" if k["gpro"] != 1 else ("T" if int(ide) % 3 == 0 else "P"),
                   MOD_ALID="M" if k["extra"].get("driver") else ("A" if k["gpro"] == 1 else "S"), RMT_PLAN=None)
        con.insert("NM_CONTR", row)

        # Accounts with entities: health, pension, risk, family fund, bank.
        kinds = ENTITIES[e]
        for kind in ("EPS", "AFP", "ARP", "CCF", "BAN"):
            if kind not in kinds:
                continue
            code = kinds[kind][int(ide) % len(kinds[kind])][0]
            sucu = 0
            if kind == "BAN" and p["ide"] == 1077852963:
                code, sucu = 9, 4  # an account only with a branch of its bank
            con.insert("NM_CUENT", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], TIP_ENTI=kind, COD_ENTI=code, COD_SUCU=sucu,
                                        NRO_CUEN=(f"{rnd.randint(100, 999)}-{rnd.randint(100000, 999999)}-{rnd.randint(10, 99)}" if kind == "BAN" else f"{kind}-{int(ide)}"),
                                        CLA_CUEN=("AHORROS" if int(ide) % 2 else "CORRIENTE") if kind == "BAN" else None, FEC_INIC=start))
        if colombia and int(ide) % 5 == 0:
            con.insert("NM_CUENT", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], TIP_ENTI="AFC", COD_ENTI=1, COD_SUCU=0,
                                        NRO_CUEN=f"AFC-{int(ide)}", FEC_INIC=start))

        # Extensions of fixed-term contracts, latest first in the queries.
        n = k["extra"].get("prorr", 0)
        if n:
            first_end = start + (end - start) / (n + 1)
            span = end - start
            prev_end = add_months(start, 12 // (n + 1) if n < 3 else 3) - dt.timedelta(days=1)
            cur_start = prev_end + dt.timedelta(days=1)
            seg = (end - cur_start) / n
            for s in range(1, n + 1):
                new_end = end if s == n else (cur_start + seg - dt.timedelta(days=1))
                con.insert("NM_PRORR", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_PROR=s, FEC_VEAN=prev_end, TIP_COAN=k["tip"],
                                            TIP_CONT=k["tip"], FEC_INIC=cur_start, FEC_FINA=new_end,
                                            FEC_PROR=prev_end - dt.timedelta(days=30), NRO_RESO=f"PR{k['nro'].replace('-', '')}-{s}", EST_PROR="A", EST_PROC="T",
                                            OBS_MOTI=rnd.choice(["Prórroga por necesidades del servicio", "Renovación acordada por las partes",
                                                                 "Prórroga automática por falta de preaviso"])))
                prev_end = new_end
                cur_start = new_end + dt.timedelta(days=1)

        # Position history: earlier positions before the current one.
        for old in k["extra"].get("hicar", ()):
            rmt_hica += 1
            con.insert("NM_HICAR", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], RMT_HICA=rmt_hica, COD_CARG=old,
                                        FEC_CAMB=start + dt.timedelta(days=200 * rmt_hica % 900), SUE_BASI=sal * 0.8))
        if k["extra"].get("hicar"):
            rmt_hica += 1
            con.insert("NM_HICAR", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], RMT_HICA=rmt_hica, COD_CARG=k["carg"],
                                        FEC_CAMB=D(2025, 3, 1), SUE_BASI=sal))

        # Work execution and modality history.
        con.insert("NM_HEJEC", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_HEJE=1, EJE_CONT="P", MOD_ALID=row["MOD_ALID"], FEC_MOVI=start))
        if row["EJE_CONT"] == "T":
            con.insert("NM_HEJEC", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_HEJE=2, EJE_CONT="T", MOD_ALID="A", FEC_MOVI=D(2024, 2, 1)))

        if not active:
            continue

        # Monthly accruals of the last twelve months.
        for m in range(12):
            month = add_months(D(2025, 12, 1), m)
            cut = month_end(month.year, month.month)
            if cut < start:
                continue
            paid = sal
            if month.year == start.year and month.month == start.month:
                paid = sal * (30 - min(start.day, 30) + 1) / 30
            con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=1, FEC_ACUM=cut, VAL_ACUM=round(paid), CAN_ACUM=30))
            if fix1:
                con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=3, FEC_ACUM=cut, VAL_ACUM=fix1, CAN_ACUM=30))
            if colombia and sal <= 2 * 1423500:
                con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=2, FEC_ACUM=cut, VAL_ACUM=200000, CAN_ACUM=30))
            if k["gpro"] == 2:
                con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=5, FEC_ACUM=cut,
                                            VAL_ACUM=round(sal / 240 * 1.25 * rnd.randint(4, 22)), CAN_ACUM=8))
                if k["carg"] in ("OPT001", "CND001"):
                    con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=6, FEC_ACUM=cut,
                                                VAL_ACUM=round(sal / 240 * 0.35 * rnd.randint(10, 40)), CAN_ACUM=20))
            if k["carg"] == "EJC001":
                con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=8, FEC_ACUM=cut,
                                            VAL_ACUM=round(rnd.randint(6, 25) * 100000), CAN_ACUM=1))
            con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=30, FEC_ACUM=cut, VAL_ACUM=round(paid * 0.04), CAN_ACUM=1))
            con.insert("NM_ACUMU", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CONC=31, FEC_ACUM=cut, VAL_ACUM=round(paid * 0.04), CAN_ACUM=1))

        # Vacations for contracts older than a year.
        if start <= D(2025, 6, 30):
            rmt_dias += 1
            year_start = D(2025, start.month, min(start.day, 28))
            dis1 = D(2026, (int(ide) % 10) + 1, 1 + int(ide) % 20)
            while dis1.weekday() >= 5:
                dis1 += dt.timedelta(days=1)
            dis2 = dis1 + dt.timedelta(days=20)
            con.insert("NM_DIASN", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], RMT_DIAS=rmt_dias, COD_CONC=15,
                                        FEC_DESD=dis1, FEC_HAST=dis2, NUM_DIAS=15))
            con.insert("NM_VACAC", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_VACA=1, FEC_CAU1=year_start,
                                        FEC_CAU2=add_months(year_start, 12) - dt.timedelta(days=1), FEC_DIS1=dis1, FEC_DIS2=dis2,
                                        FEC_REGR=dis2 + dt.timedelta(days=1), DIA_PAGT=15.0))

        # Pending entries: housing loan instalments for a few.
        if int(ide) % 4 == 0:
            con.insert("NM_NOVED", dict(COD_EMPR=e, COD_CONC=40, COD_EMPL=ide, NRO_CONT=k["nro"],
                                        VAL_CUOT=150000.0 if colombia else 250.0, VAL_TOTA=5400000.0 if colombia else 9000.0))

        # Contract variables.
        con.insert("NM_DECON", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_VARI="BONPERM", VAL_VARI="SI" if sal > 3e6 else "NO"))
        con.insert("NM_DECON", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_VARI="JORNADA", VAL_VARI="48 HORAS SEMANALES" if k["gpro"] != 4 else "16 HORAS SEMANALES"))
        con.insert("NM_DECON", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_VARI="DOTACION", VAL_VARI="3 ENTREGAS AL AÑO" if sal <= 2 * 1423500 or not colombia else "NO APLICA"))

        # Temporary assignment to a higher position.
        if k["extra"].get("encargo"):
            con.insert("NM_ENCAR", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_ENCA=1, COD_CARR=k["extra"]["encargo"][0],
                                        FEC_INIC=D(2026, 11, 1), FEC_FINA=D(2027, 1, 31), SUE_BASR=5200000.0, COD_CARG=k["carg"],
                                        SUE_BASI=sal, IND_ESTA="A"))

        # Teaching contracts: load and schedule.
        t = k["extra"].get("teach")
        if t:
            cado, hours, period, centre, area = t
            con.insert("NM_DHODO", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], COD_CADO=cado, HOR_SEMA=hours, PER_ACAD=period,
                                        COD_CENT=centre, COD_AREA=area))
            subjects = ["BAR-101", "BAR-205"] if area == 1 else ["CAT-110"]
            for s, subj in enumerate(subjects, start=1):
                con.insert("NM_DDHOD", dict(COD_EMPR=e, COD_EMPL=ide, NRO_CONT=k["nro"], SEC_DHOD=s, COD_ASIG=subj,
                                            HIN_DIUR="08:00" if s == 1 else "14:00", HFI_DIUR="12:00" if s == 1 else "18:00", INT_DIUR="4 HORAS",
                                            HIN_NOCT="18:30" if s == 2 else "", HFI_NOCT="21:30" if s == 2 else "", INT_NOCT="3 HORAS" if s == 2 else "",
                                            COD_GRUP=f"G{s}0{area}", DIA_SEMA="LUNES, MIÉRCOLES Y VIERNES" if s == 1 else "MARTES Y JUEVES",
                                            HOR_CONT=hours // len(subjects), NUM_SEME=2, COD_SUBG=f"SG{s}", NOM_JORN="DIURNA" if s == 1 else "MIXTA",
                                            FEC_INIC=start, FEC_FINA=end))

        # Driver record and its history.
        drv = k["extra"].get("driver")
        if drv:
            tip, serv, plate, gafi = drv
            con.insert("NM_CDTOR", dict(COD_EMPR=e, COD_CTOR=ide, TIP_CTOR=tip, COD_SBAS=serv, VEH_PLAC=plate, COD_GAFI=gafi))
            if p["ide"] != 16789012:  # one driver without history
                history = [("2" if tip != "2" else "1", (serv % 4) + 1, VEHICLES[(int(ide) + 1) % len(VEHICLES)][0], (gafi % 3) + 1, D(2019, 3, 1)),
                           (tip, serv, plate, gafi, D(2024, 5, 1))]
                if p["ide"] == 17890123:  # a driver whose history never changed type
                    history = [(tip, (serv % 4) + 1, plate, gafi, D(2020, 1, 1)), (tip, serv, plate, gafi, D(2024, 5, 1))]
                for htip, hserv, hplate, hgafi, hdate in history:
                    hcto += 1
                    con.insert("NM_HCTOR", dict(COD_EMPR=e, COD_CTOR=ide, RMT_HCTO=hcto, TIP_CTOR=htip, COD_SBAS=hserv, VEH_PLAC=hplate,
                                                COD_GAFI=hgafi, FEC_HCTO=hdate))

for s in (gen, emp, peo, con):
    s.write()

# --------------------------------------------------------------------------
# Templates (rich text), mail settings and files

RTF_HEAD = (r"{\rtf1\ansi\ansicpg1252\deff0\deflang9226{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset0 Times New Roman;}}"
            r"{\colortbl ;\red0\green0\blue0;\red92\green58\blue33;}" "\n"
            r"\viewkind4\uc1\pard\sa120\sl276\slmult1\qj\f0\fs22 ")


def rtf_escape(text):
    out = []
    for ch in text:
        o = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif o < 128:
            out.append(ch)
        else:
            try:
                b = ch.encode("cp1252")
                out.append("\\'%02x" % b[0])
            except UnicodeEncodeError:
                out.append("\\u%d?" % (o if o < 32768 else o - 65536))
    return "".join(out)


def to_rtf(paragraphs):
    """paragraphs: list of (style, text); style in 'title', 'center', 'bold', 'p', 'small', 'sign'.
    **text** inside a paragraph is bold."""
    body = []
    for style, text in paragraphs:
        parts = text.split("**")
        runs = []
        for j, part in enumerate(parts):
            esc = rtf_escape(part)
            runs.append(("\\b " + esc + "\\b0 ") if j % 2 else esc)
        t = "".join(runs)
        if style == "title":
            body.append(r"\pard\sa200\qc\b\fs28 " + t + r"\b0\fs22\par")
        elif style == "center":
            body.append(r"\pard\sa120\qc " + t + r"\par")
        elif style == "bold":
            body.append(r"\pard\sa120\qj\b " + t + r"\b0\par")
        elif style == "small":
            body.append(r"\pard\sa60\qj\fs18 " + t + r"\fs22\par")
        elif style == "sign":
            body.append(r"\pard\sa0\ql " + t + r"\par")
        else:
            body.append(r"\pard\sa120\sl276\slmult1\qj " + t + r"\par")
    return RTF_HEAD + "\n" + "\n".join(body) + "\n}\n"


T = {}
T["contrato_termino_fijo"] = [
    ("title", "CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO FIJO"),
    ("center", "Contrato No. <<nrocont>> — <<tipcont>> (<<tipcnfj>>)"),
    ("p", "Entre los suscritos, de una parte **<<nomempr>>**, sociedad identificada con NIT <<nitempr>>, domiciliada en <<dirempr>>, teléfono <<telempr>>, quien en adelante se denominará EL EMPLEADOR, y de la otra **<<nomempl>> <<apeempl>>**, mayor de edad, identificado(a) con <<Tipdocu>> No. <<codempl>> expedida en <<mpiexpe>>, nacido(a) en <<mpinaci>> el <<fecnaci>>, de estado civil <<estcivi>>, domiciliado(a) en <<dirresi>>, barrio <<barresi>>, <<mpiresi>> (<<dtoresi>>), teléfono <<telresi>>, celular <<telmovi>>, quien en adelante se denominará EL TRABAJADOR, se ha celebrado el presente contrato individual de trabajo, regido por las siguientes cláusulas:"),
    ("p", "**PRIMERA. OBJETO.** EL EMPLEADOR contrata los servicios personales de EL TRABAJADOR para desempeñar el cargo de **<<nomcarg>>** (código <<codcarn>>, <<nomcarn>>), grado <<gracarg>>, adscrito al centro de costos <<nomccos>> (<<codccos>>), en el centro de trabajo <<nomcenp>> de la unidad <<depend>>. Las funciones del cargo son: <<funcarg>>"),
    ("p", "**SEGUNDA. DURACIÓN.** El presente contrato se celebra por el término fijo comprendido entre el <<fcingrc>> y el <<fcvencc>>, es decir, desde el <<fcingtx>> hasta el <<fcventx>>. El período de prueba será hasta el <<fcpepru>> (<<fcpeptx>>). Si ninguna de las partes avisa por escrito a la otra su determinación de no prorrogarlo con una antelación no inferior a treinta (30) días, se entenderá renovado por un período igual al inicialmente pactado."),
    ("p", "**TERCERA. REMUNERACIÓN.** EL EMPLEADOR pagará a EL TRABAJADOR un salario mensual de **<<suebasi>>** (<<sbasitx>>), pagadero en la nómina <<nomtnom>>, más un auxilio fijo de <<confij1>> (<<cnfj1tx>>), para un total mensual de <<suefijo>> (<<sfijotx>>). El auxilio de transporte legal vigente es de <<subtran>>. El salario anterior del cargo era de <<sbasant>> (<<sbanttx>>)."),
    ("p", "**CUARTA. JORNADA.** EL TRABAJADOR cumplirá la jornada <<codcont JORNADA>><<nomcont JORNADA>>: <<valcont JORNADA>>, en el turno <<Nomturn>>, con modalidad de ejecución <<ejecont>> y modalidad de trabajo <<modalid>>."),
    ("p", "**QUINTA. SEGURIDAD SOCIAL.** EL TRABAJADOR queda afiliado a la EPS <<epsenti>> desde el <<fecieps>>, al fondo de pensiones <<afpenti>>, a la administradora de riesgos laborales <<arpenti>> desde el <<feciarp>> y a la caja de compensación familiar <<ccfenti>>. Su salario se consignará en la cuenta <<clacuba>> No. <<numcueb>> del banco <<nombanc>> (<<sucbanc>>)."),
    ("p", "**SEXTA. OBLIGACIONES.** Son obligaciones especiales de EL TRABAJADOR: poner al servicio de EL EMPLEADOR toda su capacidad normal de trabajo; cumplir el reglamento interno de trabajo y el de higiene y seguridad industrial; guardar absoluta reserva sobre la información de la empresa; y conservar en buen estado los instrumentos y útiles que le sean facilitados."),
    ("p", "**SÉPTIMA. DATOS DE CONTACTO.** Las comunicaciones se enviarán a los correos <<boxmail>> y <<eeemail>>."),
    ("p", "Para constancia se firma en dos ejemplares del mismo tenor, en Bogotá D.C., a los <<fcsistx>>."),
    ("sign", "<<imfir1g>>"),
    ("sign", "EL EMPLEADOR"),
    ("sign", ""),
    ("sign", "__________________________________"),
    ("sign", "EL TRABAJADOR: <<nomempl>> <<apeempl>> — <<Tipdocu>> <<codempl>>"),
]
T["contrato_indefinido"] = [
    ("title", "CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO INDEFINIDO"),
    ("p", "Entre **<<nomempr>>**, NIT <<nitempr>>, y **<<nomempl>> <<apeempl>>**, identificado(a) con la cédula No. <<codempl>> de <<lugexpe>>, código interno <<codinte>>, se celebra el presente contrato de trabajo a término indefinido, que inicia el <<fcingrc>>, con fecha de antigüedad reconocida el <<fecanti>> y fecha de nombramiento el <<fecnomb>> según resolución <<resnomb>>."),
    ("p", "**CARGO.** EL TRABAJADOR desempeñará el cargo de <<nomcarg>>, escala salarial <<nomesca>> (<<codesca>>), tipo de salario <<tipsala>>, carrera <<nomcare>>, dentro de la estructura <<nomniv1>> / <<nomniv2>> / <<nomniv3>>, área <<nomarea>> (<<codare2>>). Su cargo anterior fue <<ncargan>> (<<cargant>>); jefe inmediato: <<jefinme>> <<NomJefI>>."),
    ("p", "**SALARIO.** Se pacta un salario básico mensual de <<suebasi>> (<<sbasitx>>). El promedio de lo devengado en el último año es de <<sueprom>> (<<spromtx>>), y el salario promedio mensual con factores variables es de <<slrpmen>> (<<slrpmtx>>). El promedio certificado por el servidor de nómina es de <<provari>> (<<monescr>>), equivalente a <<prosuel>> anuales. Total de conceptos fijos: <<totconf>>."),
    ("p", "**AUXILIOS.** El concepto de transporte es <<nomsubt>> y el de alimentación <<nomalim>>. <<ProPago 12>>La cuota vigente del préstamo de vivienda es de <<provalc>> (<<pronomc>>)."),
    ("p", "**BENEFICIARIOS.** Para efectos de los beneficios convencionales se reconoce el parentesco <<nompare>> (código <<codpare>>)."),
    ("p", "**HISTORIA LABORAL.** A continuación se relacionan los contratos del trabajador con la empresa:"),
    ("p", "<<lihicon>>"),
    ("p", "Historia de ejecución del contrato: <<hejecont>> — modalidades: <<hmodali>> — fechas de movimiento: <<fecmovi>>."),
    ("p", "Se firma en la ciudad de Bogotá D.C., <<fecfirm>>."),
    ("sign", "<<imfir1g>>"),
    ("sign", "<<imfir2g>>"),
]
T["otrosi_salarial"] = [
    ("title", "OTROSÍ No. <<secpror>> AL CONTRATO DE TRABAJO No. <<nrocont>>"),
    ("p", "Entre **<<nomempr>>** y **<<nomempl>> <<apeempl>>** (<<codempl>>) se acuerda modificar el contrato de trabajo suscrito el <<fcingrc>>, en los siguientes términos:"),
    ("p", "**PRIMERO.** A partir del <<fecsuel>> el salario básico mensual será de <<suebasi>> (<<sbasitx>>). El auxilio de rodamiento se ajusta desde el <<fecnfj1>> a <<confij1>> (antes <<cnfij1a>>, <<cfj1atx>>); el concepto fijo 2 desde el <<fecnfj2>> a <<confij2>> (<<cnfj2tx>>) y el concepto fijo 3 desde el <<fecnfj3>> a <<confij3>> (<<cnfj3tx>>)."),
    ("p", "**SEGUNDO.** La vigencia del contrato se prorroga: la fecha de vencimiento anterior era el <<fecvean>>; la prórroga corre desde el <<FECINIC>> hasta el <<FECFINA>>."),
    ("p", "**TERCERO.** Las comisiones por ventas se liquidarán según la siguiente tabla:"),
    ("p", "<<tablaag>>"),
    ("p", "Historia de prórrogas del contrato:"),
    ("p", "<<hispror>>"),
    ("p", "Las demás cláusulas del contrato continúan vigentes. Se firma a los <<fcsistx>>."),
    ("sign", "<<imfir1g>>"),
]
T["traslado"] = [
    ("title", "COMUNICACIÓN DE TRASLADO"),
    ("p", "Bogotá D.C., <<fecsist>>"),
    ("p", "Señor(a)\n**<<nomempl>> <<apeempl>>**\n<<nomcarg>>\nCiudad"),
    ("p", "Respetado(a) señor(a):"),
    ("p", "Por necesidades del servicio le comunicamos que a partir de la fecha será trasladado(a) al centro de trabajo **<<nomcenp>>** (código <<codcenp>>), ubicado en <<nommpto>>, conservando su cargo de <<nomcarg>>, su salario de <<suebasi>> y demás condiciones contractuales. Su unidad de destino es <<nomunif>>, dependencia <<nompnif>>, opción <<nomopci>>; departamento del centro <<nmbdpce>>, municipio <<nmbmce>>. Cargo de planta: <<tipcarg>>; funciones del plan: <<funpla>> / <<funhpla>>; estado de la planta: <<estplan>>."),
    ("p", "El encargo vigente: <<codcarr>> <<nomcarr>> (grado <<gracaen>>) desde el <<Fecienc>> hasta el <<Fecfenc>>, con asignación de <<suebasr>>; cargo de origen <<codcaen>> con salario <<suebaenc>>."),
    ("p", "Cordialmente,"),
    ("sign", "<<imfir1g>>"),
    ("sign", "DIRECCIÓN DE GESTIÓN HUMANA"),
]
T["terminacion_contrato"] = [
    ("title", "TERMINACIÓN DEL CONTRATO DE TRABAJO"),
    ("p", "Bogotá D.C., <<fecsist>>"),
    ("p", "Señor(a) **<<nomempl>> <<apeempl>>**, identificado(a) con <<Tipdocu>> No. <<codempl>>."),
    ("p", "Nos permitimos informarle que su contrato de trabajo No. <<nrocont>>, vigente desde el <<fcingrc>>, terminó el <<fcdejac>> (<<fcdejtx>>) por la causa <<codmdej>> — <<nommdej>>."),
    ("p", "Le solicitamos presentarse en la oficina de Gestión Humana para la entrega del paz y salvo y la liquidación de sus prestaciones sociales. Recuerde practicarse el examen médico de egreso dentro de los cinco (5) días siguientes."),
    ("p", "Atentamente,"),
    ("sign", "<<imfir1g>>"),
]
T["constancia_sin_logo"] = [
    ("title", "CONSTANCIA DE VACACIONES"),
    ("p", "La Dirección de Gestión Humana de <<nomempr>> hace constar que el(la) trabajador(a) <<nomempl>> <<apeempl>>, identificado(a) con cédula No. <<codempl>>, disfrutó de sus vacaciones correspondientes al período causado entre el <<feccau1>> y el <<feccau2>>, desde el <<fecdis1>> hasta el <<fecdis2>>, con <<diapagt>> días hábiles pagados, debiendo reintegrarse el <<fecregr>>. Su próximo día hábil de vacaciones sería el <<fecnvac>>."),
    ("p", "Datos personales: sexo <<grusang>><<facsang>> (grupo sanguíneo), residencia <<lugresi>>, estado civil <<estcivd>>, tarjeta de transporte <<tracort>>, documento alfanumérico <<dctalfa>>."),
    ("p", "Se expide el <<feccomp>>."),
    ("sign", "<<imfir2g>>"),
]
T["preaviso_vencimiento"] = [
    ("title", "PREAVISO DE TERMINACIÓN DEL CONTRATO A TÉRMINO FIJO"),
    ("p", "<<fecsist>>"),
    ("p", "Señor(a)\n**<<nomempl>> <<apeempl>>**\nCargo: <<nomcarg>>\nContrato No. <<nrocont>>"),
    ("p", "De conformidad con el artículo 46 del Código Sustantivo del Trabajo, le informamos con la antelación legal que su contrato de trabajo a término fijo, cuya fecha de vencimiento es el **<<fecevec>>**, no será prorrogado. Le agradecemos confirmar el recibo de esta comunicación a más tardar el **<<fecrvec>>**."),
    ("p", "Agradecemos los servicios prestados a la compañía."),
    ("sign", "<<imfir1g>>"),
    ("sign", "Recibido: ______________________  Fecha: ____________"),
]
T["entrega_dotacion"] = [
    ("title", "ACTA DE ENTREGA DE DOTACIÓN"),
    ("p", "<<dotcion>>En cumplimiento del artículo 230 del Código Sustantivo del Trabajo, <<nomempr>> hace entrega a <<nomempl>> <<apeempl>> (<<codempl>>), cargo <<nomcarg>>, de los elementos de dotación que se relacionan a continuación, correspondientes a la entrega <<valcont DOTACION>>:"),
    ("p", "El trabajador se compromete a usar la dotación durante su jornada y a conservarla en buen estado."),
    ("sign", "Firma del trabajador: ______________________"),
]
T["entrega_epp"] = [
    ("title", "REGISTRO DE ENTREGA DE ELEMENTOS DE PROTECCIÓN PERSONAL"),
    ("p", "<<itemchk>>Trabajador: <<nomempl>> <<apeempl>> — Documento <<codempl>> — Área: <<nomccos>>. Certificado de <<docadic 15>><<nomadic>> (documento <<nroadic>>) vigente."),
    ("p", "Declaro que recibí los elementos de protección personal relacionados, que fui capacitado(a) en su uso correcto y que reportaré su deterioro para la reposición oportuna."),
]
T["certificado_laboral"] = [
    ("title", "CERTIFICADO LABORAL"),
    ("center", "EL SUSCRITO DIRECTOR DE GESTIÓN HUMANA DE <<nomempr>>\nNIT <<nitempr>>"),
    ("center", "CERTIFICA:"),
    ("p", "Que <<neginic>><<nomempl>> <<apeempl>><<negfina>>, identificado(a) con <<Tipdocu>> No. <<codempl>>, labora en esta compañía desde el <<fcingrc>>, mediante contrato <<tipcont>>, desempeñando el cargo de <<nomcarg>>, con un salario básico mensual de <<suebasi>> (<<sbasitx>>)."),
    ("p", "El trabajador presta sus servicios en misión para la empresa usuaria <<emprusu>>, NIT <<ntempus>>, dirección <<drempus>>, teléfono <<tlempus>>."),
    ("p", "La presente certificación se expide a solicitud del interesado el <<fecexpe>> (<<fecactu>>).<<conpagP>>"),
    ("sign", "<<imfir1g>>"),
    ("sign", "JORGE IVÁN CARDONA RUIZ"),
    ("sign", "Director de Gestión Humana"),
]
T["certificado_destinatario"] = [
    ("title", "CERTIFICACIÓN LABORAL"),
    ("p", "<<conpagE>>La Gerencia de Recursos Humanos de <<nomempr>>, RIF <<nitempr>>, hace constar que el(la) ciudadano(a) **<<nomempl>> <<apeempl>>**, titular de la cédula de identidad No. <<codempl>>, presta sus servicios en esta empresa desde el <<fcingrc>> como <<nomcarg>>, devengando un salario mensual de <<suebasi>> (<<sbasitx>>)."),
    ("p", "Datos del conductor: tipo <<tipctor>> (<<tpctran>>), servicio <<codsbas>> <<nomsbas>> (anterior <<cdsbasa>> <<nmsbasa>>), vehículo placa <<vehplac>> número interno <<vehnint>>, propietario <<ideprop>> <<nomprop>> (anterior <<ideproa>> <<nomproa>>, placa <<vhplaca>>, número <<vhninta>>), grupo <<codgafi>> <<nomgafi>> (anterior <<cdgafia>> <<nmgafia>>)."),
    ("p", "Constancia que se expide en Caracas, a los <<fcsistx>>."),
    ("sign", "<<imfir1g>>"),
]
T["contrato_catedra"] = [
    ("title", "CONTRATO DE CÁTEDRA — ACADEMIA DEL CAFÉ"),
    ("p", "Entre <<nomempr>> y <<nomempl>> <<apeempl>> (<<codempl>>) se celebra contrato de cátedra para el período académico <<Peracad>>, en la categoría <<Codcado>>, con <<Horsema>> horas semanales, en el centro <<codcent>>, área <<codarea>>, departamento <<coddpto>>."),
    ("p", "Asignatura <<CODASIG>>; horario diurno de <<HINDIUR>> a <<HFIDIUR>> (<<INTDIUR>>), nocturno de <<HINNOCT>> a <<HFINOCT>> (<<INTNOCT>>); grupo <<CODGRUP>>, días <<DIASEMA>>, horas contratadas <<HORCONT>>, semestre <<NUMSEME>>, subgrupo <<CODSUBG>>, jornada <<NOMJORN>>. Fecha de revisión: <<Fecrevi>>."),
    ("p", "Folio del contrato: <<folcont>>; especialidad: <<nomespp>> (folio <<foledfo>>); niveles: <<nomniv4>> <<nomniv5>> <<nomniv6>> <<nomniv7>>."),
    ("sign", "<<imageag>>"),
]

T["anexo_datos_contrato"] = [
    ("center", "<<imageng>>"),
    ("title", "ANEXO DE DATOS DEL CONTRATO No. <<nrocont>><<mraguag>>"),
    ("p", "Trabajador: **<<nomempl>> <<apeempl>>**, identificación <<codempl>>."),
    ("p", "**VIGENCIA.** Ingreso registrado el <<fecingr>> (<<fecints>>). Última prórroga: desde el <<fecinic>> hasta el <<fecfina>>. Fecha de retiro, si la hubo: <<fecrets>>."),
    ("p", "**NÓMINA.** Clase de nómina <<codtnom>> (<<nomtnom>>), grupo de turnos <<codgtur>>, fondo de ahorro para el fomento de la construcción <<afcenti>>."),
    ("p", "Este anexo hace parte integral del contrato de trabajo y se expide el <<fecsist>>."),
    ("sign", "<<imfir1g>>"),
]

for name, paras in T.items():
    text = [(s, t.replace("\n", "\\line ")) for s, t in paras]
    rtf = to_rtf([(s, t) for s, t in text]).replace("\\\\line ", "\\line ")
    with open(os.path.join(TEMPLATES, name + ".rtf"), "w", encoding="ascii") as f:
        f.write(rtf)

SRV = "D:\\Quelvo\\Plantillas\\"
PIC = {1: dict(logo=SRV + "Imagenes\\logo_cafe_andino.png", fir1=SRV + "Firmas\\firma_gestion_humana_andino.jpg",
               fir2=SRV + "Firmas\\firma_representante_andino.png", marc=SRV + "Imagenes\\marca_agua_andino.jpg",
               cabe=SRV + "Imagenes\\encabezado_andino.png", piep=SRV + "Imagenes\\pie_pagina_andino.png"),
       2: dict(logo=SRV + "Imagenes\\logo_transllano.png", fir1=SRV + "Firmas\\firma_rrhh_transllano.jpg",
               fir2=SRV + "Firmas\\firma_presidente_transllano.png", marc=SRV + "Imagenes\\marca_agua_transllano.jpg",
               cabe=SRV + "Imagenes\\encabezado_transllano.png", piep=SRV + "Imagenes\\pie_pagina_transllano.png")}
TABLE = SRV + "Tablas\\tabla_comisiones.xlsx"

# (company, code, name, kind, template, salary text, options)
TEMPLATE_ROWS = [
    (1, 1, "CONTRATO A TÉRMINO FIJO", "C", "contrato_termino_fijo", "Salario básico de <<suebasi>> (<<sbasitx>>) pagadero por mensualidades vencidas.", dict(logo=True, fir1=True, marc=True)),
    (1, 2, "CONTRATO A TÉRMINO INDEFINIDO", "C", "contrato_indefinido", "Salario mensual de <<suebasi>> más auxilio de <<confij1>>.", dict(logo=True, fir1=True, fir2=True)),
    (1, 3, "OTROSÍ DE AJUSTE SALARIAL Y PRÓRROGA", "A", "otrosi_salarial", None, dict(logo=True, fir1=True, table=True, cabe=True, piep=True)),
    (1, 4, "COMUNICACIÓN DE TRASLADO", "X", "traslado", None, dict(logo=True, fir1=True, cabe=True)),
    (1, 5, "TERMINACIÓN DE CONTRATO", "R", "terminacion_contrato", None, dict(logo=True, fir1=True)),
    (1, 6, "CONSTANCIA DE VACACIONES", "G", "constancia_sin_logo", None, dict(fir2=True, piep=True)),
    (1, 7, "PREAVISO DE VENCIMIENTO DE CONTRATO", "V", "preaviso_vencimiento", None, dict(logo=True, fir1=True, marc=True)),
    (1, 8, "ACTA DE ENTREGA DE DOTACIÓN", "Q", "entrega_dotacion", None, dict(logo=True)),
    (1, 9, "ENTREGA DE ELEMENTOS DE PROTECCIÓN PERSONAL", "D", "entrega_epp", None, dict(logo=True)),
    (1, 10, "CERTIFICADO LABORAL", "L", "certificado_laboral", None, dict(logo=True, fir1=True, marc=True, cabe=True, piep=True)),
    (1, 11, "CERTIFICADO LABORAL CON DESTINATARIO", "N", "certificado_destinatario", None, dict(logo=True, fir1=True)),
    (1, 12, "CARTA GENERAL DE CÁTEDRA", "T", "contrato_catedra", None, dict(logo=True, adic=True)),
    (1, 13, "ANEXO DE DATOS DEL CONTRATO", "T", "anexo_datos_contrato", None, dict(logo=True, fir1=True, marc=True)),
    (2, 1, "CONTRATO DE TRABAJO A TIEMPO DETERMINADO", "C", "contrato_termino_fijo", "Salario mensual de <<suebasi>> (<<sbasitx>>).", dict(logo=True, fir1=True)),
    (2, 2, "CONSTANCIA DE TRABAJO", "L", "certificado_laboral", None, dict(logo=True, fir1=True, cabe=True, piep=True)),
    (2, 3, "CONSTANCIA DE TRABAJO CON DESTINATARIO", "N", "certificado_destinatario", None, dict(logo=True, fir1=True, marc=True)),
    (2, 4, "PREAVISO DE VENCIMIENTO", "V", "preaviso_vencimiento", None, dict(logo=True, fir1=True)),
]

tpl = Script("50-plantillas.sql", "Demo data: report templates, template items, mail settings and messages.")
load_lines = ["# Demo files: template texts, company logos, employee photos and the server file store.",
              "# Written by db/generator/make_demo.py.", ""]
margins = {"C": (2.0, 2.0, 1.5, 1.5), "V": (3.0, 3.0, 2.5, 2.0), "L": (2.5, 2.5, 3.0, 2.5), "N": (3.0, 3.0, 2.0, 2.0)}
for e, code, name, kind, tname, sala, o in TEMPLATE_ROWS:
    pic = PIC[e]
    mi, md, ms, mf = margins.get(kind, (None, None, None, None))
    tpl.insert("NM_PACNT", dict(COD_TREP=code, NOM_TREP=name, TIP_REPO=kind, TEX_REPO=None, DES_SALA=sala, TEX_ENRI="S",
                                IMG_LOGO="S" if o.get("logo") else "N", RUT_LOGO=pic["logo"] if o.get("logo") else None,
                                IMG_ADIC="S" if o.get("adic") else "N", RUT_ADIC=pic["fir2"] if o.get("adic") else None,
                                IMG_FIR1="S" if o.get("fir1") else "N", RUT_FIR1=pic["fir1"] if o.get("fir1") else None,
                                IMG_FIR2="S" if o.get("fir2") else "N", RUT_FIR2=pic["fir2"] if o.get("fir2") else None,
                                IMG_MARC="S" if o.get("marc") else "N", RUT_MARC=pic["marc"] if o.get("marc") else None,
                                TAB_LARP="S" if o.get("table") else "N", RUT_TABL=TABLE if o.get("table") else None,
                                COD_EMPR=e, IMP_LOGO="S" if o.get("logo") else "N", MAR_IZQU=mi, MAR_DERE=md, MAR_SUPE=ms, MAR_INFE=mf,
                                IMG_CABE="S" if o.get("cabe") else "N", RUT_CABE=pic["cabe"] if o.get("cabe") else None,
                                IMG_PIEP="S" if o.get("piep") else "N", RUT_PIEP=pic["piep"] if o.get("piep") else None,
                                ALI_LOGO="I", ALI_IMEN="C", ALI_IMPI="C"))
    load_lines.append(f"file | NM_PACNT.TEX_REPO | demo/templates/{tname}.rtf | COD_EMPR = {e} AND COD_TREP = {code}")
ITEMS = {8: [("CAMISA MANGA LARGA EN DRIL", "TALLA SEGÚN TRABAJADOR", "2 UNIDADES"), ("PANTALÓN EN DRIL", "COLOR AZUL OSCURO", "2 UNIDADES"),
             ("BOTAS DE SEGURIDAD CON PUNTERA", "NORMA NTC 2396", "1 PAR"), ("DELANTAL DE BARISTA EN LONA", "LOGO BORDADO", "1 UNIDAD")],
         9: [("GAFAS DE SEGURIDAD", "LENTE CLARO ANTIEMPAÑANTE", "1 UNIDAD"), ("PROTECTOR AUDITIVO TIPO COPA", "NRR 25 DB", "1 UNIDAD"),
             ("GUANTES TÉRMICOS", "PARA TOSTIÓN", "2 PARES"), ("TAPABOCAS N95", "CAJA X 20", "1 CAJA"),
             ("ARNÉS DE CUERPO COMPLETO", "TRABAJO EN ALTURAS", "1 UNIDAD")]}
for code, rows in ITEMS.items():
    for i, (item, d1, d2) in enumerate(rows, start=1):
        tpl.insert("NM_DPACN", dict(COD_EMPR=1, COD_TREP=code, COD_ITEM=i, NOM_ITEM=item, DET_ALL1=d1, DET_ALL2=d2))
tpl.comment("Mail settings and message per company")
tpl.insert("SV_CORRE", dict(COD_EMPR=1, INI_CORR="[CORREO]\r\nSaludo=0\r\nAsunto=Documentos de su contrato de trabajo\r\n",
                            MEN_CORR="Adjunto encontrará el documento de su contrato de trabajo. Cualquier inquietud, por favor comuníquese con Gestión Humana a la extensión 1204.\r\n\r\nCordialmente,\r\nDirección de Gestión Humana\r\nIndustrias Andinas del Café S.A.S.",
                            REM_CORR="gestionhumana@cafeandino.com.co"))
tpl.insert("SV_CORRE", dict(COD_EMPR=2, INI_CORR="[CORREO]\r\nSaludo=1\r\nAsunto=Constancia de trabajo\r\n",
                            MEN_CORR="Le remitimos la constancia solicitada.\r\n\r\nAtentamente,\r\nGerencia de Recursos Humanos\r\nTransportes del Llano C.A.",
                            REM_CORR="rrhh@transllano.com.ve"))
tpl.write()

load_lines += ["", "# Company logos printed when a template keeps the company picture"]
load_lines.append("file | GN_EMPRE.BMP_REPO | demo/pictures/logo_cafe_andino.png | COD_EMPR = 1")
load_lines.append("file | GN_EMPRE.BMP_REPO | demo/pictures/logo_transllano.png | COD_EMPR = 2")
load_lines.append("file | GN_EMPRE.BMP_REPO | demo/pictures/logo_tostadora.png | COD_EMPR = 3")
load_lines += ["", "# Employee photographs"]
for p, row in employee_rows:
    if p["photo"]:
        load_lines.append(f"file | BI_FOEMP.FOT_EMPL | demo/pictures/{p['photo']} | COD_EMPR = {p['e']} AND COD_EMPL = {p['ide']}")
load_lines += ["", "# Server file store: the pictures and files the templates name"]
stored = set()
for e, pics in PIC.items():
    for key, path in pics.items():
        if path not in stored:
            stored.add(path)
            load_lines.append(f"store | demo/pictures/{path.split(chr(92))[-1]} | {path}")
load_lines.append(f"store | demo/files/tabla_comisiones.xlsx | {TABLE}")
with open(os.path.join(DEMO_SQL, "60-archivos.load"), "w", encoding="utf-8") as f:
    f.write("\n".join(load_lines) + "\n")

# --------------------------------------------------------------------------
# Spreadsheet (first sheet: commission table), written as a minimal .xlsx

ROWS = [["Rango de cumplimiento", "Desde (%)", "Hasta (%)", "Comisión sobre ventas (%)", "Bono trimestral"],
        ["Bajo", 0, 79.99, 0, "No aplica"], ["Aceptable", 80, 94.99, 1.5, "No aplica"],
        ["Meta", 95, 109.99, 2.5, "$ 500.000"], ["Sobresaliente", 110, 129.99, 3.5, "$ 1.000.000"],
        ["Excepcional", 130, 999, 4.5, "$ 1.800.000"]]
strings = []
def sidx(s):
    if s not in strings:
        strings.append(s)
    return strings.index(s)
cells = []
for r, row in enumerate(ROWS, start=1):
    cs = []
    for c, v in enumerate(row):
        ref = "ABCDE"[c] + str(r)
        if isinstance(v, str):
            style = ' s="1"' if r == 1 else ""
            cs.append(f'<c r="{ref}" t="s"{style}><v>{sidx(v)}</v></c>')
        else:
            cs.append(f'<c r="{ref}"><v>{v}</v></c>')
    cells.append(f'<row r="{r}">{"".join(cs)}</row>')
def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + "".join(cells) +
         '</sheetData></worksheet>')
shared = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          f'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="{len(strings)}" uniqueCount="{len(strings)}">' +
          "".join(f"<si><t>{esc(s)}</t></si>" for s in strings) + "</sst>")
workbook = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Comisiones" sheetId="1" r:id="rId1"/></sheets></workbook>')
styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
          '<cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf/><xf fontId="1" applyFont="1"/></cellXfs></styleSheet>')
wb_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
           '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
           '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
           '</Relationships>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>')
types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
         '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
         '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
         '</Types>')
def zinfo(name):
    zi = zipfile.ZipInfo(name, date_time=(2026, 1, 2, 8, 0, 0))
    zi.compress_type = zipfile.ZIP_DEFLATED
    return zi
with zipfile.ZipFile(os.path.join(FILES, "tabla_comisiones.xlsx"), "w") as z:
    for name, data in [("[Content_Types].xml", types), ("_rels/.rels", rels), ("xl/workbook.xml", workbook),
                       ("xl/_rels/workbook.xml.rels", wb_rels), ("xl/worksheets/sheet1.xml", sheet),
                       ("xl/sharedStrings.xml", shared), ("xl/styles.xml", styles)]:
        z.writestr(zinfo(name), data)
print("demo data written")

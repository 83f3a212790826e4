/*
 * Holds the demo database's fixed reference data as constant tables and hands each out as a
 * read-only span. The tables are private to this unit, so callers reach them through the accessors
 * at the end, which copy no rows. Rows refer to one another by number: prototypes to concepts, and
 * localities to a department and municipality. Processes, prototypes and cost centres differ by
 * company, and their accessors take the company number to choose a table.
 */
#include "DemoCatalog.h"

namespace demodb {

namespace {

// The numbers 1 and 2 are what the accessors with a company parameter go by. A third row here
// would get the second company's processes, prototypes and cost centres until those accessors tell
// it apart.
const TCompany kCompanies[] = {
    {1, "BRIVANTA S.A.S.", 900555123},
    {2, "SERVICIOS LOGÍSTICOS BRIVANTA S.A.S.", 901234567},
};

// Numbered within the company, so a process number means nothing without its company: 4 is
// "CESANTIAS" here and "CONSIGNACION DE CESANTIAS" in the second table, and 7 exists only here.
const TProcess kProcesses1[] = {
    {1, "LIQUIDACION MENSUAL"},
    {2, "PRIMA DE SERVICIOS"},
    {3, "VACACIONES"},
    {4, "CESANTIAS"},
    {5, "INTERESES SOBRE CESANTIAS"},
    {6, "LIQUIDACION DEFINITIVA"},
    {7, "RETROACTIVO SALARIAL"},
};

// The second company names its processes its own way.
const TProcess kProcesses2[] = {
    {1, "NOMINA MENSUAL"},         {2, "PRIMA DE SERVICIOS SEMESTRAL"},
    {3, "VACACIONES DISFRUTADAS"}, {4, "CONSIGNACION DE CESANTIAS"},
    {5, "INTERESES DE CESANTIAS"}, {6, "LIQUIDACION DE CONTRATO"},
};

// The numbers rise but leave gaps between groups, so a concept's number is not its position: the
// ninth row, index 8, is concept 20. Look a concept up by its number. Both companies share this
// one table.
const TConcept kConcepts[] = {
    {1, "SUELDO BASICO"},
    {2, "AUXILIO DE TRANSPORTE"},
    {3, "HORAS EXTRAS DIURNAS"},
    {4, "HORAS EXTRAS NOCTURNAS"},
    {5, "RECARGO NOCTURNO"},
    {6, "DOMINICALES Y FESTIVOS"},
    {7, "COMISIONES"},
    {8, "BONIFICACION SALARIAL"},
    {20, "VACACIONES DISFRUTADAS"},
    {21, "PRIMA DE SERVICIOS"},
    {22, "CESANTIAS CONSIGNADAS"},
    {23, "INTERESES SOBRE CESANTIAS"},
    {100, "APORTE SALUD EMPLEADO"},
    {101, "APORTE PENSION EMPLEADO"},
    {102, "RETENCION EN LA FUENTE"},
    {103, "APORTE VOLUNTARIO PENSION"},
    {120, "LIBRANZA BANCARIA"},
    {121, "CUOTA COOPERATIVA"},
    {122, "EMBARGO JUDICIAL"},
    {200, "APORTE SALUD EMPRESA"},
    {201, "APORTE PENSION EMPRESA"},
    {202, "APORTE RIESGOS LABORALES"},
    {210, "CAJA DE COMPENSACION FAMILIAR"},
    {211, "APORTE ICBF"},
    {212, "APORTE SENA"},
    {300, "PROVISION CESANTIAS"},
    {301, "PROVISION INTERESES CESANTIAS"},
    {302, "PROVISION PRIMA DE SERVICIOS"},
    {303, "PROVISION VACACIONES"},
    {400, "AUXILIO DE ALIMENTACION"},
    {401, "POLIZA DE SALUD"},
};

// These lists hold concept numbers, not indexes, and each number must exist in kConcepts; nothing
// here checks it. 120, 121 and 122 are the bank loan, the cooperative's instalment and the court
// attachment.
const int kThirdPartyDeductions1[] = {120, 121, 122};
const int kEmployeeContributions[] = {100, 101};
// The second company's list leaves out 122, so the same prototype name covers two concepts there
// and three in the first company.
const int kThirdPartyDeductions2[] = {120, 121};

// The lists are declared above because the rows refer to them. Prototype 3 has an empty list on
// purpose, as its name says, so code that walks a prototype's concepts must accept none.
const TPrototype kPrototypes1[] = {
    {1, "DESCUENTOS A FAVOR DE TERCEROS", kThirdPartyDeductions1},
    {2, "APORTES DE LEY DEL EMPLEADO", kEmployeeContributions},
    {3, "PROTOTIPO SIN CONCEPTOS", {}},
};

// Prototype 2 is the empty one here, while number 2 of the first company has two concepts; the
// number has to be read together with the company.
const TPrototype kPrototypes2[] = {
    {1, "DESCUENTOS A FAVOR DE TERCEROS", kThirdPartyDeductions2},
    {2, "PROTOTIPO EN CONSTRUCCION", {}},
};

// Invented tax numbers; the first bank is the one of the journal examples.
const TEntity kEntities[] = {
    {EEntity::Eps, 900410116, "900410116", "EPS SALUD ANDINA S.A."},
    {EEntity::Eps, 900410227, "900410227", "EPS NUEVA VIDA S.A.S."},
    {EEntity::Eps, 805001538, "805001538", "ENTIDAD PROMOTORA DE SALUD DEL PACÍFICO"},
    {EEntity::Pension, 800130907, "800130907", "FONDO DE PENSIONES Y CESANTÍAS PORVENIR DEL SUR"},
    {EEntity::Pension, 800229739, "800229739", "PENSIONES ANDES S.A."},
    {EEntity::Pension, 900336004, "900336004", "ADMINISTRADORA COLOMBIANA DE PENSIONES"},
    {EEntity::Arl, 860011153, "860011153", "ARL RIESGOS LABORALES DE COLOMBIA"},
    {EEntity::Caja, 860007336, "860007336", "CAJA DE COMPENSACIÓN FAMILIAR DEL CENTRO"},
    {EEntity::Icbf, 899999239, "899999239", "INSTITUTO COLOMBIANO DE BIENESTAR FAMILIAR"},
    {EEntity::Sena, 899999034, "899999034", "SERVICIO NACIONAL DE APRENDIZAJE"},
    {EEntity::Dian, 800197268, "800197268", "DIRECCIÓN DE IMPUESTOS Y ADUANAS NACIONALES"},
    {EEntity::Bank, 900123456, "900123456", "BANCO DEL CAFÉ S.A."},
    {EEntity::Bank, 860034313, "860034313", "BANCO ANDINO DE COLOMBIA"},
    {EEntity::Bank, 890903938, "890903938", "BANCO POPULAR DEL NORTE"},
    {EEntity::Coop, 830501214, "830501214", "COOPERATIVA MULTIACTIVA DE TRABAJADORES BRIVANTA"},
    {EEntity::Court, 899999061, "899999061", "JUZGADO DOCE DE FAMILIA DE BOGOTÁ"},
    {EEntity::Insurer, 860002400, "860002400", "SEGUROS LA PREVISORA ANDINA S.A."},
};

// The first row takes its number from the shared constant kColombia, so code that uses the
// constant and this table stay in agreement.
const TCountry kCountries[] = {
    {kColombia, "COLOMBIA"}, {2, "VENEZUELA"}, {3, "ECUADOR"}, {4, "PANAMÁ"}};

// Departments and municipalities with the statistics office's codes; the internal codes are the
// same numbers without their leading zeros.
const TMunicipality kAntioquia[] = {{1, "MEDELLÍN", 90, true},
                                    {88, "BELLO", 18, true},
                                    {266, "ENVIGADO", 14, true},
                                    {360, "ITAGÜÍ", 14, true},
                                    {615, "RIONEGRO", 8, true}};
// Municipality codes restart in each department: 1 is BARRANQUILLA here and MEDELLÍN in
// kAntioquia. Only the department and municipality codes together identify a row. The rows are not
// sorted by code either, as 758 comes before 433, so a binary search would fail.
const TMunicipality kAtlantico[] = {
    {1, "BARRANQUILLA", 60, true}, {758, "SOLEDAD", 16, true}, {433, "MALAMBO", 5, true}};
const TMunicipality kBogota[] = {{1, "BOGOTÁ D.C.", 330, true}};
const TMunicipality kBolivar[] = {{1, "CARTAGENA DE INDIAS", 30, true}, {836, "TURBACO", 4, true}};
const TMunicipality kBoyaca[] = {
    {1, "TUNJA", 8, true}, {238, "DUITAMA", 5, true}, {759, "SOGAMOSO", 5, true}};
const TMunicipality kCaldas[] = {{1, "MANIZALES", 12, true}, {873, "VILLAMARÍA", 3, true}};
// There is no code 1 here, because the capital is a department of its own, 11, with its single
// municipality. Code that takes municipality 1 as present in every department would find nothing
// for department 25. ZIPAQUIRÁ is the one municipality in these tables whose last value is false.
const TMunicipality kCundinamarca[] = {{754, "SOACHA", 30, true},    {175, "CHÍA", 14, true},
                                       {899, "ZIPAQUIRÁ", 6, false}, {269, "FACATATIVÁ", 6, true},
                                       {290, "FUSAGASUGÁ", 5, true}, {473, "MOSQUERA", 8, true}};
const TMunicipality kMeta[] = {{1, "VILLAVICENCIO", 12, true}, {6, "ACACÍAS", 3, true}};
const TMunicipality kNorteSantander[] = {{1, "CÚCUTA", 18, true},
                                         {874, "VILLA DEL ROSARIO", 4, true}};
const TMunicipality kRisaralda[] = {{1, "PEREIRA", 14, true}, {170, "DOSQUEBRADAS", 7, true}};
const TMunicipality kSantander[] = {{1, "BUCARAMANGA", 22, true},
                                    {276, "FLORIDABLANCA", 10, true},
                                    {307, "GIRÓN", 5, true},
                                    {547, "PIEDECUESTA", 5, true}};
const TMunicipality kTolima[] = {{1, "IBAGUÉ", 12, true}, {268, "ESPINAL", 3, true}};
const TMunicipality kValle[] = {{1, "SANTIAGO DE CALI", 85, true}, {520, "PALMIRA", 10, true},
                                {109, "BUENAVENTURA", 6, true},    {834, "TULUÁ", 6, true},
                                {364, "JAMUNDÍ", 8, true},         {892, "YUMBO", 5, true}};
const TMunicipality kCordoba[] = {{1, "MONTERÍA", 10, true}, {417, "LORICA", 2, true}};

// Ties each municipality table to its department code, and must follow those tables because it
// refers to them. A new municipality table stays unused until it has a row here. The codes have
// gaps, so find a department by code and not by position: 11 is the third row.
const TDepartment kDepartments[] = {
    {5, "ANTIOQUIA", kAntioquia},  {8, "ATLÁNTICO", kAtlantico},
    {11, "BOGOTÁ D.C.", kBogota},  {13, "BOLÍVAR", kBolivar},
    {15, "BOYACÁ", kBoyaca},       {17, "CALDAS", kCaldas},
    {23, "CÓRDOBA", kCordoba},     {25, "CUNDINAMARCA", kCundinamarca},
    {50, "META", kMeta},           {54, "NORTE DE SANTANDER", kNorteSantander},
    {66, "RISARALDA", kRisaralda}, {68, "SANTANDER", kSantander},
    {73, "TOLIMA", kTolima},       {76, "VALLE DEL CAUCA", kValle},
};

// Localities of the capital: rows of the division table that are not municipalities.
const TLocality kLocalities[] = {
    {11, 1, 1, "USAQUÉN"},    {11, 1, 2, "CHAPINERO"}, {11, 1, 3, "SANTA FE"},
    {11, 1, 8, "KENNEDY"},    {11, 1, 10, "ENGATIVÁ"}, {11, 1, 11, "SUBA"},
    {5, 1, 14, "EL POBLADO"},
};

// The two companies' codes do not overlap: this table uses the 100, 200 and 300 series, the next
// one the 500 and 600 series.
const TCostCentre kCostCentres1[] = {
    {"CC-101", 3}, {"CC-102", 3}, {"CC-103", 3}, {"CC-104", 3}, {"CC-201", 2}, {"CC-202", 2},
    {"CC-203", 2}, {"CC-301", 1}, {"CC-302", 1}, {"CC-303", 1}, {"CC-304", 1},
};
const TCostCentre kCostCentres2[] = {
    {"CC-501", 3},
    {"CC-502", 2},
    {"CC-601", 1},
    {"CC-602", 1},
};

// Accented letters take more than one byte in UTF-8, so "JOSÉ" has four letters but five bytes;
// widths and cuts must not be counted in bytes. Some entries are two given names in one string,
// with a space inside.
const char* const kMaleNames[] = {
    "JOSÉ",       "JUAN CARLOS", "CARLOS",  "LUIS FERNANDO", "ANDRÉS",       "JORGE",
    "JULIÁN",     "HERNÁN",      "IVÁN",    "DARÍO",         "JESÚS",        "RAMÓN",
    "SEBASTIÁN",  "ALEJANDRO",   "DIEGO",   "FELIPE",        "MIGUEL ÁNGEL", "OSCAR",
    "JAIME",      "SANTIAGO",    "NICOLÁS", "CRISTIAN",      "WILSON",       "FABIO",
    "JHON JAIRO", "EDUARDO",     "RICARDO", "GUSTAVO",       "ÁLVARO",       "MAURICIO",
};
const char* const kFemaleNames[] = {
    "MARÍA",   "MARÍA FERNANDA", "LUCÍA",      "ÁNGELA", "SOFÍA",     "MÓNICA",
    "INÉS",    "ANA MARÍA",      "LUZ MARINA", "PAOLA",  "CAROLINA",  "NATALIA",
    "DIANA",   "SANDRA",         "CLAUDIA",    "MARTHA", "VALENTINA", "DANIELA",
    "BEATRIZ", "GLORIA",         "YOLANDA",    "ROCÍO",  "JIMENA",    "MARÍA JOSÉ",
    "LORENA",  "ADRIANA",        "XIMENA",     "SALOMÉ", "NOHEMÍ",    "LILIANA",
};
// Kept apart from the compound surnames below, so each entry here is a single word.
const char* const kSurnames[] = {
    "GARCÍA",   "RODRÍGUEZ", "GONZÁLEZ", "MARTÍNEZ", "LÓPEZ",   "HERNÁNDEZ", "MUÑOZ",    "PÉREZ",
    "SÁNCHEZ",  "RAMÍREZ",   "TORRES",   "DÍAZ",     "MORENO",  "JIMÉNEZ",   "GÓMEZ",    "ROJAS",
    "VARGAS",   "CASTRO",    "ORTIZ",    "RUIZ",     "SUÁREZ",  "MEJÍA",     "CASTAÑO",  "PEÑA",
    "NÚÑEZ",    "IBÁÑEZ",    "ZÚÑIGA",   "OSPINA",   "CARDONA", "GUTIÉRREZ", "RESTREPO", "ARIAS",
    "QUINTERO", "VALENCIA",  "CORTÉS",   "SALAZAR",  "OROZCO",  "BERMÚDEZ",  "CAICEDO",  "MONTOYA",
};
// Each entry is one surname despite its spaces, so splitting a full name at spaces would break "DE
// LOS RÍOS" into three parts.
const char* const kCompoundSurnames[] = {
    "DE LA CRUZ", "DEL CASTILLO", "DE LOS RÍOS", "DE LA HOZ",
    "DEL VALLE",  "DE LA ROSA",   "DE ÁVILA",    "SAN MARTÍN",
};
const char* const kStreets[] = {"CALLE",           "CARRERA",  "AVENIDA CALLE",
                                "AVENIDA CARRERA", "DIAGONAL", "TRANSVERSAL"};

} // namespace

// The span takes its length from the array, so a new row needs no count changed. The array has
// static storage, which keeps the span valid for the whole run; the same holds for the accessors
// below.
std::span<const TCompany> Companies() {
    return kCompanies;
}
std::span<const TProcess> Processes(int company) {
    // Any number other than 1 gets the second table, so an unknown company such as 3 yields six
    // processes and not an empty span. Both branches name the span type because the arrays differ
    // in length: left bare, they would decay to pointers and lose their sizes.
    return company == 1 ? std::span<const TProcess>(kProcesses1)
                        : std::span<const TProcess>(kProcesses2);
}
std::span<const TConcept> Concepts() {
    return kConcepts;
}
std::span<const TPrototype> Prototypes(int company) {
    return company == 1 ? std::span<const TPrototype>(kPrototypes1)
                        : std::span<const TPrototype>(kPrototypes2);
}
// Several rows can share a kind, as the three banks do, so a search by kind may match more than
// one entity.
std::span<const TEntity> Entities() {
    return kEntities;
}
std::span<const TCountry> Countries() {
    return kCountries;
}
std::span<const TDepartment> Departments() {
    return kDepartments;
}
// The first two numbers of a locality are its department and municipality: {5, 1, 14} belongs to
// MEDELLÍN, and the rows with 11, 1 to BOGOTÁ D.C.
std::span<const TLocality> Localities() {
    return kLocalities;
}
std::span<const TCostCentre> CostCentres(int company) {
    return company == 1 ? std::span<const TCostCentre>(kCostCentres1)
                        : std::span<const TCostCentre>(kCostCentres2);
}
// Inserting or reordering names shifts the index of the later ones, so a position kept from an
// earlier run may then give another name.
std::span<const char* const> MaleNames() {
    return kMaleNames;
}
std::span<const char* const> FemaleNames() {
    return kFemaleNames;
}
std::span<const char* const> Surnames() {
    return kSurnames;
}
std::span<const char* const> CompoundSurnames() {
    return kCompoundSurnames;
}
std::span<const char* const> Streets() {
    return kStreets;
}

} // namespace demodb

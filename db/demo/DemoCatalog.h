#pragma once
// The fixed part of the demo payroll: companies, processes, concepts, prototypes, the third
// parties that receive contributions and deductions, the political division of Colombia, cost
// centres and the names that employees are drawn from.
#include <cstdint>
#include <span>

namespace demodb {

struct TCompany {
    int code;
    const char* name;
    int64_t nit;
};

struct TProcess {
    int code;
    const char* name;
};

struct TConcept {
    int code;
    const char* name;
};

struct TPrototype {
    int code;
    const char* name;
    std::span<const int> concepts; // empty: a prototype without concepts
};

// Receivers of contributions, deductions and provisions.
enum class EEntity : uint8_t {
    Eps,
    Pension,
    Arl,
    Caja,
    Icbf,
    Sena,
    Dian,
    Bank,
    Coop,
    Court,
    Insurer
};

struct TEntity {
    EEntity kind;
    int64_t nit;
    const char* nitText;
    const char* name;
};

struct TMunicipality {
    int code;
    const char* name;
    int weight;      // share of the employees who live there
    bool hasRelated; // has its official codes in GN_RELDP
};

struct TDepartment {
    int code;
    const char* name;
    std::span<const TMunicipality> municipalities;
};

struct TLocality {
    int department;
    int municipality;
    int code;
    const char* name;
};

struct TCostCentre {
    const char* code;
    int accounting; // COD_CONT: 1 production, 2 sales, 3 administration
};

struct TCountry {
    int code;
    const char* name;
};

constexpr int kColombia = 1;
// A municipality code that the division table does not know (employees with a bad address).
constexpr int kUnknownMunicipality = 999;

std::span<const TCompany> Companies();
std::span<const TProcess> Processes(int company);
std::span<const TConcept> Concepts();
std::span<const TPrototype> Prototypes(int company);
std::span<const TEntity> Entities();
std::span<const TCountry> Countries();
std::span<const TDepartment> Departments();
std::span<const TLocality> Localities();
std::span<const TCostCentre> CostCentres(int company);

std::span<const char* const> MaleNames();
std::span<const char* const> FemaleNames();
std::span<const char* const> Surnames();         // one word each
std::span<const char* const> CompoundSurnames(); // several words: DE LA CRUZ
std::span<const char* const> Streets();          // CALLE, CARRERA, ...

} // namespace demodb

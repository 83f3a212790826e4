/*
 * Invents the staff of two companies and writes their payroll, table by table, into a TRowSink.
 * The constructor settles the head counts, the hires and the window of months, and then
 * BuildEmployees fills m_staff, which the writers only read. Write sends the reference tables, the
 * employees with their contracts, and then the movements, noting the rows of each table. For the
 * movements a TEmployeeMonth is made for one employee and one month; it turns numbered kinds of
 * postings into debit and credit lines. Random streams are keyed by seed, company, employee index
 * and month, so one employee's draws do not use up another's.
 */
#include "DemoPayroll.h"

#include "DemoCatalog.h"
#include "DemoRandom.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace demodb {

// One invented person, filled in by BuildEmployees and not changed afterwards. The pointers refer
// to catalogue entries that this struct does not own, so the catalogue must outlive it.
struct TEmployee {
    int company = 0;
    // Counts from 0 within the company. It also keys the person's random streams, so changing how
    // it is assigned changes the data.
    int index = 0;
    int64_t code = 0;
    std::string codeText;
    std::string firstName, surnames, fullName, address, email, telRes, telTrab, telFax;
    int department = 0, municipality = 0;
    const TCostCentre* costCentre = nullptr;
    // Whole pesos, in multiples of 10,000. Amounts of postings are in cents instead, so
    // conversions multiply by 100 or go through Share.
    int64_t salary = 0;
    const TEntity* eps = nullptr;
    const TEntity* pension = nullptr;  // also keeps the severance fund
    const TEntity* creditor = nullptr; // of the third-party deduction
    int deduction = 0;                 // 0 loan, 1 cooperative, 2 garnishment, 3 voluntary, 4 tax
    int benefit = 0;                   // 0 meal aid, 1 health policy
    int vacationMonth = 0;
    // Whole pesos. It is drawn for everybody but used only when deduction is 0.
    int64_t loanInstalment = 0;
    int hireMonth = -1; // month of the window when hired, -1 before it
    TCivilDate hire{};
    bool twoContracts = false;
    // Set only when twoContracts is true. This is the earlier, closed contract; hire holds the
    // start of the current one.
    TCivilDate firstHire{}, firstRetirement{};
};

namespace {

constexpr int64_t kMinimumWage = 1300000; // monthly, 2024
constexpr int64_t kTransportAid = 162000;

// The tax office's check digit of a tax or identity number.
int VerificationDigit(int64_t number) {
    // Weights go from the units digit upwards, for at most 15 digits.
    static const int weights[] = {3, 7, 13, 17, 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71};
    int64_t sum = 0;
    for (int i = 0; number > 0 && i < 15; ++i, number /= 10)
        sum += (number % 10) * weights[i];
    // A remainder of 0 or 1 is itself the digit; a larger one is taken from 11. For 10 the sum is
    // 0*3 + 1*7 = 7, giving 4; for 4 it is 12, the remainder is 1 and the digit is 1.
    const int rest = static_cast<int>(sum % 11);
    return rest > 1 ? 11 - rest : rest;
}

// Counts characters and not bytes by skipping UTF-8 continuation bytes, whose top bits are 10.
// PEÑA has five bytes and four characters.
int Utf8Length(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Lower-case ASCII for mail addresses: accents dropped, blanks removed.
std::string MailWord(std::string_view upper) {
    std::string out;
    for (size_t i = 0; i < upper.size(); ++i) {
        const unsigned char c = upper[i];
        // In UTF-8 the accented Latin letters used here are 0xC3 plus a second byte, consumed by
        // the ++i. Setting bit 0x20 folds upper case onto lower case, so one label serves both: É
        // ends in 0x89, which becomes 0xA9 and gives e. A second byte without a label adds
        // nothing.
        if (c == 0xC3 && i + 1 < upper.size()) {
            const unsigned char n = static_cast<unsigned char>(upper[++i]) | 0x20;
            switch (n) {
            case 0xA1:
                out += 'a';
                break;
            case 0xA9:
                out += 'e';
                break;
            case 0xAD:
                out += 'i';
                break;
            case 0xB3:
                out += 'o';
                break;
            case 0xBA:
            case 0xBC:
                out += 'u';
                break;
            case 0xB1:
                out += 'n';
                break;
            default:
                break;
            }
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Returns the whole text when it has no blank. The result is a view into the argument, so it lasts
// only as long as that text.
std::string_view FirstWord(std::string_view text) {
    const size_t blank = text.find(' ');
    return blank == std::string_view::npos ? text : text.substr(0, blank);
}

// Uses one draw and returns a reference into the list, which must have at least one item.
template <typename T> const T& Pick(TRandom& r, std::span<const T> items) {
    return items[r.Below(items.size())];
}

// Pesos rounded from base * num / den, as cents.
int64_t Share(int64_t base, int64_t num, int64_t den) {
    // Adding half the divisor first rounds to the nearest peso for amounts that are not negative;
    // the factor 100 comes last, so the result is whole pesos in cents. Share(736666, 85, 1000) is
    // 62616.61 pesos, rounds to 62617 and returns 6261700.
    return (base * num + den / 2) / den * 100;
}

// Picks by position among the entities of one kind, in catalogue order, and wraps round when which
// is too large. The kind needs at least one entity, since the modulo divides by their number. The
// list is rebuilt on each call.
const TEntity* EntityOf(EEntity kind, int which) {
    std::vector<const TEntity*> found;
    for (const TEntity& e : Entities())
        if (e.kind == kind)
            found.push_back(&e);
    return found[static_cast<size_t>(which) % found.size()];
}

// Gives the upper bound for a draw that is then passed to EntityOf, so each entity of the kind
// answers to one drawn number.
int EntityCount(EEntity kind) {
    return static_cast<int>(std::count_if(Entities().begin(), Entities().end(),
                                          [kind](const TEntity& e) { return e.kind == kind; }));
}

struct TPlace {
    int department;
    int municipality;
    int weight;
};

// Flattens departments and municipalities into one list, so that a single weighted draw chooses
// both at once.
std::vector<TPlace> Places() {
    std::vector<TPlace> places;
    for (const TDepartment& d : Departments())
        for (const TMunicipality& m : d.municipalities)
            places.push_back({d.code, m.code, m.weight});
    return places;
}

// Phone area digit of the department (601 the capital and its surroundings, 604 Antioquia, ...).
char AreaDigit(int department) {
    switch (department) {
    case 11:
    case 25:
    case 50:
        return '1';
    case 76:
        return '2';
    case 5:
    case 23:
        return '4';
    case 8:
    case 13:
        return '5';
    case 17:
    case 66:
        return '6';
    case 54:
    case 68:
        return '7';
    default:
        return '8';
    }
}

// Makes one draw per digit and returns text, so leading zeros are kept.
std::string Digits(TRandom& r, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>('0' + r.Below(10));
    return out;
}

// Accounts of the chart: expenses by accounting code (1 production 7205, 2 sales 5205,
// 3 administration 5105) and sub-account, then the liabilities every accounting code shares.
enum ESub : int {
    // These values are printed with two digits inside the account and also index the 100 columns
    // of TExpenseAccounts, so they must stay between 0 and 99.
    kSalary = 6,
    kOvertime = 15,
    kCommission = 18,
    kTransport = 27,
    kSeverance = 30,
    kSeveranceInterest = 33,
    kBonusProvision = 36,
    kHolidayProvision = 39,
    kBonus = 48,
    kArl = 68,
    kEps = 69,
    kPension = 70,
    kCaja = 72,
    kIcbf = 75,
    kSena = 78,
    kMedical = 84,
    kOther = 95
};
// ExpenseAccounts and the account keys of WriteReference both walk this list. A sub-account left
// out of it would have an empty account text in the movements.
constexpr int kExpenseSubs[] = {kSalary,
                                kOvertime,
                                kCommission,
                                kTransport,
                                kSeverance,
                                kSeveranceInterest,
                                kBonusProvision,
                                kHolidayProvision,
                                kBonus,
                                kArl,
                                kEps,
                                kPension,
                                kCaja,
                                kIcbf,
                                kSena,
                                kMedical,
                                kOther};

constexpr const char* kWagesPayable = "25050501";
constexpr const char* kTaxWithheld = "23650501";
constexpr const char* kHealthPayable = "23700501";
constexpr const char* kRiskPayable = "23700601";
constexpr const char* kLevyPayable = "23701001";
constexpr const char* kGarnishments = "23702501";
constexpr const char* kPensionPayable = "23803001";
constexpr const char* kCooperative = "23803501";
constexpr const char* kOtherCreditors = "23809501";
constexpr const char* kSeveranceFund = "26100501";
constexpr const char* kInterestFund = "26101001";
constexpr const char* kHolidayFund = "26101501";
constexpr const char* kBonusFund = "26102001";

// WriteReference tells the accounts apart by comparing pointers, so the entries must be built from
// the constants above and not from literals typed again.
struct TLiability {
    const char* account;
    const char* key; // nullptr: no key
};
constexpr TLiability kLiabilities[] = {
    {kWagesPayable, "20"},   {kTaxWithheld, "40"},   {kHealthPayable, "99"},  {kRiskPayable, "99"},
    {kLevyPayable, "99"},    {kGarnishments, "99"},  {kPensionPayable, "99"}, {kCooperative, "99"},
    {kOtherCreditors, "99"}, {kSeveranceFund, "30"}, {kInterestFund, "30"},   {kHolidayFund, "30"},
    {kBonusFund, "30"},
};

// Any code other than 1 and 2 gets the administration prefix. The full account is prefix,
// sub-account and 01: the salary under sales is 5205, 06, 01, so 52050601.
const char* ExpensePrefix(int accounting) {
    return accounting == 1 ? "7205" : accounting == 2 ? "5205" : "5105";
}

// One side of a posting: the account, and whether it belongs to the employee (with the cost
// centre for expenses) or to an entity.
struct TSide {
    // A view only: it points at one of the constants above or at a text inside TExpenseAccounts,
    // which must outlive the posting.
    std::string_view account;
    const TEntity* entity = nullptr; // nullptr: the employee
    // When true, the line written for this side carries the employee's cost centre; otherwise that
    // column is NULL.
    bool costCentre = false;
};

// One amount with its two sides. The date must point to a text before the posting is written,
// because Line dereferences it. The related text may lie in a buffer that TEmployeeMonth reuses,
// so a posting has to be written before the next one is made.
struct TPosting {
    int conc = 0;
    int process = 1;
    char type = 'N';
    const std::string* date = nullptr;
    int64_t cents = 0;
    TSide debit, credit;
    std::string_view related = {}; // CAM_RELA
};

struct TMonth {
    int year, month;
    std::string last, fifteenth, fourteenth, bonusDay;
};

} // namespace

TDemoPayroll::TDemoPayroll(const TDemoSettings& settings) : m_settings(settings) {
    // A negative count for the first company becomes 0; for the second it means "not given" and
    // takes a fifth of the first, so 300 gives 60.
    m_employees[0] = std::max(0, settings.employees1);
    m_employees[1] = settings.employees2 >= 0 ? settings.employees2 : m_employees[0] / 5;
    const int months = std::max(1, settings.months);
    // A tenth of the staff, but at least one per month as far as the staff allows. Over 12 months,
    // 300 people give 30, 40 people give 12 and 5 people give 5.
    auto defaultHires = [months](int staff) {
        return std::max(staff / 10, std::min(staff, months));
    };
    m_hires[0] = std::clamp(settings.hires1 >= 0 ? settings.hires1 : defaultHires(m_employees[0]),
                            0, m_employees[0]);
    // Scales the first company's hires to the second's staff, with the same floor of one per
    // month. With 300 and 60 people, 30 hires and 12 months, the proportion is 6 and the floor
    // raises it to 12. The product is taken in 64 bits because two large counts would overflow an
    // int. An empty first company has no proportion to copy, and dividing by it must be avoided.
    m_hires[1] = m_employees[0] > 0
                     ? int(std::min<int64_t>(
                           m_employees[1],
                           std::max<int64_t>(int64_t(m_employees[1]) * m_hires[0] / m_employees[0],
                                             std::min(m_employees[1], months))))
                     : defaultHires(m_employees[1]);
    // Walks back from the last month and is reversed afterwards, so m_months runs from oldest to
    // newest. Twelve months up to 2024-12 begin at 2024-01. An index into this list is what
    // hireMonth stores.
    int year = settings.lastYear, month = settings.lastMonth;
    for (int i = 0; i < months; ++i) {
        m_months.push_back({year, month, 1});
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    std::reverse(m_months.begin(), m_months.end());
    // Comes last because it reads the head counts, the hires and the months set above.
    BuildEmployees();
}

// Defined here because TEmployee is a complete type only in this file, and destroying the staff
// list needs it complete.
TDemoPayroll::~TDemoPayroll() = default;

// Companies are numbered from 1 and the array from 0; only 1 and 2 are valid.
int TDemoPayroll::Employees(int company) const {
    return m_employees[company - 1];
}
int TDemoPayroll::Hires(int company) const {
    return m_hires[company - 1];
}

// The demo generator, left whole: the staff of every company drawn in one pass, the draws in a
// fixed order so that a seed gives the same payroll; split, the order would be spread over steps.
// NOLINTNEXTLINE(readability-function-size)
void TDemoPayroll::BuildEmployees() {
    const std::vector<TPlace> places = Places();
    int totalWeight = 0;
    for (const TPlace& p : places)
        totalWeight += p.weight;
    const int64_t windowStart = DayNumber(m_months.front());
    // Earliest hire date for people already there when the window opens. It is 2008, or 3650 days
    // before the window if that is earlier, so the range drawn from below is never empty: a window
    // opening in 2010 reaches back to January 2000.
    const int64_t historyStart = std::min(DayNumber({2008, 1, 1}), windowStart - 3650);
    const int months = static_cast<int>(m_months.size());

    for (int company = 1; company <= 2; ++company) {
        const int staff = m_employees[company - 1];
        const int hires = m_hires[company - 1];
        for (int i = 0; i < staff; ++i) {
            // The last key is 0 for the personal data; TEmployeeMonth uses the month index plus 1,
            // so the two never share a stream.
            TRandom r(m_settings.seed, static_cast<uint64_t>(company), static_cast<uint64_t>(i), 0);
            TEmployee e;
            e.company = company;
            e.index = i;
            // Identity numbers: eight digits for older ones, ten for newer; a bijection keeps them
            // unique within and across the companies.
            const int64_t n = i + (company == 2 ? 20000000 : 0);
            // 7368787 has no factor in common with 90000000, so different n below 90000000 give
            // different remainders. The second company's offset keeps its n apart from the
            // first's, as long as the first has at most 20000000 people. Index 0 of company 1
            // gives 1000000000 + 31415926 = 1031415926; index 1 gives 10000000 + 38784713 =
            // 48784713.
            e.code = (n % 3 == 0 ? 1000000000 : 10000000) + (n * 7368787 + 31415926) % 90000000;
            e.codeText = std::to_string(e.code);

            const bool female = r.Percent(48);
            e.firstName = female ? Pick(r, FemaleNames()) : Pick(r, MaleNames());
            std::string first = Pick(r, Surnames());
            // The index test guarantees a compound surname in each block of 50, even in small
            // companies. When it holds, the || skips the Percent draw, so swapping the two tests
            // would shift the later draws of that person.
            if (i % 50 == 1 || r.Percent(6))
                first = Pick(r, CompoundSurnames());
            if (i % 50 == 2 || r.Percent(8))
                e.surnames = first; // one surname only
            else
                e.surnames = first + " " + Pick(r, Surnames());
            // Limits of 25 and 40 characters. Going over either drops the second surname; the
            // first name is left as it is.
            if (Utf8Length(e.firstName) > 25 || Utf8Length(e.surnames) > 40)
                e.surnames = first;
            e.fullName = e.firstName + " " + e.surnames;

            // Weighted choice: the number falls through the weights until one covers it. With
            // weights 5, 3 and 2, a draw of 6 passes the first, leaves 1 and stops at the second.
            // The catalogue must give at least one place.
            int pick = static_cast<int>(r.Below(static_cast<uint64_t>(totalWeight)));
            const TPlace* place = &places.front();
            for (const TPlace& p : places) {
                if (pick < p.weight) {
                    place = &p;
                    break;
                }
                pick -= p.weight;
            }
            e.department = place->department;
            // Index 13 and each 97th after it get the unknown municipality but keep the department
            // that was drawn.
            e.municipality = i % 97 == 13 ? kUnknownMunicipality : place->municipality;

            // A few people get a fixed rural address without street or number. This branch makes
            // no draws, so the rest of their data starts from an earlier point of their stream.
            if (i % 211 == 17) {
                e.address = "KILÓMETRO 7 VÍA LA CALERA, FINCA EL ROSAL";
            } else {
                char buffer[96];
                static const char* const letters[] = {"", "", "", " A", " B", " BIS", " C"};
                std::snprintf(buffer, sizeof buffer, "%s %d%s NO %d-%02d", Pick(r, Streets()),
                              static_cast<int>(r.Between(1, 180)), letters[r.Below(7)],
                              static_cast<int>(r.Between(1, 150)),
                              static_cast<int>(r.Between(1, 99)));
                e.address = buffer;
                // Of ten outcomes, three add a flat, one a house and one a tower with a flat; the
                // other five add nothing. Flat numbers are the floor times 100 plus the door:
                // floor 12, door 3 is 1203.
                const uint64_t extra = r.Below(10);
                if (extra < 3)
                    e.address +=
                        " APTO " + std::to_string(r.Between(1, 25) * 100 + r.Between(1, 8));
                else if (extra == 3)
                    e.address += " CASA " + std::to_string(r.Between(1, 60));
                else if (extra == 4)
                    e.address += " TORRE " + std::to_string(r.Between(1, 9)) + " APTO " +
                                 std::to_string(r.Between(1, 20) * 100 + r.Between(1, 4));
            }
            if (!r.Percent(12)) {
                static const char* const domains[] = {"gmail.com", "hotmail.com", "outlook.com",
                                                      "yahoo.es", "correo.com.co"};
                // Uses only the first given name and the first surname. MailWord removes blanks,
                // so a compound surname becomes one word. Nothing makes the address unique; two
                // people may share one.
                e.email = MailWord(FirstWord(e.firstName)) + "." + MailWord(first);
                if (r.Percent(40))
                    e.email += std::to_string(r.Between(1, 99));
                e.email += std::string("@") + domains[r.Below(5)];
            }
            // 60, the area digit and seven more digits make a ten-digit number.
            e.telRes = std::string("60") + AreaDigit(e.department) + Digits(r, 7);
            e.telTrab = company == 1 ? "6017429000" : "6024876100";
            if (r.Percent(4))
                e.telFax = company == 1 ? "6017429001" : "6024876101";

            const std::span<const TCostCentre> centres = CostCentres(company);
            e.costCentre = &centres[r.Below(centres.size())];
            // 45 in 100 earn from 1,300,000 to 2,600,000, 40 up to 6,000,000 and 15 up to
            // 15,000,000. The lowest figure equals kMinimumWage, so nobody is paid below it.
            const uint64_t band = r.Below(100);
            e.salary = band < 45   ? r.Between(130, 260) * 10000
                       : band < 85 ? r.Between(260, 600) * 10000
                                   : r.Between(600, 1500) * 10000;
            e.eps = EntityOf(EEntity::Eps, static_cast<int>(r.Below(EntityCount(EEntity::Eps))));
            e.pension = EntityOf(EEntity::Pension,
                                 static_cast<int>(r.Below(EntityCount(EEntity::Pension))));
            const uint64_t d = r.Below(100);
            // 30 in 100 have a loan, 25 the cooperative and 5 a garnishment. The other 40 have tax
            // withheld if they earn over 5,500,000, else a voluntary contribution.
            e.deduction = d < 30 ? 0 : d < 55 ? 1 : d < 60 ? 2 : e.salary > 5500000 ? 4 : 3;
            // The creditor has to match the deduction, because Deduction posts to it with an
            // account chosen by the same code. Voluntary contributions go to the person's own
            // pension fund.
            e.creditor = e.deduction == 0   ? EntityOf(EEntity::Bank, static_cast<int>(r.Below(3)))
                         : e.deduction == 1 ? EntityOf(EEntity::Coop, 0)
                         : e.deduction == 2 ? EntityOf(EEntity::Court, 0)
                         : e.deduction == 3 ? e.pension
                                            : EntityOf(EEntity::Dian, 0);
            e.loanInstalment = r.Between(8, 80) * 10000;
            e.benefit = r.Percent(70) ? 0 : 1;
            e.vacationMonth = static_cast<int>(r.Between(1, 12));

            // Hires are spread evenly over the codes; the j-th lands in month j of the window.
            const int64_t before = int64_t(i) * hires / std::max(staff, 1);
            // The running quotient rises by one at exactly as many people as there are hires,
            // since hires never exceed staff. With 10 people and 3 hires it rises at indexes 3, 6
            // and 9, where before is 0, 1 and 2.
            const int64_t after = int64_t(i + 1) * hires / std::max(staff, 1);
            if (after > before) {
                const int j = static_cast<int>(before);
                // When there are more hires than months they go round again: over 12 months, hire
                // number 12 falls in month 0 like hire 0.
                e.hireMonth = j % months;
                const TCivilDate& m = m_months[static_cast<size_t>(e.hireMonth)];
                e.hire = {m.year, m.month,
                          static_cast<int>(r.Between(1, DaysInMonth(m.year, m.month)))};
                e.twoContracts = j % 11 == 3; // a rehire
            } else {
                // Ends the day before the window opens; hireMonth stays at -1, so these people
                // have movements from the first month on.
                e.hire = FromDayNumber(r.Between(historyStart, windowStart - 1));
                e.twoContracts = i % 29 == 7;
            }
            // A former contract is placed backwards from its end: it ends at least 30 days before
            // the current hire and at least one day before the window, and lasted 200 to 2500
            // days. It may therefore begin earlier than historyStart.
            if (e.twoContracts) {
                const int64_t hireDay = DayNumber(e.hire);
                // The earlier contract ended before the window, so the window's hires are
                // exactly the requested number.
                const int64_t retired =
                    std::min(hireDay - r.Between(30, 400), windowStart - r.Between(1, 400));
                e.firstRetirement = FromDayNumber(retired);
                e.firstHire = FromDayNumber(retired - r.Between(200, 2500));
            }
            m_staff.push_back(std::move(e));
        }
    }
}

void TDemoPayroll::Count(const char* table, int64_t rows) {
    m_counts.emplace_back(table, rows);
}

void TDemoPayroll::Write(TRowSink& sink) {
    // Starting afresh keeps a second Write from adding its counts to those of the first.
    m_counts.clear();
    // With no staff at all, not even the reference tables are filled.
    if (m_staff.empty())
        return;
    // Reference data goes first, then the people, and last the movements, which carry the codes of
    // both.
    WriteReference(sink);
    WriteEmployees(sink);
    WriteMovements(sink);
}

// The demo generator, left whole: one table after another, each a few rows of catalogue, read
// best as the list it is.
// NOLINTNEXTLINE(readability-function-size)
void TDemoPayroll::WriteReference(TRowSink& sink) {
    // Reused for each row. Row receives only a pointer, so the values must match the columns named
    // in BeginTable in number and order.
    std::vector<TValue> v;
    auto table = [&](const char* name, std::vector<const char*> columns) {
        sink.BeginTable({name, std::move(columns)});
    };
    auto T = TValue::Text;
    auto I = TValue::Int;
    int64_t rows = 0;

    table("GN_EMPRE", {"COD_EMPR", "NOM_EMPR", "NIT_EMPR"});
    for (const TCompany& c : Companies()) {
        v = {I(c.code), T(c.name), TValue::Double(static_cast<double>(c.nit))};
        sink.Row(v.data());
    }
    sink.EndTable();
    Count("GN_EMPRE", static_cast<int64_t>(Companies().size()));

    table("GN_PAISE", {"COD_PAIS", "NOM_PAIS"});
    for (const TCountry& c : Countries()) {
        v = {I(c.code), T(c.name)};
        sink.Row(v.data());
    }
    sink.EndTable();
    Count("GN_PAISE", static_cast<int64_t>(Countries().size()));

    table("GN_DIVIP", {"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA", "NOM_MPIO"});
    rows = 0;
    for (const TDepartment& d : Departments()) {
        // Zeros mark the level of a row: a department has municipality and locality 0, a
        // municipality has locality 0, and only a locality fills all the codes.
        v = {I(kColombia), I(d.code), I(0), I(0), T(d.name)};
        sink.Row(v.data());
        ++rows;
        for (const TMunicipality& m : d.municipalities) {
            v = {I(kColombia), I(d.code), I(m.code), I(0), T(m.name)};
            sink.Row(v.data());
            ++rows;
            for (const TLocality& l : Localities()) {
                if (l.department == d.code && l.municipality == m.code) {
                    v = {I(kColombia), I(d.code), I(m.code), I(l.code), T(l.name)};
                    sink.Row(v.data());
                    ++rows;
                }
            }
        }
    }
    sink.EndTable();
    Count("GN_DIVIP", rows);

    table("GN_RELDP", {"COD_PAIS", "COD_DPTO", "COD_MPIO", "PAI_RELA", "DTO_RELA", "MPI_RELA"});
    rows = 0;
    for (const TDepartment& d : Departments()) {
        char dpto[8];
        // The related codes are text padded with zeros: department 5 becomes 05, and its
        // municipality 1 becomes 05001. The department's own row has no municipality to relate and
        // leaves that column NULL.
        std::snprintf(dpto, sizeof dpto, "%02d", d.code);
        v = {I(kColombia), I(d.code), I(0), T("169"), T(dpto), TValue::Null()};
        sink.Row(v.data());
        ++rows;
        for (const TMunicipality& m : d.municipalities) {
            // A municipality without a related code gets no row here, though it does appear in
            // GN_DIVIP.
            if (!m.hasRelated)
                continue;
            char mpio[16];
            std::snprintf(mpio, sizeof mpio, "%02d%03d", d.code, m.code);
            v = {I(kColombia), I(d.code), I(m.code), T("169"), T(dpto), T(mpio)};
            sink.Row(v.data());
            ++rows;
        }
    }
    sink.EndTable();
    Count("GN_RELDP", rows);

    table("NM_NCIPR", {"COD_EMPR", "COD_IPRO", "NOM_IPRO"});
    rows = 0;
    for (const TCompany& c : Companies())
        for (const TProcess& p : Processes(c.code)) {
            v = {I(c.code), I(p.code), T(p.name)};
            sink.Row(v.data());
            ++rows;
        }
    sink.EndTable();
    Count("NM_NCIPR", rows);

    table("NM_CONCE", {"COD_EMPR", "COD_CONC", "NOM_CONC"});
    rows = 0;
    for (const TCompany& c : Companies())
        for (const TConcept& k : Concepts()) {
            v = {I(c.code), I(k.code), T(k.name)};
            sink.Row(v.data());
            ++rows;
        }
    sink.EndTable();
    Count("NM_CONCE", rows);

    table("NM_TPROT", {"COD_EMPR", "COD_PROT", "NOM_PROT"});
    rows = 0;
    for (const TCompany& c : Companies())
        for (const TPrototype& p : Prototypes(c.code)) {
            v = {I(c.code), I(p.code), T(p.name)};
            sink.Row(v.data());
            ++rows;
        }
    sink.EndTable();
    Count("NM_TPROT", rows);

    table("NM_PROTO", {"COD_EMPR", "COD_PROT", "COD_CONC"});
    rows = 0;
    for (const TCompany& c : Companies())
        for (const TPrototype& p : Prototypes(c.code))
            for (int conc : p.concepts) {
                v = {I(c.code), I(p.code), I(conc)};
                sink.Row(v.data());
                ++rows;
            }
    sink.EndTable();
    Count("NM_PROTO", rows);

    // Account keys: expenses "10", third-party accounts "99"; the "other" expenses have none,
    // nor have wages payable under sales, nor the holiday provision in the second company.
    table("NM_NCMCO", {"NUM_REGI", "COD_EMPR", "COD_CONT", "COD_CUEN", "COD_CLAV"});
    // Here rows is also the record number, so it runs on through the companies and accounting
    // codes without starting again.
    rows = 0;
    for (const TCompany& c : Companies())
        for (int accounting = 1; accounting <= 3; ++accounting) {
            for (int sub : kExpenseSubs) {
                if (sub == kMedical || sub == kOther)
                    continue;
                char account[16];
                std::snprintf(account, sizeof account, "%s%02d01", ExpensePrefix(accounting), sub);
                v = {I(++rows), I(c.code), I(accounting), T(account), T("10")};
                sink.Row(v.data());
            }
            for (const TLiability& l : kLiabilities) {
                // Compares addresses and not characters, which works because kLiabilities holds
                // these same constants.
                if ((accounting == 2 && l.account == kWagesPayable) ||
                    (c.code == 2 && l.account == kHolidayFund))
                    continue;
                v = {I(++rows), I(c.code), I(accounting), T(l.account), T(l.key)};
                sink.Row(v.data());
            }
        }
    sink.EndTable();
    Count("NM_NCMCO", rows);
}

void TDemoPayroll::WriteEmployees(TRowSink& sink) {
    auto T = TValue::Text;
    auto I = TValue::Int;
    auto D = TValue::Double;
    // Mail and fax are left empty when a person has none; the table gets NULL for them and not an
    // empty text.
    auto OptText = [](const std::string& s) {
        return s.empty() ? TValue::Null() : TValue::Text(s);
    };
    std::vector<TValue> v;

    sink.BeginTable(
        {"BI_EMPLE",
         {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "APE_EMPL", "DIR_RESI", "PAI_RESI", "DTO_RESI",
          "MPI_RESI", "EEE_MAIL", "TEL_FAXI", "TEL_RESI", "TEL_TRAB", "CCO_EMPL"}});
    for (const TEmployee& e : m_staff) {
        v = {I(e.company),         D(static_cast<double>(e.code)),
             T(e.firstName),       T(e.surnames),
             T(e.address),         I(kColombia),
             I(e.department),      I(e.municipality),
             OptText(e.email),     OptText(e.telFax),
             T(e.telRes),          T(e.telTrab),
             T(e.costCentre->code)};
        sink.Row(v.data());
    }
    sink.EndTable();
    Count("BI_EMPLE", static_cast<int64_t>(m_staff.size()));

    // Third parties: every employee, and the entities that receive payments, in both companies.
    sink.BeginTable({"GN_TERCE", {"COD_EMPR", "COD_TERC", "DIG_VERI", "NOM_TERC"}});
    int64_t rows = 0;
    // The entities are repeated under each company, while people appear only under their own,
    // hence the filter on the whole staff list.
    for (const TCompany& c : Companies()) {
        for (const TEntity& en : Entities()) {
            v = {I(c.code), D(static_cast<double>(en.nit)), I(VerificationDigit(en.nit)),
                 T(en.name)};
            sink.Row(v.data());
            ++rows;
        }
        for (const TEmployee& e : m_staff) {
            if (e.company != c.code)
                continue;
            v = {I(e.company), D(static_cast<double>(e.code)), I(VerificationDigit(e.code)),
                 T(e.fullName)};
            sink.Row(v.data());
            ++rows;
        }
    }
    sink.EndTable();
    Count("GN_TERCE", rows);

    sink.BeginTable(
        {"NM_CONTR", {"NUM_CONT", "COD_EMPR", "COD_EMPL", "FEC_INGR", "FEC_RETI", "SAL_BASI"}});
    rows = 0;
    for (const TEmployee& e : m_staff) {
        const double code = static_cast<double>(e.code);
        // The closed contract is written before the current one, so its contract number is the
        // lower of the two.
        if (e.twoContracts) {
            const std::string hired = DateTimeText(e.firstHire),
                              retired = DateTimeText(e.firstRetirement);
            // The old wage is 80% of the present one, cut down to a multiple of 10,000 and never
            // under the minimum. From 2,570,000 comes 2,056,000 and then 2,050,000; from 1,300,000
            // comes 1,040,000, which is raised to 1,300,000.
            v = {I(++rows),
                 I(e.company),
                 D(code),
                 T(hired),
                 T(retired),
                 D(static_cast<double>(std::max(kMinimumWage, e.salary * 8 / 10 / 10000 * 10000)))};
            sink.Row(v.data());
        }
        // The current contract is open, so its retirement date is NULL.
        const std::string hired = DateTimeText(e.hire);
        v = {I(++rows), I(e.company),   D(code),
             T(hired),  TValue::Null(), D(static_cast<double>(e.salary))};
        sink.Row(v.data());
    }
    sink.EndTable();
    Count("NM_CONTR", rows);
}

namespace {

// The texts of each month's dates, made once for every employee.
std::vector<TMonth> MonthTexts(const std::vector<TCivilDate>& window) {
    // Postings keep pointers to these texts, so the returned list must stay alive and unchanged
    // while movements are written.
    std::vector<TMonth> months;
    for (const TCivilDate& m : window) {
        const int last = DaysInMonth(m.year, m.month);
        // The bonus day is the 20th in December and the last day of the month otherwise.
        months.push_back({m.year, m.month, DateTimeText({m.year, m.month, last}),
                          DateTimeText({m.year, m.month, 15}), DateTimeText({m.year, m.month, 14}),
                          DateTimeText({m.year, m.month, m.month == 12 ? 20 : last})});
    }
    return months;
}

// Expense accounts by accounting code and sub-account.
using TExpenseAccounts = std::array<std::array<std::string, 100>, 4>;

TExpenseAccounts ExpenseAccounts() {
    // Accounting codes 1 to 3 and the sub-accounts index the arrays directly. Row 0 and the
    // columns not in kExpenseSubs stay empty.
    TExpenseAccounts expense;
    for (int accounting = 1; accounting <= 3; ++accounting)
        for (int sub : kExpenseSubs) {
            char account[16];
            std::snprintf(account, sizeof account, "%s%02d01", ExpensePrefix(accounting), sub);
            expense[accounting][sub] = account;
        }
    return expense;
}

std::string_view TypeText(char t) {
    // The literals live as long as the program, so the returned view never dangles. A letter other
    // than N, A, S or P comes out as O.
    static const char* const kTypes[] = {"N", "A", "S", "P", "O"};
    return std::string_view(kTypes[t == 'N'   ? 0
                                   : t == 'A' ? 1
                                   : t == 'S' ? 2
                                   : t == 'P' ? 3
                                              : 4],
                            1);
}

// A posting of the concept, the process and the accounting type, on the date, of the amount in
// cents, from the debit side to the credit side.
TPosting Post(int conc, int process, char type, const std::string* date, int64_t cents, TSide debit,
              TSide credit) {
    return {conc, process, type, date, cents, debit, credit};
}

// The entities that every employee's postings name.
struct TEntities {
    // Looked up once for the whole run, since EntityOf builds a list at each call.
    const TEntity* arl = EntityOf(EEntity::Arl, 0);
    const TEntity* caja = EntityOf(EEntity::Caja, 0);
    const TEntity* icbf = EntityOf(EEntity::Icbf, 0);
    const TEntity* sena = EntityOf(EEntity::Sena, 0);
    const TEntity* dian = EntityOf(EEntity::Dian, 0);
    const TEntity* insurer = EntityOf(EEntity::Insurer, 0);
};

// One employee's movements of one month, drawn from the employee's own random stream, so that
// every month of every employee comes out the same whatever else the run writes: the postings in
// the order of their kinds, one line for each side.
class TEmployeeMonth {
public:
    // Sets what all lines of the month share. Someone hired on the 16th has 31 - 16 = 15 days, so
    // a salary of 3,000,000 gives a base of 1,500,000; a hire on the 31st would give 0 days and is
    // raised to 1.
    TEmployeeMonth(const TEmployee& e, const TMonth& month, size_t m, uint64_t seed,
                   const TExpenseAccounts& expense, const TEntities& entities, TRowSink& sink,
                   int64_t& number)
        : m_e(e), m_month(month),
          m_r(seed, static_cast<uint64_t>(e.company), static_cast<uint64_t>(e.index), m + 1),
          m_exp(expense[e.costCentre->accounting]), m_entities(entities), m_sink(sink),
          m_number(number),
          // Thirty-day months; the month of hire pays from the day of hire.
          m_days(e.hireMonth == static_cast<int>(m) ? std::clamp(31 - e.hire.day, 1, 30) : 30),
          m_base(e.salary * m_days / 30), m_employee(static_cast<double>(e.code)) {
        // Company, accounting code and employee are the same in all these lines, so they are
        // stored once; Line fills in the other columns.
        m_v[1] = TValue::Int(e.company);
        m_v[2] = TValue::Int(e.costCentre->accounting);
        m_v[14] = TValue::Double(m_employee);
    }

    // The given number of lines.
    void Write(int lines);

private:
    TPosting Posting(int k);
    TPosting MonthNovelty();
    TPosting Deduction();
    TPosting FurtherNovelty(int k);
    void Overtime(TPosting& p, int conc, int premium);
    void Line(const TPosting& p, const TSide& side, char nature, int64_t cents, int conc);

    const TEmployee& m_e;
    const TMonth& m_month;
    TRandom m_r;
    const std::array<std::string, 100>& m_exp;
    const TEntities& m_entities;
    TRowSink& m_sink;
    // Shared with WriteMovements, so numbering continues from one employee and month to the next.
    int64_t& m_number;
    // Must be declared before m_base, whose initial value is computed from it; members are
    // initialised in the order of declaration.
    const int m_days;
    const int64_t m_base;
    const double m_employee;
    // One value per column of NM_NCMOV, in the order that WriteMovements declares them.
    TValue m_v[15];
    // A single buffer for the text of the posting in hand; the next salary or overtime posting
    // overwrites it.
    char m_related[24];
};

void TEmployeeMonth::Write(int lines) {
    int left = lines;
    for (int k = 0; left > 0; ++k) {
        // Each posting takes two lines, so an odd count is brought down to 3 and closed by the
        // three-line overtime. With 25 lines, kinds 0 to 10 take 22 and the overtime takes the
        // last 3. A count of 1 is reached only when 1 was asked for, and that lone debit has no
        // matching credit.
        if (left == 1) { // a single line: the salary alone
            const TPosting p = Posting(0);
            Line(p, p.debit, 'D', p.cents, p.conc);
            left = 0;
        } else if (left == 3) { // night overtime with its withholding: three balanced lines
            TPosting p;
            p.date = &m_month.last;
            Overtime(p, 4, 175);
            // A tenth of the overtime, rounded to whole pesos: 1234567 cents withhold 123500. The
            // wages line takes what remains, 1111067, so the two credits add up to the debit
            // exactly.
            const int64_t withheld = (p.cents / 10 + 50) / 100 * 100;
            Line(p, p.debit, 'D', p.cents, p.conc);
            Line(p, p.credit, 'C', p.cents - withheld, p.conc);
            Line(p, {kTaxWithheld, m_entities.dian}, 'C', withheld, 102);
            left = 0;
        } else {
            const TPosting p = Posting(k);
            Line(p, p.debit, 'D', p.cents, p.conc);
            Line(p, p.credit, 'C', p.cents, p.conc);
            left -= 2;
        }
    }
}

void TEmployeeMonth::Line(const TPosting& p, const TSide& side, char nature, int64_t cents,
                          int conc) {
    // Raised before use, so the first movement is number 1 and the counter always equals the lines
    // written.
    m_v[0] = TValue::Int(++m_number);
    m_v[3] = TValue::Text(*p.date);
    m_v[4] = TValue::Int(p.process);
    m_v[5] = TValue::Int(conc);
    m_v[6] = TValue::Text(side.account);
    m_v[7] = TValue::Text(TypeText(p.type));
    m_v[8] = TValue::Double(static_cast<double>(cents) / 100.0);
    m_v[9] = TValue::Text(nature == 'D' ? "D" : "C");
    // The third party is the entity when the side names one, otherwise the employee. It goes out
    // twice, as a number and as text.
    if (side.entity) {
        m_v[10] = TValue::Double(static_cast<double>(side.entity->nit));
        m_v[11] = TValue::Text(side.entity->nitText);
    } else {
        m_v[10] = TValue::Double(m_employee);
        m_v[11] = TValue::Text(m_e.codeText);
    }
    m_v[12] = side.costCentre ? TValue::Text(m_e.costCentre->code) : TValue::Null();
    m_v[13] = p.related.empty() ? TValue::Null() : TValue::Text(p.related);
    m_sink.Row(m_v);
}

void TEmployeeMonth::Overtime(TPosting& p, int conc, int premium) {
    // Sets everything but the date, which the caller must have set, and keeps the process and type
    // that the posting already had.
    const int hours = static_cast<int>(m_r.Between(1, 24));
    p.conc = conc;
    // An hour is the monthly salary over 240. The percent and the cents cancel out: 2,400,000
    // pesos, 10 hours and 125 give 12,500,000 cents, that is 125,000 pesos. The full salary is
    // used even in the month of hire.
    p.cents = m_e.salary * hours * premium / 240; // cents: premium is in percent
    p.debit = {m_exp[kOvertime], nullptr, true};
    p.credit = {kWagesPayable};
    std::snprintf(m_related, sizeof m_related, "HORAS %d", hours);
    p.related = m_related;
}

TPosting TEmployeeMonth::Posting(int k) {
    TPosting p;
    p.date = &m_month.last;
    // The order of the kinds decides what a small number of lines contains, since Write starts at
    // 0 and stops when the lines run out. It takes 32 lines to reach kind 15.
    switch (k) {
    case 0:
        p = Post(1, 1, 'N', &m_month.last, m_base * 100, {m_exp[kSalary], nullptr, true},
                 {kWagesPayable});
        std::snprintf(m_related, sizeof m_related, "DIAS %d", m_days);
        p.related = m_related;
        break;
    case 1:
        p = Post(200, 1, 'S', &m_month.last, Share(m_base, 85, 1000), {m_exp[kEps], nullptr, true},
                 {kHealthPayable, m_e.eps});
        break;
    case 2:
        p = Post(210, 1, 'A', &m_month.last, Share(m_base, 4, 100), {m_exp[kCaja], nullptr, true},
                 {kLevyPayable, m_entities.caja});
        break;
    case 3:
        p = Post(300, 1, 'P', &m_month.last, Share(m_base, 833, 10000),
                 {m_exp[kSeverance], nullptr, true}, {kSeveranceFund, m_e.pension});
        break;
    case 4: // one per cent of the severance provision, to the cent
        // The provision is already in cents, so dividing by 100 gives the one per cent: a base of
        // 1,300,000 provides 10,829,000 cents and the interest is 108,290 cents. Unlike the
        // others, this amount need not be whole pesos.
        p = Post(301, 1, 'P', &m_month.last, Share(m_base, 833, 10000) / 100,
                 {m_exp[kSeveranceInterest], nullptr, true}, {kInterestFund, m_e.pension});
        break;
    case 5:
        // Both amounts are fixed, 180,000 and 96,500 pesos, and are not reduced in a partial
        // month.
        if (m_e.benefit == 0)
            p = Post(400, 1, 'O', &m_month.last, 18000000, {m_exp[kOther], nullptr, true},
                     {kWagesPayable});
        else
            p = Post(401, 1, 'O', &m_month.last, 9650000, {m_exp[kMedical], nullptr, true},
                     {kOtherCreditors, m_entities.insurer});
        break;
    case 6:
        // The employee's own share: it is debited to wages payable, which the salary credited, and
        // joins the employer's share of kind 1 in the same account and entity.
        p = Post(100, 1, 'N', &m_month.last, Share(m_base, 4, 100), {kWagesPayable},
                 {kHealthPayable, m_e.eps});
        break;
    case 7:
        p = Post(101, 1, 'N', &m_month.last, Share(m_base, 4, 100), {kWagesPayable},
                 {kPensionPayable, m_e.pension});
        break;
    case 8:
        return MonthNovelty();
    case 9:
        return Deduction();
    case 10:
        p = Post(201, 1, 'S', &m_month.last, Share(m_base, 12, 100),
                 {m_exp[kPension], nullptr, true}, {kPensionPayable, m_e.pension});
        break;
    case 11:
        p = Post(202, 1, 'S', &m_month.last, Share(m_base, 522, 100000),
                 {m_exp[kArl], nullptr, true}, {kRiskPayable, m_entities.arl});
        break;
    case 12:
        p = Post(302, 1, 'P', &m_month.last, Share(m_base, 833, 10000),
                 {m_exp[kBonusProvision], nullptr, true}, {kBonusFund});
        break;
    case 13:
        p = Post(303, 1, 'P', &m_month.last, Share(m_base, 417, 10000),
                 {m_exp[kHolidayProvision], nullptr, true}, {kHolidayFund});
        break;
    case 14:
        p = Post(211, 1, 'A', &m_month.last, Share(m_base, 3, 100), {m_exp[kIcbf], nullptr, true},
                 {kLevyPayable, m_entities.icbf});
        break;
    case 15:
        p = Post(212, 1, 'A', &m_month.last, Share(m_base, 2, 100), {m_exp[kSena], nullptr, true},
                 {kLevyPayable, m_entities.sena});
        break;
    default:
        return FurtherNovelty(k);
    }
    return p;
}

// What the month brings: service bonus, severance interest and deposit, holidays; otherwise
// the transport aid, a commission or overtime.
TPosting TEmployeeMonth::MonthNovelty() {
    TPosting p;
    p.date = &m_month.last;
    // The first match wins, so a vacation month of 1, 2, 6 or 12 never produces a holiday posting.
    // The branches for particular months use the full salary, not the base. The transport aid goes
    // to salaries up to 2,600,000 and is reduced by days in the month of hire. Commissions are cut
    // down to thousands of pesos: 3% of 3,450,000 is 103,500, posted as 103,000.
    if (m_month.month == 6 || m_month.month == 12)
        p = Post(21, 2, 'N', &m_month.bonusDay, Share(m_e.salary, 1, 2), {kBonusFund},
                 {kWagesPayable});
    else if (m_month.month == 1)
        p = Post(23, 5, 'N', &m_month.last, Share(m_e.salary, 12, 100), {kInterestFund},
                 {kWagesPayable});
    else if (m_month.month == 2)
        p = Post(22, 4, 'N', &m_month.fourteenth, m_e.salary * 100, {kSeveranceFund, m_e.pension},
                 {kPensionPayable, m_e.pension});
    else if (m_month.month == m_e.vacationMonth)
        p = Post(20, 3, 'N', &m_month.fifteenth, Share(m_e.salary, 1, 2), {kHolidayFund},
                 {kWagesPayable});
    else if (m_e.salary <= 2 * kMinimumWage)
        p = Post(2, 1, 'N', &m_month.last, Share(kTransportAid, m_days, 30),
                 {m_exp[kTransport], nullptr, true}, {kWagesPayable});
    else if (m_e.costCentre->accounting == 2)
        p = Post(7, 1, 'N', &m_month.last,
                 Share(m_e.salary, m_r.Between(2, 8), 100) / 100000 * 100000,
                 {m_exp[kCommission], nullptr, true}, {kWagesPayable});
    else
        Overtime(p, 3, 125);
    return p;
}

TPosting TEmployeeMonth::Deduction() {
    TPosting p;
    p.date = &m_month.last;
    switch (m_e.deduction) {
    case 0:
        // The instalment is the same each month, including a partial month of hire.
        p = Post(120, 1, 'N', &m_month.last, m_e.loanInstalment * 100, {kWagesPayable},
                 {kOtherCreditors, m_e.creditor});
        break;
    case 1:
        // Three per cent cut down to thousands of pesos, plus a fixed 20,000: a base of 2,150,000
        // gives 64,500, then 64,000, and in the end 84,000 pesos.
        p = Post(121, 1, 'N', &m_month.last, Share(m_base, 3, 100) / 100000 * 100000 + 2000000,
                 {kWagesPayable}, {kCooperative, m_e.creditor});
        break;
    case 2:
        p = Post(122, 1, 'N', &m_month.last, Share(m_base, 20, 100), {kWagesPayable},
                 {kGarnishments, m_e.creditor});
        break;
    case 3:
        p = Post(103, 1, 'N', &m_month.last, Share(m_base, 3, 100), {kWagesPayable},
                 {kPensionPayable, m_e.creditor});
        break;
    default:
        // 19% of what exceeds 4,500,000: a base of 6,000,000 withholds 285,000. Only salaries
        // above 5,500,000 get this deduction, so the floor of 250,000 acts only when a partial
        // month of hire lowers the base; it then withholds 47,500.
        p = Post(102, 1, 'N', &m_month.last,
                 Share(std::max<int64_t>(m_base - 4500000, 250000), 19, 100), {kWagesPayable},
                 {kTaxWithheld, m_entities.dian});
        break;
    }
    return p;
}

// Further novelties of the month.
TPosting TEmployeeMonth::FurtherNovelty(int k) {
    TPosting p;
    p.date = &m_month.last;
    // Posting passes kinds from 16 upwards, and the five novelties repeat for as long as lines are
    // left: 16 and 21 are the same concept, each with its own draw.
    switch ((k - 16) % 5) {
    case 0:
        Overtime(p, 3, 125);
        break;
    case 1:
        Overtime(p, 4, 175);
        break;
    case 2:
        Overtime(p, 5, 35);
        break;
    case 3:
        Overtime(p, 6, 175);
        break;
    default:
        // Between 50,000 and 300,000 pesos, in steps of 10,000.
        p = Post(8, 1, 'N', &m_month.last, m_r.Between(5, 30) * 1000000,
                 {m_exp[kBonus], nullptr, true}, {kWagesPayable});
        break;
    }
    return p;
}

} // namespace

void TDemoPayroll::WriteMovements(TRowSink& sink) {
    sink.BeginTable({"NM_NCMOV",
                     {"NUM_MOVI", "COD_EMPR", "COD_CONT", "FEC_PROC", "COD_IPRO", "COD_CONC",
                      "COD_CUEN", "TIP_CONT", "VAL_TRAN", "NAT_TRAN", "COD_TERC", "COD_TREL",
                      "CCO_RELA", "CAM_RELA", "COD_EMPL"}});
    const int perEmployee = std::max(0, m_settings.movementsPerEmployee);
    // These three are made once and must outlive the loop, because each TEmployeeMonth and its
    // postings only refer to them.
    const std::vector<TMonth> months = MonthTexts(m_months);
    const TExpenseAccounts expense = ExpenseAccounts();
    const TEntities entities;
    int64_t number = 0;
    // Months are the outer loop, so movement numbers rise from month to month; within a month they
    // follow the staff list.
    for (size_t m = 0; m < months.size(); ++m) {
        for (const TEmployee& e : m_staff) {
            // Skips people until their month of hire. Those hired before the window have -1 and
            // are never skipped on that account.
            if (e.hireMonth > static_cast<int>(m) || perEmployee == 0)
                continue;
            TEmployeeMonth(e, months[m], m, m_settings.seed, expense, entities, sink, number)
                .Write(perEmployee);
        }
    }
    sink.EndTable();
    // The counter was raised once per line, so its last value is also the number of rows.
    Count("NM_NCMOV", number);
}

} // namespace demodb

#pragma once
// The demo payroll of two companies: reference tables, employees with their contracts and third
// party rows, and the accounting movements of every employee in every month of the window.
#include "DemoCalendar.h"
#include "DemoRows.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demodb {

struct TDemoSettings {
    int employees1 = 300; // employees of company 1
    int employees2 = -1;  // of company 2; -1: a fifth of company 1's
    int hires1 = -1;      // of company 1's, hired within the window; -1: a tenth
    int months = 12;      // months with movements, ending at the last month
    int lastYear = 2024;
    int lastMonth = 12;
    int movementsPerEmployee = 25; // per employee and month
    uint64_t seed = 1;
};

struct TEmployee;

class TDemoPayroll {
public:
    explicit TDemoPayroll(const TDemoSettings& settings);
    ~TDemoPayroll();

    // Every table in an order a loader can follow (no row refers to a later table). With no
    // employees at all nothing is written: the schema stays empty.
    void Write(TRowSink& sink);

    // Rows written per table, in writing order.
    const std::vector<std::pair<std::string, int64_t>>& Counts() const { return m_counts; }

    int Employees(int company) const;
    int Hires(int company) const;

private:
    void BuildEmployees();
    void WriteReference(TRowSink& sink);
    void WriteEmployees(TRowSink& sink);
    void WriteMovements(TRowSink& sink);
    void Count(const char* table, int64_t rows);

    TDemoSettings m_settings;
    int m_employees[2];
    int m_hires[2];
    std::vector<TCivilDate> m_months; // first day of each month of the window, oldest first
    std::vector<TEmployee> m_staff;   // company 1's first, then company 2's
    std::vector<std::pair<std::string, int64_t>> m_counts;
};

} // namespace demodb

#pragma once
// The desktop host's windows of the verification and the history: "Verificación", the findings
// of the last run with its totals by account and third party (sortable, copied to the
// clipboard), and "Historial", the recorded runs.
#include "RunReview.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QTabWidget;
class QTableWidget;

namespace hosts {

class VerificationWindow : public QDialog {
public:
    explicit VerificationWindow(QWidget* parent = nullptr);
    void Show(const RunReview& review);

    QTableWidget* Findings() const { return m_findings; }
    QTableWidget* Totals() const { return m_totals; }
    // The totals table as the clipboard receives it: tab-separated, a line per row, the grand
    // totals last.
    QString TotalsText() const;

private:
    QLabel* m_summary;
    QTabWidget* m_tabs;
    QTableWidget* m_findings;
    QTableWidget* m_totals;
    QLabel* m_grand;
    QStringList m_grandTotal;
};

class HistoryWindow : public QDialog {
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    // Reads the history again.
    void Reload(const RunHistory& history = RunHistory());

    QTableWidget* Runs() const { return m_runs; }

private:
    QLabel* m_note;
    QTableWidget* m_runs;
};

} // namespace hosts

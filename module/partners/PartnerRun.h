#pragma once
// The business partner run: the employees of the company hired in the date range, one supplier row
// for each who has exactly one contract in the company, progress and stop, and the closing steps.
#include "partners/PartnerResult.h"
#include "rtl/DateTime.h"
#include "run/RunFrame.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>

namespace db {
class DataSet;
}

namespace partners {

struct RunParameters {
    rtl::TDateTime fecInic = 0;
    rtl::TDateTime fecFina = 0;
    int company = 0;
};

struct RunContext {
    db::DataSet* employees = nullptr;    // QryRegTerc
    db::DataSet* contracts = nullptr;    // QryValContr
    db::DataSet* municipality = nullptr; // QryGnDivip
    db::DataSet* related = nullptr;      // QryGnRelDP
    // One read of the database from the employee statement to the last employee (the connection's
    // HoldRead and ReleaseRead): the file shows one state of it, and thousands of small lookups
    // do not each begin a read of their own. Either may be empty.
    std::function<void()> holdRead;
    std::function<void()> releaseRead;
    run::RunHost host; // the save dialog, the progress window, the closing box
    // What the run wrote: before the closing message, and before an error of the run or of the
    // save passes on. Not called after a cancelled dialog.
    std::function<void(const RunResult& result)> showResult;
};

QString ClosingMessage();
// The closing message of a run the person stopped.
QString StoppedMessage();

class PartnerRun : private run::RunFrame {
public:
    PartnerRun(RunContext context, RunParameters params);
    // An error of the run passes on after the closing steps, with no file saved and no message.
    void Run();

    const RunResult& Result() const { return m_result; }

private:
    QStringList Targets(const QString& chosenFile) override;
    void Write(run::IProgreso& progress) override;
    std::vector<rtl::SaveTarget> Files() override;
    // With no employee the window never started and its flag is false: not a stop.
    bool Stopped(const run::IProgreso& progress) const override;
    void Ended(bool stopped, bool saved) override;
    void Release() override;
    void ShowResult() const override;
    QString ClosingMessage(bool stopped) const override;
    void CloseAtEnd() override;

    // One row for each employee read with exactly one contract.
    void WriteEmployees(run::IProgreso& progress);

    QString MunicipalityName(int pais, int dpto, int mpio);
    QString RelatedDepartment(int pais, int dpto, int mpio);

    // The division tables do not change during a run: one lookup per place, not per employee.
    using Place = std::array<int, 3>;
    std::map<Place, QString> m_municipalities;
    std::map<Place, QString> m_related;

    RunContext m_context;
    RunParameters m_params;
    RunResult m_result;
    QStringList m_list;
};

} // namespace partners

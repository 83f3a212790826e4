/*
 * Reads the employees, turns those with exactly one contract into lines and hands the lines to the
 * run frame for saving. The frame works through the overrides: Write fills m_list and m_result,
 * Files gives out the lines, and Ended records the outcome that ShowResult passes on. The
 * employees statement stays open during the loop, while the contract count and the place lookups
 * are reopened with new parameters. Place names and related codes are remembered in two maps for
 * the life of the run object.
 */
#include "partners/PartnerRun.h"

#include "db/DataSet.h"
#include "partners/PartnerFormat.h"

#include <QScopeGuard>

namespace partners {

QString ClosingMessage() {
    return QStringLiteral("Registro de terceros SAP creado exitosamente");
}

QString StoppedMessage() {
    return QStringLiteral("Registro de terceros SAP detenido: no se guardó ningún archivo");
}

// The base is built before m_context, so the host goes to the frame and m_context.host must not be
// relied on afterwards.
PartnerRun::PartnerRun(RunContext context, RunParameters params)
    : run::RunFrame(std::move(context.host)), m_context(std::move(context)), m_params(params) {}

void PartnerRun::Run() {
    RunInFrame();
}

QString PartnerRun::MunicipalityName(int pais, int dpto, int mpio) {
    const Place place{pais, dpto, mpio};
    // An empty name is remembered too, so a place without a row is not queried again. Place (1, 5,
    // 0) stands for department 5 itself and is shared by its employees, whatever their
    // municipality.
    if (auto known = m_municipalities.find(place); known != m_municipalities.end())
        return known->second;
    db::DataSet& divip = *m_context.municipality;
    // Closed before the parameters change, so that Open below runs the statement again for the new
    // place.
    if (divip.Active())
        divip.Close();
    divip.ParamByName(QStringLiteral("P_COD_PAIS")).SetAsInteger(pais);
    divip.ParamByName(QStringLiteral("P_COD_DPTO")).SetAsInteger(dpto);
    divip.ParamByName(QStringLiteral("P_COD_MPIO")).SetAsInteger(mpio);
    divip.Open();
    QString name =
        divip.IsEmpty() ? QString() : divip.FieldByName(QStringLiteral("NOM_MPIO"))->AsString();
    m_municipalities.emplace(place, name);
    return name;
}

QString PartnerRun::RelatedDepartment(int pais, int dpto, int mpio) {
    const Place place{pais, dpto, mpio};
    if (auto known = m_related.find(place); known != m_related.end())
        return known->second;
    db::DataSet& related = *m_context.related;
    if (related.Active())
        related.Close();
    related.ParamByName(QStringLiteral("P_COD_PAIS")).SetAsInteger(pais);
    related.ParamByName(QStringLiteral("P_COD_DPTO")).SetAsInteger(dpto);
    related.ParamByName(QStringLiteral("P_COD_MPIO")).SetAsInteger(mpio);
    related.Open();
    // The column is looked up by name even when no row came back, so a statement without it
    // fails as it should.
    const db::Field* dtoRela = related.FieldByName(QStringLiteral("DTO_RELA"));
    // No row gives an empty code, which is remembered like a found one.
    QString code = related.IsEmpty() ? QString() : dtoRela->AsString();
    m_related.emplace(place, code);
    return code;
}

QStringList PartnerRun::Targets(const QString& chosenFile) {
    m_result.chosenFile = chosenFile;
    return {chosenFile};
}

void PartnerRun::Write(run::IProgreso& progress) {
    // One read, released before the closing steps, which may wait on the person.
    if (m_context.holdRead)
        m_context.holdRead();
    // Set up only once holdRead has returned: the read is then given back on every way out of
    // Write, an exception included, but not when holdRead itself throws.
    const auto releaseRead = qScopeGuard([this] {
        if (m_context.releaseRead)
            m_context.releaseRead();
    });
    db::DataSet& employees = *m_context.employees;
    if (employees.Active())
        employees.Close();
    employees.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(m_params.company);
    employees.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(m_params.fecInic);
    employees.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsLastInstantOf(m_params.fecFina);
    employees.Open();
    // Stays at -1 when Open throws, which keeps a failed read apart from a range with no hires.
    m_result.employees = employees.RecordCount();
    // With no employees the progress window is not started and m_list stays empty, without even
    // the column rows.
    if (employees.RecordCount() > 0) {
        progress.Inicializar(employees.RecordCount(), true);
        m_list << ColumnRow() << ColumnRow();
        WriteEmployees(progress);
    }
}

void PartnerRun::WriteEmployees(run::IProgreso& progress) {
    db::DataSet& employees = *m_context.employees;
    db::DataSet& contracts = *m_context.contracts;
    // Counts rows, not employees: if the second of three employees has two contracts, the keys are
    // 1 and 2, without a gap.
    int counter = 0;
    const db::Field* codEmpl = employees.FieldByName(QStringLiteral("COD_EMPL"));
    const db::Field* nomEmpl = employees.FieldByName(QStringLiteral("NOM_EMPL"));
    const db::Field* apeEmpl = employees.FieldByName(QStringLiteral("APE_EMPL"));
    const db::Field* dirResi = employees.FieldByName(QStringLiteral("DIR_RESI"));
    const db::Field* paiResi = employees.FieldByName(QStringLiteral("PAI_RESI"));
    const db::Field* dtoResi = employees.FieldByName(QStringLiteral("DTO_RESI"));
    const db::Field* mpiResi = employees.FieldByName(QStringLiteral("MPI_RESI"));
    // The stop flag is read between employees, so one already begun still gets its full row.
    while (!employees.Eof() && progress.ContinuarProceso()) {
        const double code = codEmpl->AsFloat();
        // Read once for the window and the row.
        const QString nom = nomEmpl->AsString();
        const QString ape = apeEmpl->AsString();
        progress.EmpleadoActual(code, nom + u' ' + ape);

        if (contracts.Active())
            contracts.Close();
        contracts.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(m_params.company);
        contracts.ParamByName(QStringLiteral("P_COD_EMPL")).SetAsFloat(code);
        contracts.Open();
        // An employee with two or more contracts in the company gets no row.
        if (contracts.FieldByName(QStringLiteral("CONTEO"))->AsInteger() == 1) {
            // A count of zero is left out as well, since the test asks for exactly one.
            PartnerRow row;
            row.recordKey = ++counter;
            row.codEmpl = code;
            row.nomEmpl = nom;
            row.apeEmpl = ape;
            row.dirResi = dirResi->AsString();
            const int pais = paiResi->AsInteger();
            const int dpto = dtoResi->AsInteger();
            const int mpio = mpiResi->AsInteger();
            row.city = MunicipalityName(pais, dpto, mpio);
            row.county = MunicipalityName(pais, dpto, 0);
            row.dtoRela = RelatedDepartment(pais, dpto, mpio);
            m_list << FormatRow(row);
            m_result.rows = counter;
        }
        employees.Next();
        // Called for employees without a row too, so that the progress can reach the full record
        // count.
        progress.EmpleadoActualTerminado();
    }
}

std::vector<rtl::SaveTarget> PartnerRun::Files() {
    return {rtl::SaveTarget{m_result.chosenFile, m_list}};
}

// A stop pressed during the last employee still counts as a stop, although no row was left to
// build.
bool PartnerRun::Stopped(const run::IProgreso& progress) const {
    return m_result.employees > 0 && !progress.ContinuarProceso();
}

void PartnerRun::Ended(bool stopped, bool saved) {
    m_result.stopped = stopped;
    m_result.saved = saved;
}

// Only the lines go; m_result is kept, so Result still answers afterwards.
void PartnerRun::Release() {
    m_list.clear();
}

void PartnerRun::ShowResult() const {
    if (m_context.showResult)
        m_context.showResult(m_result);
}

QString PartnerRun::ClosingMessage(bool stopped) const {
    // The qualifier is needed: inside the class the plain name finds the member function, which
    // takes a bool.
    return stopped ? StoppedMessage() : partners::ClosingMessage();
}

void PartnerRun::CloseAtEnd() {
    // The other three statements are not closed here; each is closed before it is next opened.
    m_context.employees->Close();
}

} // namespace partners

/*
 * Turns a run's outcome into two status lines, testing saved first, then stopped, then an employee
 * count of zero; whatever remains is told as an error.
 */
#include "partners/PartnerResult.h"

#include <QFileInfo>

namespace partners {

// With 1 row from 3 employees, the second line reads "1 tercero registrado de 3 empleados
// contratados".
QStringList SummaryLines(const RunResult& r) {
    const QString name = QFileInfo(r.chosenFile).fileName();
    if (r.saved)
        return {QStringLiteral("Archivo: ") + name,
                QStringLiteral("%1 %2 de %3 %4")
                    .arg(r.rows)
                    .arg(r.rows == 1 ? QStringLiteral("tercero registrado")
                                     : QStringLiteral("terceros registrados"))
                    .arg(r.employees)
                    .arg(r.employees == 1 ? QStringLiteral("empleado contratado")
                                          : QStringLiteral("empleados contratados"))};
    // An employee count still at -1 falls through to the error text, not to the one for nobody
    // hired.
    QString why;
    if (r.stopped)
        why = QStringLiteral("Registro de terceros SAP detenido: no se guardó ningún archivo");
    else if (r.employees == 0)
        why = QStringLiteral("Ningún empleado contratado entre las fechas; ") + name +
              QStringLiteral(" no se escribió");
    else
        why = QStringLiteral("El proceso terminó con error; ") + name +
              QStringLiteral(" no se guardó");
    return {QStringLiteral("Ningún archivo escrito"), why};
}

} // namespace partners

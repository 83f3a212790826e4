#pragma once
// The query-by-example button. Bound to a dataset, it remembers the dataset's statement as its
// base; a click opens the condition editor (TQbeEditor) and reopens the dataset on the base
// statement with the conditions entered, which stay in the dataset's CommandText. Vquery does the
// same with a condition text given by the program.
//
// Tag: 1 when the base statement already has its WHERE (conditions are added with AND), 0 when
// not (the first one comes with WHERE).
#include "db/DataSet.h"
#include "vcl/Buttons.h"
#include "veltra/QbeCondition.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace veltra {

struct QbeEditorField;

class TVLDBQbe : public vcl::TSpeedButton {
    Q_OBJECT
public:
    explicit TVLDBQbe(QWidget* parent, const QString& name = {});

    // Binds the dataset; its CommandText becomes the base statement.
    void SetDataset(db::DataSet* dataSet);
    db::DataSet* Dataset() const { return m_dataSet; }

    // Takes the bound dataset's statement as the base again (unless it is the one this button
    // set) and forgets the conditions entered so far; with abrir, reopens the dataset on it.
    void Inicializar(bool abrir);

    // Reopens the bound dataset on the base statement with the condition text placed where a
    // WHERE clause ends (before GROUP BY, HAVING, ORDER BY); an empty text reopens it on the base
    // statement alone. OnSetupParametros runs before the dataset opens.
    void Vquery(const QString& condicion);

    // Runs before the button opens its dataset, for the form to fill the parameters.
    std::function<void()> OnSetupParametros;

    // The text typed dates are read in; empty: the process's short date format. Used when
    // UsarFormatoFecha is on.
    const QString& FormatoFecha() const { return m_formatoFecha; }
    void SetFormatoFecha(const QString& format) { m_formatoFecha = format; }
    bool UsarFormatoFecha() const { return m_usarFormatoFecha; }
    void SetUsarFormatoFecha(bool on) { m_usarFormatoFecha = on; }

    // On (the default): the editor opens with the conditions of its last use on this statement.
    // Off: it opens empty each time.
    bool PermiteFiltro() const { return m_permiteFiltro; }
    void SetPermiteFiltro(bool on) { m_permiteFiltro = on; }
    // On (the default): the dataset is reopened even when the statement did not change. Off: an
    // open dataset whose statement stays the same is left as it is.
    bool Refrescar() const { return m_refrescar; }
    void SetRefrescar(bool on) { m_refrescar = on; }
    // Text comparisons on UPPER() of the column and of the value.
    bool SQLUpperCase() const { return m_sqlUpperCase; }
    void SetSQLUpperCase(bool on) { m_sqlUpperCase = on; }

    const QString& BaseStatement() const { return m_base; }
    // The conditions of the last accepted editor.
    const QList<QbeCriterion>& Criteria() const { return m_criteria; }
    QbeOptions Options() const;
    // The editor's rows: the bound dataset's data fields that a condition can name.
    std::vector<QbeEditorField> EditorFields() const;

    // Opens the condition editor (a click); raises when no dataset is bound.
    void Click() override;

private:
    void TakeBase();
    void CheckDataset() const;
    void Reopen(const QString& statement);

    QPointer<db::DataSet> m_dataSet;
    QString m_base;
    QString m_applied; // the text this button last gave the dataset
    QList<QbeCriterion> m_criteria;
    QString m_formatoFecha;
    bool m_usarFormatoFecha = false;
    bool m_permiteFiltro = true;
    bool m_refrescar = true;
    bool m_sqlUpperCase = false;
};

} // namespace veltra

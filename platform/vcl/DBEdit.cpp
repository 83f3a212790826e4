/*
 * Shows a field's text in an edit by reading it afresh in ShowField, which runs after either
 * setter and on DataChanged, so source and field may be set in either order.
 */
#include "vcl/DBEdit.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "vcl/Guard.h"

namespace vcl {

TDBEdit::TDBEdit(QWidget* parent, const QString& name) : TEdit(parent, name) {}

void TDBEdit::SetDataSource(db::DataSource* source) {
    // Otherwise the previous source's signals would still refresh this edit.
    disconnect(m_connection);
    m_source = source;
    if (source)
        m_connection = connect(source, &db::DataSource::DataChanged, this,
                               [this] { Guarded([this] { ShowField(); }); });
    ShowField();
}

void TDBEdit::SetDataField(const QString& field) {
    m_dataField = field;
    ShowField();
}

void TDBEdit::ShowField() {
    db::DataSet* ds = m_source ? m_source->GetDataSet() : nullptr;
    if (!ds || !ds->Active() || m_dataField.isEmpty() || ds->IsEmpty()) {
        SetText(QString());
        return;
    }
    SetText(ds->FieldByName(m_dataField)->DisplayText());
}

} // namespace vcl

#pragma once
// A data-aware edit: shows the text of one field of the data source's current record, and
// follows the record as it moves. Empty while the dataset is closed or holds no row.
#include "db/DataSource.h"
#include "vcl/Edit.h"

#include <QPointer>

namespace vcl {

class TDBEdit : public TEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent, const QString& name = {});

    db::DataSource* DataSource() const { return m_source; }
    void SetDataSource(db::DataSource* source);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field);

private:
    // Raises the data layer's error for a field the dataset lacks.
    void ShowField();

    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_connection;
    QString m_dataField;
};

} // namespace vcl

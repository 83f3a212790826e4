#pragma once
// A column of a dataset as the module reads it: a persistent field declared by a data module, a
// dynamic one made from the result's columns, or a calculated one filled by the calc event. Values
// read in the field's own type and convert as the toolkit's fields do: null is empty text or zero,
// text read as a number converts or raises rtl::EConvertError.
#include "db/FieldType.h"
#include "rtl/DateTime.h"

#include <QString>
#include <QVariant>
#include <cstdint>

namespace db {

class DataSet;

class Field {
public:
    Field(DataSet* dataSet, QString name, FieldType type, int size, QString displayLabel,
          FieldKind kind);

    const QString& FieldName() const { return m_name; }
    // The field name until a label is given.
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void SetDisplayLabel(const QString& label) { m_label = label; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; } // characters of a fixed-width text
    FieldKind Kind() const { return m_kind; }
    DataSet* GetDataSet() const { return m_dataSet; }
    // Shows a float as a currency amount in grids.
    bool Currency() const { return m_currency; }
    void SetCurrency(bool currency) { m_currency = currency; }

    // The current row. All raise the closed-dataset error on a closed dataset.
    bool IsNull() const;
    QString AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;
    QVariant AsVariant() const; // null, int, qlonglong, double, QDateTime or QString
    QString DisplayText() const;

    // Any fetched row, without moving the current row (for grids). A calculated field has a value
    // only on the current row.
    bool IsNullAt(int row) const;
    QString AsStringAt(int row) const;
    QVariant AsVariantAt(int row) const;
    QString DisplayTextAt(int row) const;

    // Calculated fields, inside the dataset's calc event.
    void SetAsString(const QString& value);
    void Clear();

private:
    friend class DataSet;
    struct Cell {
        bool null = true;
        int64_t i = 0; // integer types
        double d = 0;  // float, date-time
        QString s;     // text
    };
    Cell Read(int row) const; // in the field's own type
    Cell ReadCurrent() const;
    int64_t ToInt64(const Cell& c) const;
    double ToFloat(const Cell& c) const;
    rtl::TDateTime ToDateTime(const Cell& c) const;
    QString ToText(const Cell& c) const;
    QVariant ToVariant(const Cell& c) const;
    QString ToDisplayText(const Cell& c) const;

    DataSet* m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_label;
    FieldKind m_kind;
    bool m_currency = false;
    int m_column = -1; // in the open dataset's rows
    bool m_calcNull = true;
    QString m_calcText;
};

} // namespace db

#include "db/DataSet.h"

#include "db/DataSource.h"
#include "db/DateTimeText.h"
#include "db/SqlText.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace db {
namespace {

// Half a millisecond: date-times that print the same to the millisecond are equal.
constexpr double kDateTimeTolerance = 0.5 / 86400000.0;

bool IsTextVariant(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

} // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() {
    // No events here: their handlers may belong to objects that are already gone.
    for (DataSource* source : std::vector<DataSource*>(m_sources))
        source->DataSetGone();
}

QString DataSet::Named(const QString& text) const {
    // "QryNmProto: no se ..." for a named dataset, "No se ..." for an unnamed one.
    if (objectName().isEmpty())
        return text.left(1).toUpper() + text.mid(1);
    return objectName() + QStringLiteral(": ") + text;
}

QString DataSet::ClosedMessage() const {
    return Named(QStringLiteral("no se puede realizar esta operación con el conjunto de datos "
                                "cerrado"));
}

void DataSet::CheckActive() const {
    if (!m_active)
        throw rtl::Exception(ClosedMessage());
}

void DataSet::SetCommandText(const QString& text) {
    if (text == m_commandText)
        return;
    if (m_active)
        throw rtl::Exception(Named(
            QStringLiteral("no se puede cambiar la sentencia de un conjunto de datos abierto")));
    db::Params fresh;
    for (const QString& name : SqlParamNames(text)) {
        if (const Param* old = m_params.FindParam(name))
            fresh.Append(*old);
        else
            fresh.Add(name, FieldType::Unknown);
    }
    m_params = std::move(fresh);
    m_commandText = text;
}

void DataSet::SetSQL(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    SetCommandText(text);
}

QStringList DataSet::SQL() const {
    QStringList lines = m_commandText.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Param& DataSet::ParamByName(const QString& name) {
    if (Param* p = m_params.FindParam(name))
        return *p;
    throw rtl::Exception(Named(ParamNotFoundMessage(name)));
}

Field* DataSet::AddField(const QString& name, FieldType type, int size, const QString& displayLabel,
                         FieldKind kind) {
    if (m_active)
        throw rtl::Exception(
            Named(QStringLiteral("no se pueden declarar campos con el conjunto de datos abierto")));
    for (const auto& f : m_persistent)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            throw rtl::Exception(
                Named(QStringLiteral("el campo '%1' ya está declarado").arg(name)));
    m_persistent.push_back(std::make_unique<Field>(this, name, type, size, displayLabel, kind));
    m_fields.push_back(m_persistent.back().get());
    return m_fields.back();
}

Field* DataSet::FindField(const QString& name) const {
    for (Field* f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name))
        return f;
    throw rtl::Exception(Named(QStringLiteral("no se encontró el campo '%1'").arg(name)));
}

void DataSet::BindFields() {
    if (!m_persistent.empty()) {
        for (const auto& f : m_persistent) {
            if (f->Kind() == FieldKind::Calculated)
                continue;
            f->m_column = m_rows->FindColumn(f->FieldName());
            if (f->m_column < 0)
                throw rtl::Exception(Named(
                    QStringLiteral("el resultado de la sentencia no trae la columna del campo "
                                   "'%1'")
                        .arg(f->FieldName())));
        }
        return;
    }
    m_dynamic.clear();
    m_fields.clear();
    for (int c = 0; c < m_rows->ColumnCount(); ++c) {
        auto f = std::make_unique<Field>(this, m_rows->ColumnName(c), m_rows->ColumnType(c),
                                         m_rows->ColumnSize(c), QString(), FieldKind::Data);
        f->m_column = c;
        m_fields.push_back(f.get());
        m_dynamic.push_back(std::move(f));
    }
}

void DataSet::ReleaseRows() {
    m_active = false;
    m_rows.reset();
    m_row = -1;
    m_bof = m_eof = true;
    if (m_persistent.empty()) {
        m_fields.clear();
        m_dynamic.clear();
    }
    for (const auto& f : m_persistent) {
        f->m_calcNull = true;
        f->m_calcText.clear();
    }
}

void DataSet::Open() {
    if (m_active)
        return;
    std::shared_ptr<const RowSet> rows = Fetch();
    if (!rows)
        throw rtl::Exception(Named(QStringLiteral("la sentencia no devolvió un resultado")));
    m_rows = std::move(rows);
    try {
        BindFields();
        m_active = true;
        m_row = m_rows->RowCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_row < 0;
        CalculateFields();
    } catch (...) {
        ReleaseRows();
        throw;
    }
    NotifyStateChanged();
    if (AfterOpen)
        AfterOpen(*this);
}

void DataSet::Close() {
    if (!m_active)
        return;
    ReleaseRows();
    NotifyStateChanged();
    if (AfterClose)
        AfterClose(*this);
}

void DataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

bool DataSet::IsEmpty() const {
    return !m_active || m_rows->RowCount() == 0;
}

bool DataSet::Eof() const {
    CheckActive();
    return m_eof;
}

bool DataSet::Bof() const {
    CheckActive();
    return m_bof;
}

int DataSet::RecordCount() const {
    CheckActive();
    return m_rows->RowCount();
}

int DataSet::RecNo() const {
    CheckActive();
    return m_row + 1;
}

void DataSet::First() {
    CheckActive();
    m_bof = true;
    m_eof = m_rows->RowCount() == 0;
    if (!m_eof)
        MoveTo(0);
}

void DataSet::Next() {
    CheckActive();
    m_bof = false;
    if (m_row + 1 >= m_rows->RowCount())
        m_eof = true;
    else
        MoveTo(m_row + 1);
}

void DataSet::Prior() {
    CheckActive();
    m_eof = false;
    if (m_row <= 0)
        m_bof = true;
    else
        MoveTo(m_row - 1);
}

void DataSet::Last() {
    CheckActive();
    m_eof = true;
    m_bof = m_rows->RowCount() == 0;
    if (!m_bof)
        MoveTo(m_rows->RowCount() - 1);
}

void DataSet::SetRecNo(int recNo) {
    CheckActive();
    if (recNo < 1 || recNo > m_rows->RowCount())
        throw rtl::Exception(Named(QStringLiteral("el registro %1 no existe").arg(recNo)));
    m_bof = m_eof = false;
    MoveTo(recNo - 1);
}

void DataSet::MoveTo(int row) {
    if (row == m_row)
        return;
    m_row = row;
    CalculateFields();
    NotifyDataChanged();
}

void DataSet::CalculateFields() {
    bool any = false;
    for (const auto& f : m_persistent) {
        if (f->Kind() == FieldKind::Calculated) {
            f->m_calcNull = true;
            f->m_calcText.clear();
            any = true;
        }
    }
    if (!any || m_row < 0 || !OnCalcFields)
        return;
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

bool DataSet::Locate(const QString& fieldName, const QVariant& value, LocateOptions options) {
    CheckActive();
    Field* field = FieldByName(fieldName);
    if (field->Kind() == FieldKind::Calculated)
        throw rtl::Exception(Named(QStringLiteral("no se puede buscar por el campo calculado '%1'")
                                       .arg(field->FieldName())));
    const int count = m_rows->RowCount();
    auto found = [&](int row) {
        m_bof = m_eof = false;
        MoveTo(row);
        return true;
    };
    if (value.isNull()) {
        for (int r = 0; r < count; ++r)
            if (field->IsNullAt(r))
                return found(r);
        return false;
    }
    const FieldType type = field->DataType();
    if (type == FieldType::String) {
        const QString needle = value.toString();
        const Qt::CaseSensitivity cs =
            options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (int r = 0; r < count; ++r) {
            const Field::Cell cell = field->Read(r);
            if (cell.null)
                continue;
            if (options.PartialKey ? cell.s.startsWith(needle, cs)
                                   : cell.s.compare(needle, cs) == 0)
                return found(r);
        }
        return false;
    }
    // A number or a date-time: equal values match, whatever the options.
    double needle;
    if (IsTextVariant(value)) {
        const QString text = value.toString();
        if (IsIntegerType(type))
            needle = double(rtl::StrToInt64(text));
        else if (type == FieldType::DateTime) {
            const QByteArray utf8 = text.toUtf8();
            if (!TryParseIsoDateTime(utf8.constData(), size_t(utf8.size()), needle))
                needle = rtl::StrToDate(text);
        } else
            needle = rtl::StrToFloat(text);
    } else if (value.metaType().id() == QMetaType::QDateTime) {
        needle = FromQDateTime(value.toDateTime());
    } else if (value.metaType().id() == QMetaType::QDate) {
        needle = FromQDateTime(QDateTime(value.toDate(), QTime(0, 0)));
    } else {
        bool ok = false;
        needle = value.toDouble(&ok);
        if (!ok)
            throw rtl::EConvertError(QStringLiteral("'%1' no es un valor válido para el campo '%2'")
                                         .arg(value.toString(), field->FieldName()));
    }
    for (int r = 0; r < count; ++r) {
        const Field::Cell cell = field->Read(r);
        if (cell.null)
            continue;
        const double v = IsIntegerType(type) ? double(cell.i) : cell.d;
        if (type == FieldType::DateTime ? std::fabs(v - needle) < kDateTimeTolerance : v == needle)
            return found(r);
    }
    return false;
}

void DataSet::NotifyDataChanged() {
    for (DataSource* source : std::vector<DataSource*>(m_sources))
        emit source->DataChanged();
}

void DataSet::NotifyStateChanged() {
    for (DataSource* source : std::vector<DataSource*>(m_sources)) {
        emit source->StateChanged();
        emit source->DataChanged();
    }
}

} // namespace db

/*
 * Holds the result of a statement as numbered rows with one current row and tells the attached
 * data sources when the row or the state changes. Open takes a RowSource, reads its first packet,
 * binds the fields to that packet's columns and stands on row 0; FetchUpTo pulls later packets
 * when a move or a read first needs them. The moves end in MoveTo, which fetches, sets m_row,
 * recalculates and then notifies. In one-way mode it also drops the packets before the current
 * row. Statement text and declared fields can change only while the dataset is closed.
 */
#include "db/DataSet.h"

#include "db/DataSource.h"
#include "db/DateTimeText.h"
#include "db/SqlText.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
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

// The sources are walked in a copy of the list, so a source that leaves m_sources during its call
// cannot upset the loop.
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

// Rebuilds the parameters from the names found in the new text. A name that was already there
// keeps its parameter with its value and type; a new one starts as Unknown. Setting the text it
// already has does nothing, even on an open dataset.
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

// Undoes SetSQL, which ends each line, the last too, with a CR LF. Two lines a and b split into
// "a\r", "b\r" and an empty piece, which is dropped; an empty text gives an empty list.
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

// One declared field is enough to switch the dataset from building its fields out of the result to
// binding the declared ones by name. m_persistent owns the field and m_fields only points to it;
// the returned pointer stays valid as more fields are added.
Field* DataSet::AddField(const QString& name, FieldType type, int size, const QString& displayLabel,
                         FieldKind kind) {
    if (m_active)
        throw rtl::Exception(
            Named(QStringLiteral("no se pueden declarar campos con el conjunto de datos abierto")));
    for (const auto& f : m_persistent)
        if (rtl::SameText(f->FieldName(), name))
            throw rtl::Exception(
                Named(QStringLiteral("el campo '%1' ya está declarado").arg(name)));
    m_persistent.push_back(std::make_unique<Field>(this, name, type, size, displayLabel, kind));
    m_fields.push_back(m_persistent.back().get());
    return m_fields.back();
}

Field* DataSet::FindField(const QString& name) const {
    for (Field* f : m_fields)
        if (rtl::SameText(f->FieldName(), name))
            return f;
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name))
        return f;
    throw rtl::Exception(Named(QStringLiteral("no se encontró el campo '%1'").arg(name)));
}

// Wraps the complete result of Fetch as a RowSource, so Open has one way of reading. A null result
// is passed on, and Open turns it into an error.
std::unique_ptr<RowSource> DataSet::OpenSource() {
    std::shared_ptr<const RowSet> rows = Fetch();
    if (!rows)
        return nullptr;
    return std::make_unique<WholeRowSource>(std::move(rows));
}

QString DataSet::PassedRowMessage() const {
    return Named(QStringLiteral("el conjunto de datos se lee una sola vez hacia adelante; la fila "
                                "ya no está disponible"));
}

// Pulls packets until the given row is held. With 500 rows held and packets of 500, row 1200 takes
// two more packets, to 1500. A source that runs dry earlier ends in the exception below, so on
// return the row is there.
void DataSet::FetchUpTo(int row) {
    while (m_fetched <= row && m_source) {
        std::shared_ptr<const RowSet> packet = m_source->NextPacket(m_packetRecords);
        if (!packet || packet->RowCount() == 0) {
            m_source.reset();
            break;
        }
        // The fields keep column positions taken from the first packet, and every range check uses
        // the m_count read by Open, so a packet that fits neither is refused before it is stored.
        if (packet->ColumnCount() != m_columnCount || m_fetched + packet->RowCount() > m_count)
            throw rtl::Exception(Named(QStringLiteral("el resultado cambió mientras se leía")));
        // m_packetStart runs parallel to m_packets, so the start is the number of rows held before
        // this packet is counted.
        m_packetStart.push_back(m_fetched);
        m_fetched += packet->RowCount();
        m_packets.push_back(std::move(packet));
        if (m_fetched == m_count)
            m_source.reset(); // the server's read ends with the last row
    }
    if (m_fetched <= row)
        throw rtl::Exception(
            Named(QStringLiteral("el servidor entregó %1 de las %2 filas del resultado")
                      .arg(m_fetched)
                      .arg(m_count)));
}

// Returns the packet that holds the row and sets local to its position there; a row outside the
// result gives null and leaves local alone.
const RowSet* DataSet::PacketOf(int row, int& local) const {
    if (row < 0 || row >= m_count || m_packets.empty())
        return nullptr;
    // Reading is const for the caller yet may have to bring in more packets, hence the cast.
    if (row >= m_fetched)
        const_cast<DataSet*>(this)->FetchUpTo(row);
    size_t p = m_lastPacket;
    auto endOf = [this](size_t packet) {
        return packet + 1 < m_packetStart.size() ? m_packetStart[packet + 1] : m_fetched;
    };
    // The packet of the previous search is tried first. Otherwise upper_bound finds the first
    // start beyond the row, and the packet before that one holds it: with starts 0, 500 and 1000,
    // row 700 gives 2 - 1 = 1 and local row 200.
    if (p >= m_packets.size() || row < m_packetStart[p] || row >= endOf(p)) {
        p = size_t(std::upper_bound(m_packetStart.begin(), m_packetStart.end(), row) -
                   m_packetStart.begin()) -
            1;
        m_lastPacket = p;
    }
    if (!m_packets[p])
        throw rtl::Exception(PassedRowMessage());
    local = row - m_packetStart[p];
    return m_packets[p].get();
}

// Released packets leave a null in their slot, so the indexes still agree with m_packetStart. With
// starts 0, 500 and 1000, moving to row 500 frees packet 0 and sets m_released to 1, the first
// packet still held.
void DataSet::ReleasePassedPackets() {
    // Every packet before the current row's goes.
    while (m_released + 1 < m_packets.size() && m_packetStart[m_released + 1] <= m_row)
        m_packets[m_released++].reset();
}

// Needs the first packet even when it has no rows, since the columns come from it. Declared fields
// are looked up by name, so column order is free and extra columns are ignored; calculated ones
// have no column.
void DataSet::BindFields() {
    const RowSet* columns = m_packets.front().get();
    if (!m_persistent.empty()) {
        for (const auto& f : m_persistent) {
            if (f->Kind() == FieldKind::Calculated)
                continue;
            f->m_column = columns->FindColumn(f->FieldName());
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
    for (int c = 0; c < columns->ColumnCount(); ++c) {
        auto f = std::make_unique<Field>(this, columns->ColumnName(c), columns->ColumnType(c),
                                         columns->ColumnSize(c), QString(), FieldKind::Data);
        f->m_column = c;
        m_fields.push_back(f.get());
        m_dynamic.push_back(std::move(f));
    }
}

// Shared by Close and a failed Open, so it sends no notification. Fields built from the result are
// destroyed here and pointers to them end with it; declared fields stay and only lose their
// calculated values.
void DataSet::ReleaseRows() {
    m_active = false;
    m_source.reset();
    m_packets.clear();
    m_packetStart.clear();
    m_lastPacket = 0;
    m_fetched = m_count = 0;
    m_released = 0;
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
    std::unique_ptr<RowSource> source = OpenSource();
    std::shared_ptr<const RowSet> first = source ? source->NextPacket(m_packetRecords) : nullptr;
    if (!first)
        throw rtl::Exception(Named(QStringLiteral("la sentencia no devolvió un resultado")));
    m_count = source->RowCount();
    m_source = std::move(source);
    m_packets.push_back(std::move(first));
    m_packetStart.push_back(0);
    m_fetched = m_packets.front()->RowCount();
    m_columnCount = m_packets.front()->ColumnCount();
    try {
        if (m_fetched > m_count)
            throw rtl::Exception(Named(QStringLiteral("el resultado cambió mientras se leía")));
        if (m_fetched == m_count)
            m_source.reset();
        BindFields();
        // Set before CalculateFields, because an OnCalcFields handler may call methods that check
        // for an open dataset.
        m_active = true;
        m_row = m_count > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_row < 0;
        CalculateFields();
    } catch (...) {
        ReleaseRows();
        throw;
    }
    // Outside the try block: an exception from a listener or from AfterOpen leaves the dataset
    // open.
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

// A closed dataset counts as empty here, while Eof, Bof, RecordCount and RecNo throw.
bool DataSet::IsEmpty() const {
    return !m_active || m_count == 0;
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
    return m_count;
}

// Counts from 1; an empty result gives 0, as m_row is then -1.
int DataSet::RecNo() const {
    CheckActive();
    return m_row + 1;
}

void DataSet::First() {
    CheckActive();
    // Going back to row 0 is still possible in one-way mode while the first packet is held.
    if (m_uniDirectional && m_released > 0)
        throw rtl::Exception(PassedRowMessage());
    m_bof = true;
    m_eof = m_count == 0;
    if (!m_eof)
        MoveTo(0);
}

// Past the last row only the flag changes: with 3 rows and m_row at 2, Eof becomes true and RecNo
// stays 3.
void DataSet::Next() {
    CheckActive();
    m_bof = false;
    if (m_row + 1 >= m_count)
        m_eof = true;
    else
        MoveTo(m_row + 1);
}

void DataSet::Prior() {
    CheckActive();
    if (m_uniDirectional)
        throw rtl::Exception(PassedRowMessage());
    m_eof = false;
    if (m_row <= 0)
        m_bof = true;
    else
        MoveTo(m_row - 1);
}

void DataSet::Last() {
    CheckActive();
    m_eof = true;
    m_bof = m_count == 0;
    if (!m_bof)
        MoveTo(m_count - 1);
}

// Clears both flags, so record 1 reached this way does not report Bof as it does after First.
void DataSet::SetRecNo(int recNo) {
    CheckActive();
    if (recNo < 1 || recNo > m_count)
        throw rtl::Exception(Named(QStringLiteral("el registro %1 no existe").arg(recNo)));
    m_bof = m_eof = false;
    MoveTo(recNo - 1);
}

void DataSet::MoveTo(int row) {
    if (row == m_row)
        return;
    // Fetched before m_row changes, so a failed fetch leaves the current row where it was.
    if (row >= m_fetched)
        FetchUpTo(row);
    if (m_uniDirectional) {
        // A step back in one-way mode is allowed as far as the start of the first packet still
        // held.
        if (row < m_row && row < m_packetStart[m_released])
            throw rtl::Exception(PassedRowMessage());
        // ReleasePassedPackets compares against m_row, so the new row must be in place first.
        m_row = row;
        ReleasePassedPackets();
    }
    m_row = row;
    CalculateFields();
    NotifyDataChanged();
}

// Calculated fields are set to null before the handler runs, so one that the handler leaves alone
// does not show the value of the previous row. m_inCalc is reset on both ways out.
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

// Searches from the first row, wherever the current one is, and moves to the first match. When
// nothing matches, the current row and both flags stay as they were.
bool DataSet::Locate(const QString& fieldName, const QVariant& value, LocateOptions options) {
    CheckActive();
    Field* field = FieldByName(fieldName);
    if (field->Kind() == FieldKind::Calculated)
        throw rtl::Exception(Named(QStringLiteral("no se puede buscar por el campo calculado '%1'")
                                       .arg(field->FieldName())));
    if (m_uniDirectional)
        throw rtl::Exception(
            Named(QStringLiteral("no se puede buscar en un conjunto de datos que se lee una sola "
                                 "vez hacia adelante")));
    const int count = m_count;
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
            // The ISO form is tried first, and only text it rejects goes to StrToDate.
            const QByteArray utf8 = text.toUtf8();
            if (!TryParseIsoDateTime(utf8.constData(), size_t(utf8.size()), needle))
                needle = rtl::StrToDate(text);
        } else
            needle = rtl::StrToFloat(text);
    } else if (value.metaType().id() == QMetaType::QDateTime) {
        needle = FromQDateTime(value.toDateTime());
    } else if (value.metaType().id() == QMetaType::QDate) {
        // A plain date stands for its midnight, so it does not match a row of the same day with a
        // later time.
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
        // Date-times count in days, so a millisecond is about 1.16e-8 and the tolerance about
        // 5.8e-9: a row 1e-9 away matches, one a millisecond away does not. Other numbers must be
        // exactly equal.
        if (type == FieldType::DateTime ? std::fabs(v - needle) < kDateTimeTolerance : v == needle)
            return found(r);
    }
    return false;
}

void DataSet::NotifyDataChanged() {
    for (DataSource* source : std::vector<DataSource*>(m_sources))
        emit source->DataChanged();
}

// Sends DataChanged as well, since opening or closing also changes the rows that a listener shows.
void DataSet::NotifyStateChanged() {
    for (DataSource* source : std::vector<DataSource*>(m_sources)) {
        emit source->StateChanged();
        emit source->DataChanged();
    }
}

} // namespace db

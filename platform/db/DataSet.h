#pragma once
// A dataset as the toolkit's dataset layer has it: a statement with typed parameters, persistent
// or dynamic fields over the fetched rows, a current row, and the open/close/calc events. Where
// the rows come from is the concrete dataset's business (Fetch).
#include "db/Field.h"
#include "db/Params.h"
#include "db/RowSet.h"
#include "db/RowSource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSource;

struct LocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false; // a text matches when it begins with the value
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    const QString& CommandText() const { return m_commandText; }
    // On a closed dataset the parameters are made anew from the text: each :NAME it holds exists
    // afterwards, and one the old text also had keeps its type and value. Raises on an open one
    // (giving it the text it already has changes nothing).
    void SetCommandText(const QString& text);
    // The lines joined with CR LF, one after the last line too.
    void SetSQL(const QStringList& lines);
    QStringList SQL() const;

    db::Params& Params() { return m_params; }
    const db::Params& Params() const { return m_params; }
    Param& ParamByName(const QString& name);

    // Persistent fields, owned by the dataset; declared while it is closed.
    Field* AddField(const QString& name, FieldType type, int size = 0,
                    const QString& displayLabel = QString(), FieldKind kind = FieldKind::Data);
    // The persistent fields, or when none is declared the dynamic ones of the open result.
    const std::vector<Field*>& Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    Field* FindField(const QString& name) const; // any letter case; null when missing
    Field* FieldByName(const QString& name) const;

    void Open();
    void Close();
    bool Active() const { return m_active; }
    void SetActive(bool active);

    bool IsEmpty() const; // true when closed
    bool Eof() const;
    bool Bof() const;
    void First();
    void Next();
    void Prior();
    void Last();
    int RecNo() const; // 1 for the first row, 0 when empty
    void SetRecNo(int recNo);
    // The rows of the whole result, counted when it opened, also before they are fetched.
    int RecordCount() const;
    // Moves to the first row whose field matches; false (row unchanged) when none does.
    bool Locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});

    // CurrentRow is 0-based, -1 when empty or closed.
    int CurrentRow() const { return m_row; }
    // Rows fetched so far (a grid may paint these without waiting).
    int FetchedCount() const { return m_fetched; }

    // Rows asked of the server at a time; -1 (the default) fetches the whole result at open.
    // With packets the rows come on demand, as they are read or painted.
    int PacketRecords() const { return m_packetRecords; }
    void SetPacketRecords(int rows) { m_packetRecords = rows; }
    // Read once, forward: a packet is let go once the current row has passed it, so going back,
    // Locate and reading a passed row raise an error. Set while closed.
    bool UniDirectional() const { return m_uniDirectional; }
    void SetUniDirectional(bool on) { m_uniDirectional = on; }

    std::function<void(DataSet&)> AfterOpen;
    std::function<void(DataSet&)> AfterClose;
    std::function<void(DataSet&)> OnCalcFields;

    // Text of the closed-dataset error for this dataset.
    QString ClosedMessage() const;
    // An error text with the dataset's name in front.
    QString Named(const QString& text) const;
    void CheckActive() const;

protected:
    // The rows of the current statement and parameter values.
    virtual std::shared_ptr<const RowSet> Fetch() = 0;
    // The open result; by default the whole of Fetch as one packet.
    virtual std::unique_ptr<RowSource> OpenSource();

private:
    friend class DataSource;
    friend class Field;
    // The packet that holds a row (fetching up to it when needed) and the row's place in it; null
    // for a row outside the result. Raises for a passed row of a unidirectional dataset.
    const RowSet* PacketOf(int row, int& local) const;
    void FetchUpTo(int row);
    void ReleasePassedPackets();
    QString PassedRowMessage() const;
    void BindFields();
    void ReleaseRows();
    void MoveTo(int row);
    void CalculateFields();
    void NotifyDataChanged();
    void NotifyStateChanged();
    bool InCalc() const { return m_inCalc; }

    QString m_commandText;
    db::Params m_params;
    std::vector<std::unique_ptr<Field>> m_persistent;
    std::vector<std::unique_ptr<Field>> m_dynamic;
    std::vector<Field*> m_fields;
    std::unique_ptr<RowSource> m_source;                  // until the last row is fetched
    std::vector<std::shared_ptr<const RowSet>> m_packets; // null once let go
    std::vector<int> m_packetStart;                       // first row of each packet
    mutable size_t m_lastPacket = 0;                      // where the last lookup found its row
    int m_fetched = 0;
    int m_count = 0;
    int m_columnCount = 0;
    size_t m_released = 0; // packets let go, from the first
    int m_packetRecords = -1;
    bool m_uniDirectional = false;
    bool m_active = false;
    int m_row = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_inCalc = false;
    std::vector<DataSource*> m_sources;
};

} // namespace db

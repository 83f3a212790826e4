#pragma once
// The rows of an open result as they arrive, packet by packet: how many there are is known at
// open, the rows themselves only when asked for. A grid of a million rows then costs what it shows,
// and a run that reads its rows once holds one packet at a time.
#include "db/RowSet.h"

#include <cstdio>
#include <memory>

namespace db {

class RowSource {
public:
    virtual ~RowSource() = default;
    // Rows of the whole result.
    virtual int RowCount() const = 0;
    // The next rows in result order, at most maxRows where the source cuts them itself; the first
    // call always gives a packet (with the columns, perhaps without rows), null after the last row.
    virtual std::shared_ptr<const RowSet> NextPacket(int maxRows) = 0;
};

// A result fetched whole: one packet.
class WholeRowSource : public RowSource {
public:
    explicit WholeRowSource(std::shared_ptr<const RowSet> rows);
    int RowCount() const override { return m_count; }
    std::shared_ptr<const RowSet> NextPacket(int maxRows) override;

private:
    std::shared_ptr<const RowSet> m_rows;
    int m_count;
};

// A result read whole when it opens and kept in an unnamed temporary file, packet by packet, so
// that its count is exact and only one packet is in memory at a time. A result of one packet never
// touches the file.
class SpooledRowSource : public RowSource {
public:
    SpooledRowSource();
    ~SpooledRowSource() override;
    SpooledRowSource(const SpooledRowSource&) = delete;
    SpooledRowSource& operator=(const SpooledRowSource&) = delete;

    // While reading: each packet in result order (the first one carries the columns). Raise
    // rtl::Exception when the temporary file cannot be written.
    void Add(std::shared_ptr<RowSet> packet);
    void EndOfRows();

    int RowCount() const override { return m_count; }
    std::shared_ptr<const RowSet> NextPacket(int maxRows) override;

private:
    std::FILE* m_file = nullptr;
    std::shared_ptr<RowSet> m_pending; // the last packet added, not yet in the file
    int m_count = 0;
    int m_packets = 0; // in the file
    int m_read = 0;    // packets handed out
    bool m_first = true;
};

// Packets kept in an unnamed temporary file as they are read ahead and handed out in the same
// order while more are still added: the rest of a scrollable result read while the person looks
// at its first packet, so that the read that holds the database ends early. One packet is in
// memory at a time.
class PacketSpool {
public:
    PacketSpool() = default;
    ~PacketSpool();
    PacketSpool(const PacketSpool&) = delete;
    PacketSpool& operator=(const PacketSpool&) = delete;

    // Raises rtl::Exception when the file cannot take it.
    void Add(const RowSet& packet);
    bool HasUnread() const { return m_read < m_written; }
    // The next packet added and not yet handed out; raises when it cannot be read back.
    std::shared_ptr<RowSet> Next();

private:
    std::FILE* m_file = nullptr;
    long m_readOffset = 0;
    int m_written = 0;
    int m_read = 0;
};

} // namespace db

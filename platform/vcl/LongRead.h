#pragma once
// A long read of the database on the one thread (the summary before the save dialog, the
// preview's count on a long statement): once it has taken half a second, a small window above
// the others says what is being done and for how long ("Resumiendo los movimientos… 12 s"), and
// its "Detener" button, Esc or its close button stop the read, which then raises
// db::ERequestStopped. Only that window takes input meanwhile.
#include <QString>

#include <memory>

class QWidget;

namespace vcl {

class TLongRead {
public:
    // what: "Resumiendo los movimientos"; parent: the window it stands over.
    TLongRead(QWidget* parent, QString what);
    ~TLongRead();
    TLongRead(const TLongRead&) = delete;
    TLongRead& operator=(const TLongRead&) = delete;

    // The window's text after the given seconds.
    static QString Text(const QString& what, long long seconds);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vcl

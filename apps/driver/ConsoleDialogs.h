#pragma once
// The dialogs service of a host that runs without a person: the toolkit's scripted service,
// installed for the whole process, with every message box's text printed on standard output and
// every error box's text on standard error, as the boxes come.
#include "ConsoleText.h"

#include "vcl/ScriptedDialogs.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace hosts {

class ConsoleDialogs {
public:
    ConsoleDialogs();
    ~ConsoleDialogs();
    ConsoleDialogs(const ConsoleDialogs&) = delete;
    ConsoleDialogs& operator=(const ConsoleDialogs&) = delete;

    vcl::ScriptedDialogs& Scripted() { return *m_dialogs; }
    int ErrorCount() const { return m_errors; }

    // While set, message boxes count as errors too and go to standard error (a dialog that
    // refuses what it was given says so in a message box).
    void SetMessagesAreErrors(bool on) { m_messagesAreErrors = on; }

    // Runs before anything is printed (the progress bar clears its line).
    std::function<void()> BeforePrint;
    // Runs after each box's text was printed, with whether it went to standard error.
    std::function<void(const QString& text, bool error)> Printed;

private:
    std::shared_ptr<vcl::ScriptedDialogs> m_dialogs;
    int m_errors = 0;
    bool m_messagesAreErrors = false;
};

} // namespace hosts

/*
 * Hooks the scripted dialogs' box callback: a box is classed and counted first, then printed
 * between the two optional hooks. The destructor takes the service out again.
 */
#include "ConsoleDialogs.h"

#include <cstdio>

namespace hosts {

ConsoleDialogs::ConsoleDialogs() : m_dialogs(std::make_shared<vcl::ScriptedDialogs>()) {
    // The callback captures this, so the object must outlive its use.
    m_dialogs->OnBox = [this](const vcl::ScriptedDialogs::TBox& box) {
        const bool error = box.Kind == vcl::ScriptedDialogs::TKind::ErrorBox || m_messagesAreErrors;
        if (error)
            ++m_errors;
        if (BeforePrint)
            BeforePrint();
        PrintLine(error ? stderr : stdout, box.Text);
        if (Printed)
            Printed(box.Text, error);
    };
    vcl::SetDialogs(m_dialogs);
}

ConsoleDialogs::~ConsoleDialogs() {
    vcl::SetDialogs(nullptr);
}

} // namespace hosts

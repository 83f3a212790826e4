/*
 * Answers dialogs from queues filled beforehand and keeps what was asked, so that a run can be
 * checked afterwards. Save, calendar and modal-form calls take the front entry of their queue;
 * when there is none they go through Fail and cancel, while message boxes fall back on a default
 * result. Both kinds of box pass through Record, which stores the box and then calls OnBox.
 */
#include "vcl/ScriptedDialogs.h"

#include "vcl/Form.h"
#include "vcl/Guard.h"

#include <QMetaObject>
#include <QPointer>
#include <QtGlobal>

namespace vcl {

QList<ScriptedDialogs::TBox> ScriptedDialogs::ErrorBoxes() const {
    QList<TBox> result;
    for (const TBox& b : m_boxes)
        if (b.Kind == TKind::ErrorBox)
            result.append(b);
    return result;
}

QList<ScriptedDialogs::TBox> ScriptedDialogs::MessageBoxes() const {
    QList<TBox> result;
    for (const TBox& b : m_boxes)
        if (b.Kind == TKind::MessageBox)
            result.append(b);
    return result;
}

QStringList ScriptedDialogs::ErrorTexts() const {
    QStringList result;
    for (const TBox& b : ErrorBoxes())
        result << b.Text;
    return result;
}

bool ScriptedDialogs::QueuesEmpty() const {
    return m_saves.empty() && m_dates.empty() && m_answers.empty() && m_scripts.empty();
}

void ScriptedDialogs::Record(const TBox& box) {
    m_boxes.append(box);
    if (OnBox)
        OnBox(box);
}

void ScriptedDialogs::Fail(const QString& text) {
    m_failures << text;
    qWarning("scripted dialogs: %s", qUtf8Printable(text));
}

std::optional<QString> ScriptedDialogs::SaveFile(const TSaveFileRequest& request) {
    // Recorded before the queue is looked at, so a request that fails is listed too.
    m_saveRequests.append(request);
    if (m_saves.empty()) {
        Fail(QStringLiteral("save dialog asked with no answer queued (initial name \"%1\"); "
                            "cancelled")
                 .arg(request.FileName));
        return std::nullopt;
    }
    // An entry without a value is a cancel that was queued on purpose; unlike an empty queue, it
    // records no failure.
    const bool cancel = !m_saves.front().has_value();
    const QString name = cancel ? QString() : *m_saves.front();
    m_saves.pop_front();
    if (cancel)
        return std::nullopt;
    return name;
}

int ScriptedDialogs::MessageBox(const QString& text, const QString& caption, int flags) {
    int result = DefaultMessageBoxResult(flags);
    if (!m_answers.empty()) {
        result = m_answers.front();
        m_answers.pop_front();
    }
    Record({TKind::MessageBox, text, caption, flags, result});
    return result;
}

void ScriptedDialogs::ErrorBox(const QString& text, const QString& caption) {
    Record({TKind::ErrorBox, text, caption, MB_OK | MB_ICONERROR, IDOK});
}

std::optional<rtl::TDateTime> ScriptedDialogs::PickDate(rtl::TDateTime initial) {
    m_dateRequests.append(initial);
    if (m_dates.empty()) {
        Fail(QStringLiteral("calendar asked with no date queued; cancelled"));
        return std::nullopt;
    }
    std::optional<rtl::TDateTime> answer = m_dates.front();
    m_dates.pop_front();
    return answer;
}

void ScriptedDialogs::ModalFormShown(TForm& form) {
    const QString name = form.objectName();
    if (m_scripts.empty()) {
        Fail(QStringLiteral("modal form \"%1\" shown with no script queued; cancelled").arg(name));
        form.SetModalResult(mrCancel);
        return;
    }
    // Taken off the queue before it runs, so a script that opens a second modal form leaves the
    // next script for that form.
    TFormScript script = std::move(m_scripts.front());
    m_scripts.pop_front();
    // Runs once the modal loop turns, as the person's first action would.
    QPointer<TForm> target(&form);
    // The form is the context object of the call, so Qt drops the call if the form is destroyed
    // before its turn.
    QMetaObject::invokeMethod(
        &form,
        [this, target, script = std::move(script), name] {
            // A script that throws ends up in the error box, and the check below still closes its
            // form.
            Guarded([&] { script(*target); });
            // The script may have closed or deleted the form. Only one that is still modal and has
            // no result would keep the run waiting.
            if (target && target->IsModal() && target->ModalResult() == mrNone) {
                Fail(QStringLiteral("modal form \"%1\" left open by its script; cancelled")
                         .arg(name));
                target->SetModalResult(mrCancel);
            }
        },
        Qt::QueuedConnection);
}

} // namespace vcl

#pragma once
// The dialogs service without a person: for tests and the batch host. Save dialogs and the
// calendar are answered from queues, message boxes are answered from a queue or with their first
// button, and every box is recorded in order. A modal form gets the next script, posted into its
// real modal loop once it is shown. Asking a dialog whose queue is empty is a scripting failure:
// it is recorded and the dialog is cancelled, so a run never waits for a person who is not there.
#include "vcl/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace vcl {

class ScriptedDialogs : public IDialogs {
public:
    enum class TKind { MessageBox, ErrorBox };
    struct TBox {
        TKind Kind;
        QString Text;
        QString Caption;
        int Flags;  // MB_ button set and icon; MB_ICONERROR for the error box
        int Result; // the answer given
    };
    using TFormScript = std::function<void(TForm&)>;

    // Save dialogs: a name, or a cancel.
    void QueueSaveName(const QString& name) { m_saves.push_back(name); }
    void QueueSaveCancel() { m_saves.push_back(std::nullopt); }
    // Calendar: a date, or a cancel.
    void QueueDate(rtl::TDateTime date) { m_dates.push_back(date); }
    void QueueDateCancel() { m_dates.push_back(std::nullopt); }
    // Message boxes: answers in order; with none left a box gets its first button.
    void QueueMessageAnswer(int result) { m_answers.push_back(result); }
    // Modal forms: scripts in order. A script that leaves its form open ends it with mrCancel,
    // and that is recorded as a failure.
    void QueueModalScript(TFormScript script) { m_scripts.push_back(std::move(script)); }

    const QList<TBox>& Boxes() const { return m_boxes; }
    QList<TBox> ErrorBoxes() const;
    QList<TBox> MessageBoxes() const;
    // The texts of the error boxes, in order.
    QStringList ErrorTexts() const;
    const QList<TSaveFileRequest>& SaveRequests() const { return m_saveRequests; }
    const QList<rtl::TDateTime>& DateRequests() const { return m_dateRequests; }
    // Scripting failures: a dialog asked with an empty queue, a modal form left open.
    const QStringList& Failures() const { return m_failures; }
    // Nothing left over in any queue.
    bool QueuesEmpty() const;

    // Called with every box as it is recorded (the batch host prints them).
    std::function<void(const TBox&)> OnBox;

    std::optional<QString> SaveFile(const TSaveFileRequest& request) override;
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    void ErrorBox(const QString& text, const QString& caption) override;
    std::optional<rtl::TDateTime> PickDate(rtl::TDateTime initial) override;
    void ModalFormShown(TForm& form) override;

private:
    void Record(const TBox& box);
    void Fail(const QString& text);

    std::deque<std::optional<QString>> m_saves;
    std::deque<std::optional<rtl::TDateTime>> m_dates;
    std::deque<int> m_answers;
    std::deque<TFormScript> m_scripts;
    QList<TBox> m_boxes;
    QList<TSaveFileRequest> m_saveRequests;
    QList<rtl::TDateTime> m_dateRequests;
    QStringList m_failures;
};

} // namespace vcl

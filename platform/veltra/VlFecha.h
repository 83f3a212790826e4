#pragma once
// The flat date-picker button. It holds a date as text in the short date format. A press raises
// OnMouseDown (where the form writes the text); the click then lets the person choose a date in
// the dialogs service's calendar, starting at the text's date (today when the text is no date),
// writes the choice into the text (a cancelled calendar keeps it), and raises OnClick (where the
// form reads the text).
#include "vcl/Buttons.h"

#include <QString>

namespace veltra {

class TVlFecha : public vcl::TSpeedButton {
    Q_OBJECT
public:
    explicit TVlFecha(QWidget* parent, const QString& name = {});

    const QString& Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }

    // The calendar, then OnClick. Errors of OnClick leave the call.
    void Click() override;

private:
    QString m_text;
};

} // namespace veltra

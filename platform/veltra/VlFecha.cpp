/*
 * Puts the calendar ahead of the ordinary click: the stored text seeds the dialog, a choice
 * replaces it, and then the base Click runs.
 */
#include "veltra/VlFecha.h"

#include "rtl/Convert.h"
#include "vcl/Dialogs.h"

namespace veltra {

TVlFecha::TVlFecha(QWidget* parent, const QString& name) : vcl::TSpeedButton(parent, name) {
    SetFlat(true);
}

void TVlFecha::Click() {
    rtl::TDateTime initial = 0;
    if (!rtl::TryStrToDate(m_text, initial))
        initial = rtl::Date();
    if (const auto chosen = vcl::Dialogs().PickDate(initial))
        m_text = rtl::DateToStr(rtl::DateOf(*chosen));
    vcl::TSpeedButton::Click();
}

} // namespace veltra

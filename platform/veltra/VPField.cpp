/*
 * Makes the lookup button flat from the start.
 */
#include "veltra/VPField.h"

#include "veltra/SDCOMConnection.h"

namespace veltra {

TVPField::TVPField(QWidget* parent, const QString& name) : vcl::TSpeedButton(parent, name) {
    SetFlat(true);
}

} // namespace veltra

/*
 * Fires OnCreate at most once, even when the handler calls DoCreate again or throws.
 */
#include "vcl/DataModule.h"

namespace vcl {

TDataModule::TDataModule(QObject* owner) : QObject(owner) {}

void TDataModule::DoCreate() {
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

} // namespace vcl

#pragma once
// A data module: a non-visual container of datasets and data sources, created and owned through
// the application object like a form, with the same two-phase creation.
#include "vcl/Events.h"

#include <QObject>

namespace vcl {

class TDataModule : public QObject {
    Q_OBJECT
public:
    explicit TDataModule(QObject* owner = nullptr);

    TNotifyEvent OnCreate;
    // Runs OnCreate once. Errors leave it.
    virtual void DoCreate();

    QString Name() const { return objectName(); }

private:
    bool m_created = false;
};

} // namespace vcl

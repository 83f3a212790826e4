/*
 * Keeps two maps, handle to widget and widget to handle, in one registry built at first use;
 * HandleOf fills both, and the widget's destroyed signal empties both.
 */
#include "vcl/Handles.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vcl {

namespace {

struct TRegistry {
    QHash<uint32_t, QPointer<QWidget>> widgets;
    QHash<const QWidget*, uint32_t> handles;
    // Never 0, which stands for "no window"; steps of 4 as window handles go.
    uint32_t next = 0x00010004;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

uint32_t HandleOf(QWidget* widget) {
    if (!widget)
        return 0;
    TRegistry& r = Registry();
    if (auto it = r.handles.constFind(widget); it != r.handles.constEnd())
        return *it;
    const uint32_t handle = r.next;
    r.next += 4;
    r.widgets.insert(handle, widget);
    r.handles.insert(widget, handle);
    // A later widget may get the same address, so the entries must go with this one; otherwise the
    // newcomer would be given the old handle.
    QObject::connect(widget, &QObject::destroyed, [handle, widget] {
        TRegistry& reg = Registry();
        reg.widgets.remove(handle);
        reg.handles.remove(widget);
    });
    return handle;
}

QWidget* WidgetFromHandle(uint32_t handle) {
    return Registry().widgets.value(handle).data();
}

} // namespace vcl

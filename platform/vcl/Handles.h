#pragma once
// 32-bit window handles. A host knows the module's window only by its handle; the offscreen
// platform has no native window ids, so handles come from a registry of our own.
#include <cstdint>

class QWidget;

namespace vcl {

// The widget's handle, assigned at the first request and released when the widget goes.
uint32_t HandleOf(QWidget* widget);
// The widget of a handle, or nullptr for an unknown or released one.
QWidget* WidgetFromHandle(uint32_t handle);

} // namespace vcl

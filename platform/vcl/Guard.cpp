/*
 * Runs a piece of work and hands whatever it throws to the application object, so callers see a
 * bool instead of an exception.
 */
#include "vcl/Guard.h"

#include "rtl/Errors.h"
#include "vcl/Application.h"

#include <QString>

namespace vcl {

bool Guarded(const std::function<void()>& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Application().HandleException(e);
    } catch (...) {
        Application().HandleException(rtl::Exception(QStringLiteral("Error desconocido")));
    }
    return false;
}

} // namespace vcl

#pragma once
// The message of the rtl::Exception that f raises; fails the test when it raises none.
#include "rtl/Errors.h"

#include <QString>
#include <gtest/gtest.h>

namespace testenv {

template <class F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no rtl::Exception raised";
    return QString();
}

} // namespace testenv

#include "vcl/DesktopFonts.h"

namespace vcl {

void ProvideDesktopFonts() {
    // fontconfig has them.
}

} // namespace vcl

#pragma once
// The fonts the layouts were drawn for (Liberation Sans Narrow for the dialogs, with Liberation
// Sans and Serif for the others), where the system does not have them: on Linux the package's
// dependency (fonts-liberation) installs them for fontconfig; Windows has none of them, so their
// files travel with the program, in fonts/ beside libveltra.
namespace vcl {

// Once a Qt application exists.
void ProvideDesktopFonts();

} // namespace vcl

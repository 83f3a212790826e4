#pragma once
// The batch host's progress bar, drawn from the progress window's item counter ("n de N").
#include <QString>

namespace hosts {

// Reads "12 de 300"; false for anything else (the placeholder before the run starts).
bool ParseItemCounter(const QString& text, int& current, int& total);

// One line for a terminal: "[#########-----------]  45%  12 de 300" with a bar of width cells.
// The counter is shown as the window shows it; the bar and percentage stay within 0 to 100.
QString ProgressBarLine(int current, int total, int width = 30);

} // namespace hosts

/*
 * Turns the counter's text into two numbers and those into a fixed-width bar, without touching a
 * window or a stream.
 */
#include "ProgressText.h"

#include <QRegularExpression>
#include <algorithm>

namespace hosts {

bool ParseItemCounter(const QString& text, int& current, int& total) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+) de (\\d+)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    bool ok1 = false, ok2 = false;
    const int c = m.captured(1).toInt(&ok1);
    const int t = m.captured(2).toInt(&ok2);
    // Digits too many for an int match the pattern but fail here, before either output is written.
    if (!ok1 || !ok2)
        return false;
    current = c;
    total = t;
    return true;
}

QString ProgressBarLine(int current, int total, int width) {
    width = std::max(1, width);
    // Widened so that the products below cannot overflow. For 12 of 300 at width 30: 1200 / 300 =
    // 4%, and 360 / 300 = 1 cell.
    const long long done = total > 0 ? std::clamp<long long>(current, 0, total) : 0;
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    const int filled = total > 0 ? int(done * width / total) : 0;
    return QStringLiteral("[%1%2] %3%  %4 de %5")
        .arg(QString(filled, u'#'), QString(width - filled, u'-'))
        .arg(percent, 3)
        .arg(current)
        .arg(total);
}

} // namespace hosts

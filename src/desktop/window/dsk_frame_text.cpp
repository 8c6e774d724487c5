/*
 * Turns a window frame into four comma-separated numbers and back, raising it to the minimum size
 * both ways.
 */
#include "desktop/window/dsk_frame_text.h"

#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>

namespace orvane {

namespace {

QString frameNumber(double value)
{
    // A double in fixed form can run past 300 characters, so a short buffer would not do.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (std::isfinite(value) && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString encodeDskFrame(const DskWindowFrame &frame)
{
    const DskWindowFrame raised = frame.clampedToMinimum();
    return frameNumber(raised.x) + u',' + frameNumber(raised.y) + u',' + frameNumber(raised.width) + u',' +
           frameNumber(raised.height);
}

std::optional<DskWindowFrame> decodeDskFrame(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<double, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(numbers[i]))
            return std::nullopt;
    }
    return DskWindowFrame{numbers[0], numbers[1], numbers[2], numbers[3]}.clampedToMinimum();
}

} // namespace orvane

#pragma once

#include <QApplication>
#include <QFont>

namespace orvane::test {

// The Simplified Chinese face at 13 px for the length of a snapshot, then the application's own
// font again, also when the test stops early.
class ShotFont
{
public:
    ShotFont() : old_(QApplication::font()), font_(QStringLiteral("Noto Sans CJK SC"))
    {
        font_.setPixelSize(13);
        QApplication::setFont(font_);
    }
    ~ShotFont() { QApplication::setFont(old_); }
    ShotFont(const ShotFont &) = delete;
    ShotFont &operator=(const ShotFont &) = delete;

    const QFont &font() const { return font_; }

private:
    QFont old_;
    QFont font_;
};

} // namespace orvane::test

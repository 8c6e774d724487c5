#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

// The hold pages' icons, named by their code points in the icon font "AppIcons" and drawn
// here as marks of our own.
namespace HoldGlyph {
inline constexpr char16_t kBan = 0xE020;
inline constexpr char16_t kLock = 0xE01D;
inline constexpr char16_t kLeave = 0xE010; // points the way out: mirrored right to left
} // namespace HoldGlyph

class HoldIcon : public QWidget
{
public:
    HoldIcon(char16_t glyph, int size, QColor colour, QWidget *parent = nullptr);

    char16_t glyph() const { return glyph_; }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t glyph_;
    int size_;
    QColor colour_;
};

} // namespace orvane

#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QSvgRenderer;

namespace orvane {

// The coloured glyphs, each drawn from a vector image of its own among the kit's resources.
enum class OvixColorGlyph {
    album,
    chat,
    emoji,
    feedback,
    group,
    groupAdd,
    heartFill,
    image,
    info,
    keyboard,
    personAdd,
    radar,
    settings,
    star,
    tag,
};

inline constexpr std::array kOvixColorGlyphs{
    OvixColorGlyph::album,     OvixColorGlyph::chat,     OvixColorGlyph::emoji,     OvixColorGlyph::feedback,
    OvixColorGlyph::group,     OvixColorGlyph::groupAdd, OvixColorGlyph::heartFill, OvixColorGlyph::image,
    OvixColorGlyph::info,      OvixColorGlyph::keyboard, OvixColorGlyph::personAdd, OvixColorGlyph::radar,
    OvixColorGlyph::settings,  OvixColorGlyph::star,     OvixColorGlyph::tag,
};

// "groupAdd"
QString ovixColorGlyphValueName(OvixColorGlyph glyph);
// "OvixColorGlyph.groupAdd"
QString ovixColorGlyphName(OvixColorGlyph glyph);
// "group_add"
QString ovixColorGlyphFile(OvixColorGlyph glyph);
// "assets/icons/color/group_add.svg"; the resource system holds it under ":/" and this path.
QString ovixColorGlyphAsset(OvixColorGlyph glyph);

// A coloured glyph at a square side (24 unless given). It says nothing to accessibility: the
// control or text beside it does.
class OvixColorIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultSide = 24;

    explicit OvixColorIcon(OvixColorGlyph glyph, std::optional<int> size = std::nullopt, QWidget *parent = nullptr);
    ~OvixColorIcon() override;

    OvixColorGlyph glyph() const { return glyph_; }
    int side() const { return side_; }
    const QSvgRenderer &renderer() const { return *renderer_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixColorGlyph glyph_;
    int side_;
    QSvgRenderer *renderer_;
};

} // namespace orvane

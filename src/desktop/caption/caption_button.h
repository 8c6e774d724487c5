#pragma once

#include "desktop/caption/caption_glyph.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace orvane {

// Colours of a window button in one hover state.
struct CaptionButtonColours
{
    QColor background;
    QColor stroke;
    QColor fill; // what the restore glyph's front square is filled with
};
CaptionButtonColours captionButtonColours(bool hovered);

inline constexpr int kCaptionButtonWidth = 46;
inline constexpr int kCaptionButtonHeight = 42;
inline constexpr QRgb kCaptionBackground = 0xFFEEEEF0;

// A 46 by 42 window button with a centred glyph; the whole box takes the click. The hover
// background fades in and out; the glyph's colours follow the hover at once.
class DskCaptionButton : public QAbstractButton
{
    Q_OBJECT
public:
    DskCaptionButton(CaptionGlyph glyph, const QString &key, const QString &tooltip, QWidget *parent = nullptr);

    void setGlyph(CaptionGlyph glyph, const QString &tooltip);
    CaptionGlyph glyph() const { return mark_->glyph(); }
    bool hovered() const { return hovered_; }
    QSize sizeHint() const override { return {kCaptionButtonWidth, kCaptionButtonHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    DskCaptionMark *mark_;
    QVariantAnimation *background_;
    bool hovered_ = false;
};

} // namespace orvane

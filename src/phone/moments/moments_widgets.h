#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QString>

class QLabel;

namespace orvane {

// The top bar of the moments pages: leading control, centred title, trailing control.
QWidget *momentsBar(const OvixTheme &theme, const QString &title, QWidget *leading, QWidget *trailing);

// A plain-text label in a theme role and colour.
QLabel *momentsLabel(const OvixTheme &theme, const QString &text, OvixTextRole role, const QColor &colour,
                     const QString &key = {});

// A round painted button: "+" for composing, a person mark for friends, a bin for deletes.
class MomentsGlyphButton final : public QAbstractButton
{
public:
    enum class Glyph { compose, friends, remove, close };

    MomentsGlyphButton(const OvixTheme &theme, Glyph glyph, int side, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    Glyph glyph_;
    int side_;
};

} // namespace orvane

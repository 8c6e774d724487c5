#pragma once

#include "ui/kit/ovix_color_icon.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace orvane {

// One entry of the me tab: the coloured glyph, the label and a chevron, at least 56 high; the
// divider under it starts after the glyph column.
class MeNavRow : public QWidget
{
public:
    static constexpr int kMinHeight = 56;
    static constexpr int kInset = 16;
    static constexpr int kGlyphSide = 24;
    static constexpr int kGap = 14;

    MeNavRow(const OvixTheme &theme, QWidget *glyph, const QString &label, const QString &key,
             std::function<void()> action, QWidget *parent = nullptr);

    void setDivider(bool divider);
    QString label() const { return label_; }
    // Where the divider starts: after the glyph column.
    static int dividerStart() { return kInset + kGlyphSide + kGap; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    OvixTheme theme_;
    QString label_;
    std::function<void()> action_;
    bool divider_ = false;
    bool hovered_ = false;
};

// The services entry ("服务"): an entry row whose tap only tells that it is coming.
class ComingSoonTile final : public MeNavRow
{
public:
    ComingSoonTile(const OvixTheme &theme, std::function<void()> tellComing, QWidget *parent = nullptr);
};

// The small square of four tiles the services entry shows.
class MeServicesGlyph final : public QWidget
{
public:
    explicit MeServicesGlyph(const OvixTheme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {MeNavRow::kGlyphSide, MeNavRow::kGlyphSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};

// The header's QR button: a painted QR mark.
class MeQrButton final : public QAbstractButton
{
public:
    explicit MeQrButton(const OvixTheme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};

} // namespace orvane

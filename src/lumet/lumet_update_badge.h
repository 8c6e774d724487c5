#pragma once

#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "lumet/lumet_view_state.h"

#include <QWidget>

namespace orvane {

// The small label next to a version line: "必要更新" in the danger colour, or "有新版本 <v>"
// in the accent colour, on a rounded box of its colour at 12 % with a thin border of it.
// Nothing (no size) without a version or an update. One accessible node with its text.
class LumetUpdateBadge : public QWidget
{
public:
    static constexpr int kPaddingX = 8;
    static constexpr int kPaddingY = 2;
    static constexpr double kFillOpacity = 0.12;

    explicit LumetUpdateBadge(QWidget *parent = nullptr);

    void setViewState(const LumetViewState &state);
    void setCopy(const LumetCopy &copy);
    void setTheme(const LumetTheme &theme);

    QString text() const { return text_; }
    QColor colour() const { return colour_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    LumetViewState state_;
    LumetCopy copy_;
    LumetTheme theme_;
    QString text_;
    QColor colour_;
};

} // namespace orvane

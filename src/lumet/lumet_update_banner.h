#pragma once

#include "lumet/lumet_actions.h"
#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "lumet/lumet_view_state.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace orvane {

class LumetButton;

// Where the banner rests in the widget it floats over.
struct LumetBannerPlacement
{
    Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignHCenter;
    int maxWidth = 360;
    int bottomInset = 0; // kept free below it (a bottom bar)
    int margin = 16;     // from the edges

    bool operator==(const LumetBannerPlacement &) const = default;
};

// Where a card of that natural height rests in an area of that size.
QRect lumetBannerRect(QSize area, const LumetBannerPlacement &placement, int naturalHeight);

// The small card of an optional update ("lumet.banner"): its title, the optional text, "skip"
// and "update". It floats over its parent widget (laid out by itself on every resize of it),
// and takes no space when there is nothing to offer. A skip hides it at once, before the host
// has stored the choice, for as long as this banner lives.
class LumetUpdateBanner : public QWidget
{
public:
    static constexpr int kPadding = 16;
    static constexpr int kShadow = 4; // the raised card's shadow reach

    explicit LumetUpdateBanner(QWidget *parent = nullptr);

    void setViewState(const LumetViewState &state);
    void setCopy(const LumetCopy &copy);
    void setTheme(const LumetTheme &theme);
    void setActions(LumetActions actions) { actions_ = std::move(actions); }
    void setPlacement(const LumetBannerPlacement &placement);

    const LumetViewState &viewState() const { return state_; }
    const std::optional<QString> &dismissedVersion() const { return dismissed_; }
    bool offers() const;

    LumetButton *skipButton() const { return skip_; }
    LumetButton *primaryButton() const { return primary_; }

    void skip();
    void install();

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void place();
    void layOutContent();
    QRect cardArea() const;

    LumetViewState state_;
    LumetCopy copy_;
    LumetTheme theme_;
    LumetActions actions_;
    LumetBannerPlacement placement_;
    std::optional<QString> dismissed_;
    QLabel *title_;
    QLabel *body_;
    LumetButton *skip_;
    LumetButton *primary_;
};

} // namespace orvane

#pragma once

#include "phone/shell/shell_rules.h"
#include "ui/theme/ovix_motion.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <array>

class QLabel;
class QVariantAnimation;

namespace orvane {

class FriendRequestCountBadge;
class TeamNewsStatMark;

// The painted marks of the four tabs, outlined when idle and filled when selected.
QPainterPath shellTabGlyph(int tab, const QRectF &box);

// What the bar shows besides the face: both badges.
struct ShellBarState
{
    ShellFace face = ShellFace::chats;
    ChatsTabBadge chats;
    SocialTabBadge social;
    bool operator==(const ShellBarState &) const = default;
};

// The bottom bar of the phone home ("homeBottomNav"): a hairline and four tabs with their
// labels, icons and badges. The selected icon pops in; the whole bar cross-fades in 200 ms
// when its key (tab 0's and tab 3's labels) changes.
class ShellBottomBar final : public QWidget
{
    Q_OBJECT
public:
    ShellBottomBar(OvixTheme theme, OvixMotionGate motionPlays, QWidget *parent = nullptr);

    void render(const ShellBarState &state);
    const ShellBarState &state() const { return state_; }
    QString barKey() const { return shellBarKey(state_.face); }
    QLabel *label(int tab) const { return labels_.at(std::size_t(tab)); }
    QWidget *tab(int tab) const { return tabs_.at(std::size_t(tab)); }
    // The running cross-fade, if any.
    QVariantAnimation *fade() const { return fade_; }

Q_SIGNALS:
    void tapped(int tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadges();
    void placeTab(int index);
    void crossFade();

    OvixTheme theme_;
    OvixMotionGate motionPlays_;
    ShellBarState state_;
    bool rendered_ = false;
    std::array<QWidget *, 4> tabs_{};
    std::array<QWidget *, 4> icons_{};
    std::array<QLabel *, 4> labels_{};
    FriendRequestCountBadge *chatsCount_;
    QWidget *chatsDot_;
    TeamNewsStatMark *socialNews_;
    FriendRequestCountBadge *socialCount_;
    QWidget *ghost_;
    QPointer<QVariantAnimation> fade_;
};

} // namespace orvane

#pragma once

#include <QWidget>

namespace orvane {

class FriendRequestCountBadge;

// The mark next to a team-news entry: nothing (a box of size 0) below 1; otherwise the count
// pill and, 4 px after it, a red dot 8 across.
class TeamNewsStatMark final : public QWidget
{
public:
    static constexpr int kDotSide = 8;
    static constexpr int kGap = 4;

    TeamNewsStatMark(int count, const QString &badgeKey, const QString &dotKey, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int count_ = 0;
    FriendRequestCountBadge *badge_;
    QWidget *dot_;
};

} // namespace orvane

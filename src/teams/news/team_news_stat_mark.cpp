/*
 * Shows a count pill with a small red dot to its right, or nothing when the count is below 1. One
 * setter drives both: it stores the count, shows or hides the pair together and asks the layout to
 * read the size again, which sizeHint works out from that same count.
 */
#include "teams/news/team_news_stat_mark.h"

#include "ui/kit/friend_request_count_badge.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvane {
namespace {

class TeamNewsDot final : public QWidget
{
public:
    explicit TeamNewsDot(const QString &key)
    {
        setObjectName(key);
        setFixedSize(TeamNewsStatMark::kDotSide, TeamNewsStatMark::kDotSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OvixColors::danger());
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

TeamNewsStatMark::TeamNewsStatMark(int count, const QString &badgeKey, const QString &dotKey, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    badge_ = new FriendRequestCountBadge(count, badgeKey);
    dot_ = new TeamNewsDot(dotKey);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starting from 0 would make setCount(0) return early and leave the pill and the dot visible
    // in an empty mark.
    count_ = -1;
    setCount(count);
}

void TeamNewsStatMark::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    const bool shown = count >= 1;
    badge_->setCount(std::max(0, count));
    badge_->setVisible(shown);
    dot_->setVisible(shown);
    updateGeometry();
}

QSize TeamNewsStatMark::sizeHint() const
{
    if (count_ < 1)
        return QSize(0, 0);
    const QSize pill = badge_->sizeHint();
    // A pill of 20 by 16 gives 20 + 4 + 8 = 32 wide and 16 high.
    return QSize(pill.width() + kGap + kDotSide, std::max(pill.height(), kDotSide));
}

} // namespace orvane

#pragma once

#include "phone/moments/moment_card_layout.h"
#include "ui/theme/ovix_theme.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

namespace orvane {

class Clock;
class MomentTileCache;
class MomentsTimelineModel;

inline constexpr int kMomentsCoverHeight = 160;
inline constexpr int kMomentsTrailingHeight = 48;

// Paints the feed's rows: the cover banner, moment cards from cached layouts, and the trailing
// row's small loading mark. A layout is kept per moment and width until the moment changes.
class MomentCardDelegate final : public QStyledItemDelegate
{
public:
    MomentCardDelegate(OvixTheme theme, MomentsTimelineModel *model, MomentTileCache *tiles,
                       std::function<QString(const QString &)> absolute, const Clock *clock, QObject *parent = nullptr);

    void setCoverLabel(QString label) { coverLabel_ = std::move(label); }
    void setLoadingMore(bool on) { loadingMore_ = on; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card layout of a moment row at a width (cached).
    const MomentCardLayout &layoutFor(const MomentItem &moment, int width) const;
    MomentCardFonts fonts() const;
    const MomentCardLayout *cachedLayout(qint64 id) const;

private:
    struct Cached
    {
        MomentItem moment;
        MomentCardLayout layout;
    };

    OvixTheme theme_;
    MomentsTimelineModel *model_;
    MomentTileCache *tiles_;
    std::function<QString(const QString &)> absolute_;
    const Clock *clock_;
    QString coverLabel_;
    bool loadingMore_ = false;
    mutable QHash<qint64, Cached> layouts_;
};

} // namespace orvane

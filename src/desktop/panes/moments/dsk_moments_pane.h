#pragma once

#include "desktop/panes/moments/dsk_moment_grid.h"
#include "desktop/panes/moments/dsk_moments_feed.h"
#include "desktop/shell/dsk_boards.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace orvane {

struct SkinPalette;

// The stage pane of moments: the feed, a moment's detail and the compose screen, switched in
// place. A board without a client (nobody signed in) shows the signed-out text and asks for
// nothing.
class DskMomentsPane final : public QWidget
{
public:
    // load: start loading at once (tests may hold it back).
    DskMomentsPane(const SkinPalette &palette, DskMomentsScope scope, DskMomentsBoard board,
                   QWidget *parent = nullptr, bool load = true);
    ~DskMomentsPane() override;

    // New inputs from the shell; see DskMomentsFeed::setInputs.
    void setInputs(DskMomentsScope scope, DskMomentsBoard board);

    DskMomentsFeed *feed() const { return feed_; }
    // The screen on show (the feed page, the detail or the compose screen).
    QWidget *screenWidget() const { return screen_; }

private:
    void render();
    QWidget *buildFeed();
    QWidget *buildFeedBody();
    QWidget *buildList();
    void openImages(const MomentItem &moment, int index);

    const SkinPalette &palette_;
    DskMomentsFeed *feed_;
    QVBoxLayout *column_;
    QPointer<QWidget> screen_;
    DskMomentsFeed::Screen shown_ = DskMomentsFeed::Screen::feed;
    QPointer<QScrollArea> list_;
    int feedScroll_ = 0;
};

} // namespace orvane

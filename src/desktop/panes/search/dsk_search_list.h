#pragma once

#include "desktop/panes/search/dsk_global_search.h"

#include <QScrollArea>
#include <functional>

namespace orvane {

// The search hits under a header for each group, drawn for the dark stage. A click on a row
// activates its hit (by index, headers not counted); a click on its avatar opens the hit's
// card instead.
class DskSearchList final : public QScrollArea
{
public:
    DskSearchList(QList<DskSearchHit> hits, int activeIndex, std::function<void(int index)> onActivate,
                  std::function<void(const DskSearchHit &hit)> onAvatar, QWidget *parent = nullptr);

    static constexpr int kHeaderHeight = 28;
    static constexpr int kRowHeight = 58;
};

} // namespace orvane

#pragma once

#include "desktop/panes/search/dsk_global_search.h"

#include <QScrollArea>
#include <functional>

namespace orvane {

// The search hits under a header for each group, drawn for the dark stage. A click on a row
// activates its hit (by index, headers not counted); a click on its avatar opens the hit's
// card instead. With `cloudLine` the list ends in "云端检索暂不可用": the product server's
// message search did not answer, so the message hits are this device's alone.
class DskSearchList final : public QScrollArea
{
public:
    DskSearchList(QList<DskSearchHit> hits, int activeIndex, std::function<void(int index)> onActivate,
                  std::function<void(const DskSearchHit &hit)> onAvatar, bool cloudLine = false,
                  QWidget *parent = nullptr);

    static inline const QString kCloudUnavailableText = QStringLiteral("云端检索暂不可用");

    static constexpr int kHeaderHeight = 28;
    static constexpr int kRowHeight = 58;
};

} // namespace orvane

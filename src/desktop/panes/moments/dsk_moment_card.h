#pragma once

#include "core/records/moment_records.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
struct SkinPalette;

// What a card offers; every action is the showing screen's.
struct DskMomentCardSetup
{
    bool showPreview = true;
    bool canDelete = false;
    std::function<void()> open; // card click, comment button, comment total
    std::function<void()> like;
    std::function<void()> remove;             // offered only with canDelete
    std::function<void(int index)> openImage; // a click on an image tile
};

// The latest comments a card previews: the first two.
QList<MomentCommentItem> dskMomentKeptComments(const MomentItem &moment);
// Whether the card shows its grey preview box at all.
bool dskMomentHasPreview(const MomentItem &moment);

// One moment: avatar, name, text, images, the time with like, comment and delete buttons, and
// a preview of likes and the latest comments. Draws and reports clicks only.
class DskMomentCard final : public QWidget
{
public:
    DskMomentCard(const SkinPalette &palette, const std::shared_ptr<CoreClient> &client, const MomentItem &moment,
                  DskMomentCardSetup setup, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *actionRow(const SkinPalette &palette, const MomentItem &moment);
    QWidget *preview(const SkinPalette &palette, const MomentItem &moment);

    DskMomentCardSetup setup_;
    QColor surface_, hover_, divider_;
};

} // namespace orvane

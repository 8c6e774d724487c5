#pragma once

#include <QMenu>

class QAction;

namespace orvane {

// The conversation row's menu on the dark list column: light text on a dark ground, the
// hovered row a shade lighter, and a destructive choice ("删除会话") in the danger red. It
// paints its rows itself (a style sheet cannot colour one item); the style sheet it is given
// still sets their sizes.
class DskRowMenu final : public QMenu
{
public:
    explicit DskRowMenu(QWidget *parent = nullptr);

    // Shows the action's text in the danger colour.
    static void markDanger(QAction *action);
    static bool isDanger(const QAction *action);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane

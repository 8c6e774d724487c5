#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace orvane {

// A message bubble: the content inside a rounded rectangle no wider than maxWidth, with the
// own side's or the peer's colours. A bare bubble draws nothing of its own.
class DskChildBubble : public QWidget
{
public:
    static constexpr qreal kRadius = 12;
    static constexpr QMargins kPadding{12, 10, 12, 10};

    DskChildBubble(QWidget *content, bool mine, int maxWidth, bool bare = false, QWidget *parent = nullptr);

    bool mine() const { return mine_; }
    bool bare() const { return bare_; }
    QColor background() const;
    QColor foreground() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool mine_;
    bool bare_;
};

} // namespace orvane

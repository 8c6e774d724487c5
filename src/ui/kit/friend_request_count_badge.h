#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

namespace orvane {

// The pill's text: the count in decimal below 100, "99+" from 100 on.
QString friendRequestCountText(int count);
// The pill's size for a text: 16 high, at least as wide, the text with 5 on either side.
QSizeF friendRequestCountPillSize(const QString &text);

// The small red count pill shown wherever a friend-request count is shown. It draws for any
// count: its callers decide when to show it.
class FriendRequestCountBadge final : public QWidget
{
public:
    static constexpr QRgb kFill = 0xFFFA5151;

    explicit FriendRequestCountBadge(int count, const QString &key = {}, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;

    static QFont font();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_ = 0;
    QString text_;
};

} // namespace orvane

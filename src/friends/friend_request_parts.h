#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class QWidget;

namespace orvane {

class OvixButton;

// Where the person-with-a-plus glyph's parts lie in a square of the given side.
struct FriendAddGlyphGeometry
{
    QRectF head;     // a circle
    QRectF shoulders; // the upper half of this ellipse
    QPointF plusCentre;
    double plusArm = 0;
    double stroke = 0;
};
FriendAddGlyphGeometry friendAddGlyphGeometry(double side);

// The add-friend glyph as a button: the title bar's "添加好友", and, large and grey, the mark
// over an empty request list (there it takes no input).
class FriendAddGlyphButton final : public QAbstractButton
{
public:
    FriendAddGlyphButton(QColor colour, int side, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
    int side_;
};

// The strip above the request list that names the newest pending request, with "忽略" and
// "查看"; while an answer to that request runs "忽略" waits.
QWidget *friendRequestBanner(const OvixTheme &theme, const QString &name, bool answering, bool accepting,
                             std::function<void()> ignore, std::function<void()> view);

// The grey header of one period of the list.
QWidget *friendRequestGroupHeader(const OvixTheme &theme, const QString &label);

// "拒绝" and "同意" of a pending request; while its answer runs both wait and the chosen one
// turns.
QWidget *friendRequestAnswerButtons(const OvixTheme &theme, qint64 id, bool answering, bool accepting,
                                    std::function<void()> reject, std::function<void()> accept);

} // namespace orvane

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

enum class DskMomentIcon { like, liked, comment, remove, lock, back, add, image, close, world };

// The moments pane's icons, drawn as marks of our own filling the square box.
void paintDskMomentIcon(QPainter &painter, DskMomentIcon icon, const QRectF &box, const QColor &colour);

// A flat button of an icon and an optional label in one colour, with a hover wash.
class DskMomentIconButton final : public QAbstractButton
{
public:
    DskMomentIconButton(DskMomentIcon icon, const QString &label, QColor colour, int iconSize = 18,
                        QWidget *parent = nullptr);

    void setIcon(DskMomentIcon icon) { icon_ = icon; update(); }
    void setColour(QColor colour) { colour_ = colour; update(); }
    void setHover(QColor hover) { hover_ = hover; }
    // A filled circle under the icon, so it reads on any picture.
    void setBadge(QColor badge) { badge_ = badge; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DskMomentIcon icon_;
    QColor colour_;
    QColor hover_ = QColor(0, 0, 0, 18);
    QColor badge_;
    int iconSize_;
};

} // namespace orvane

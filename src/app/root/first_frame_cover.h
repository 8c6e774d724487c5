#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace orvane {

// Covers the main window while its home is not built yet, so the window can map at once with
// the look of the page it is about to show. Says once when it has been painted: the frame is
// then on its way to the screen and the page can be built.
class FirstFrameCover : public QWidget
{
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter &, const QRect &)>;

    FirstFrameCover(Painter painter, QWidget *parent);

Q_SIGNALS:
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Painter painter_;
    bool painted_ = false;
};

} // namespace orvane

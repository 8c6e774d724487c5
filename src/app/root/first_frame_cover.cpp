#include "app/root/first_frame_cover.h"

#include <QPainter>

namespace orvane {

FirstFrameCover::FirstFrameCover(Painter painter, QWidget *parent) : QWidget(parent), painter_(std::move(painter))
{
    setObjectName(QStringLiteral("first-frame"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FirstFrameCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter_(painter, rect());
    if (!std::exchange(painted_, true))
        Q_EMIT painted();
}

} // namespace orvane

#include "moc_first_frame_cover.cpp"

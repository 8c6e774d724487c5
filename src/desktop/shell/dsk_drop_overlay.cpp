/*
 * Draws a dark rounded panel with a dashed rim and centres three lines on it: the dragged files,
 * the release hint and the conversation that will receive them. The setters only change label
 * texts, built by dskDropChipLabel() and dskDropTargetLine(), while the panel is worked out from
 * the widget's size at each paint.
 */
#include "desktop/shell/dsk_drop_overlay.h"

#include "ui/theme/app_colors.h"
#include "desktop/shell/dsk_drop_paths.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *overlayLabel(const char *key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(key));
    label->setTextFormat(Qt::PlainText); // file names and conversation titles come from outside
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QRectF dskDropOverlayPanel(const QSizeF &size)
{
    const double inset = DskDropOverlay::kInset;
    // The inset comes off both sides, so a widget narrower than twice kInset gets a width of 0
    // instead of a negative one; the height works alike.
    return QRectF(inset, inset, qMax(0.0, size.width() - 2 * inset), qMax(0.0, size.height() - 2 * inset));
}

// A title of " A " gives "文件将发送到「A」"; an empty or blank one names "当前会话" instead.
QString dskDropTargetLine(const QString &title)
{
    const QString trimmed = title.trimmed();
    return QStringLiteral("文件将发送到「") + (trimmed.isEmpty() ? QStringLiteral("当前会话") : trimmed)
           + QStringLiteral("」");
}

DskDropOverlay::DskDropOverlay(QWidget *parent)
    : QWidget(parent), chip_(overlayLabel("dsk-drop-file", this)), release_(overlayLabel("dsk-drop-release", this)),
      target_(overlayLabel("dsk-drop-target", this))
{
    setObjectName(QStringLiteral("dsk-drop-overlay"));
    // While shown the overlay covers the stage, and without this it would catch the mouse events
    // meant for what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    chip_->setStyleSheet(QStringLiteral("QLabel { background: #2B302D; color: #FFFFFF; border-radius: 8px;"
                                        " padding: 8px 16px; font-size: 14px; }"));
    release_->setStyleSheet(QStringLiteral("QLabel { background: #1E4A31; color: #CFF5DC; border-radius: 12px;"
                                           " padding: 4px 14px; font-size: 13px; font-weight: 600; }"));
    release_->setText(QStringLiteral("松开即可发送"));
    target_->setStyleSheet(QStringLiteral("QLabel { color: #D5DAD7; font-size: 13px; }"));

    auto *column = new QVBoxLayout(this);
    // Keeps the labels 16 pixels inside the panel's edge, which itself starts at kInset.
    column->setContentsMargins(int(kInset) + 16, int(kInset) + 16, int(kInset) + 16, int(kInset) + 16);
    column->setSpacing(0);
    // This stretch and the equal one at the end keep the three lines in the vertical middle.
    column->addStretch(1);
    column->addWidget(chip_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(release_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(target_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    setTitle(QString());
    setNames({});
}

void DskDropOverlay::setTitle(const QString &title) { target_->setText(dskDropTargetLine(title)); }

void DskDropOverlay::setNames(const QStringList &names) { chip_->setText(dskDropChipLabel(names)); }

void DskDropOverlay::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = dskDropOverlayPanel(size());
    painter.setPen(Qt::NoPen);
    // An alpha of 214 out of 255 is about 84 percent, so the stage still shows through faintly.
    painter.setBrush(QColor(18, 22, 20, 214));
    painter.drawRoundedRect(panel, kRadius, kRadius);

    // 8-pixel dashes every 14 pixels; Qt measures dash patterns in pen widths.
    QPen dash(OvixColors::accent().lighter(190), 2);
    dash.setDashPattern({4.0, 3.0});
    // Other caps would lengthen each dash by half the pen width at both ends, turning 8 pixels
    // with a gap of 6 into 10 with a gap of 4.
    dash.setCapStyle(Qt::FlatCap);
    painter.setPen(dash);
    // With the panel's brush still set, the translucent fill would be painted a second time and
    // come out darker.
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving in by half its width of 2 keeps the whole rim
    // inside the panel.
    painter.drawRoundedRect(panel.adjusted(1, 1, -1, -1), kRadius, kRadius);
}

} // namespace orvane

#include "moc_dsk_drop_overlay.cpp"

/*
 * Lays out a page and paints its background. The scaffold stacks the top bar, a safe area and the
 * bottom bar in one column; the body sits inside the safe area, whose bottom margin comes from the
 * media insets. Putting a widget in a slot schedules the previous one for deletion. The floating
 * button belongs to no layout, so it is placed by hand when set and on each resize.
 */
#include "ui/theme/ovix_scaffold.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {

namespace {

// Takes a widget out of its slot for good: the scaffold owned it.
void dropOld(QPointer<QWidget> &slot)
{
    // deleteLater waits for the event loop, so a widget can be replaced from within its own signal
    // or event handler. The QPointer is already null if the widget was deleted elsewhere.
    if (slot)
        slot->deleteLater();
    slot = nullptr;
}

} // namespace

OvixTopBar::OvixTopBar(const OvixTheme &theme, const QString &title, QWidget *parent)
    : QWidget(parent), bar_(theme.topBar), font_(theme.font(OvixTextRole::titleMedium)), title_(title)
{
    setObjectName(QStringLiteral("page-top-bar"));
    setAccessibleName(title);
    setFixedHeight(bar_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OvixTopBar::setLeading(QWidget *leading)
{
    if (leading_)
        leading_->deleteLater();
    leading_ = leading;
    if (leading) {
        leading->setParent(this);
        leading->show();
        // A new child does not resize the bar, so the placement is run directly; the handler
        // ignores its event, which makes null fine here.
        resizeEvent(nullptr);
    }
}

QSize OvixTopBar::sizeHint() const
{
    // One bar height on each side matches the margins in paintEvent: a 120 px title on a 56 px bar
    // asks for 232 px.
    return {QFontMetrics(font_).horizontalAdvance(title_) + 2 * bar_.height, bar_.height};
}

void OvixTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), bar_.background);
    painter.setFont(font_);
    painter.setPen(bar_.foreground);
    // Centred on the bar, clear of a leading control on either side.
    const QRect text = rect().adjusted(bar_.height, 0, -bar_.height, 0);
    painter.drawText(text, Qt::AlignCenter, QFontMetrics(font_).elidedText(title_, Qt::ElideRight, text.width()));
}

void OvixTopBar::resizeEvent(QResizeEvent *)
{
    if (!leading_)
        return;
    // The control is held to a square of the bar's height. A 40 by 40 hint on a 56 px bar lands at
    // x 4, y 8.
    const QSize hint = leading_->sizeHint().boundedTo(QSize(bar_.height, bar_.height));
    leading_->setGeometry(QRect(QPoint(4, (bar_.height - hint.height()) / 2), hint));
}

OvixScaffold::OvixScaffold(const OvixTheme &theme, QWidget *parent) : QWidget(parent), pageBg_(theme.pageBg)
{
    setPalette(theme.qtPalette());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    safeArea_ = new QWidget(this);
    safeArea_->setObjectName(QStringLiteral("page-safe-area"));
    safeColumn_ = new QVBoxLayout(safeArea_);
    safeColumn_->setContentsMargins(0, 0, 0, 0);
    safeColumn_->setSpacing(0);
    column_->addWidget(safeArea_, 1);
}

void OvixScaffold::setAppBar(QWidget *appBar)
{
    dropOld(appBar_);
    appBar_ = appBar;
    // Index 0 keeps the bar above the safe area whichever slot is filled first; the bottom bar is
    // appended and so ends up below it.
    if (appBar)
        column_->insertWidget(0, appBar);
}

void OvixScaffold::setBody(QWidget *body)
{
    dropOld(body_);
    body_ = body;
    if (body)
        safeColumn_->addWidget(body, 1);
}

void OvixScaffold::setBackgroundColor(std::optional<QColor> colour)
{
    background_ = colour;
    update();
}

void OvixScaffold::setFloatingActionButton(QWidget *button)
{
    dropOld(floating_);
    floating_ = button;
    if (button) {
        button->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        button->show();
        placeFloatingButton();
    }
}

void OvixScaffold::setBottomNavigationBar(QWidget *bar)
{
    dropOld(bottomBar_);
    bottomBar_ = bar;
    if (bar)
        column_->addWidget(bar);
}

void OvixScaffold::setMediaInsets(const MediaInsets &media)
{
    media_ = media;
    safeColumn_->setContentsMargins(0, 0, 0, bodyBottomPadding());
}

int OvixScaffold::bodyBottomPadding() const
{
    // Rounded up so that the padding is never smaller than the guard: 20.2 becomes 21.
    return int(std::ceil(composerGestureGuard(media_)));
}

int OvixScaffold::floatingBottom() const
{
    // isVisibleTo tells whether the bar would show along with the scaffold, so the answer also
    // holds before the page is on screen. With no bar, or a hidden one, the scaffold's lower edge
    // counts.
    return bottomBar_ && bottomBar_->isVisibleTo(this) ? bottomBar_->geometry().top() : height();
}

void OvixScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void OvixScaffold::resizeEvent(QResizeEvent *)
{
    placeFloatingButton();
}

void OvixScaffold::placeFloatingButton()
{
    if (!floating_)
        return;
    // At the bottom end, above the bottom bar.
    const QSize size = floating_->sizeHint();
    const int bottom = floatingBottom() - kFloatingMargin;
    floating_->setGeometry(QRect(QPoint(width() - kFloatingMargin - size.width(), bottom - size.height()), size));
    // Keeps the button above siblings added after it.
    floating_->raise();
}

OvixAdaptiveFrame::OvixAdaptiveFrame(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    setObjectName(QStringLiteral("layout-compact"));
    primary_ = new QWidget(this);
    primary_->setObjectName(QStringLiteral("pane-primary"));
    // Nests the panes in two steps, this around primary_ and primary_ around the child; a null
    // child leaves the pane with an empty layout.
    for (auto [outer, inner] : {std::pair<QWidget *, QWidget *>{this, primary_}, {primary_, child}}) {
        auto *layout = new QVBoxLayout(outer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (inner)
            layout->addWidget(inner);
    }
}

} // namespace orvane

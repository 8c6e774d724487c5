#include "notices/banner/notice_banner.h"

#include "notices/banner/notice_banner_queue.h"
#include "notices/banner/notice_banner_row.h"
#include "notices/notice_center.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QClipboard>
#include <QSet>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

// The sheet's scrolling content. It shows its bar only when the notice does not fit at the
// full width: a scroll area left to decide by itself keeps a bar it once needed at a passing
// size, because text narrowed by the bar no longer fits.
class NoticeBannerSheetScroll final : public QScrollArea
{
public:
    static constexpr int kSide = 24;

    explicit NoticeBannerSheetScroll(NoticeDetailBody *body) : body_(body)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        auto *pad = new QVBoxLayout(inner);
        pad->setContentsMargins(kSide, 0, kSide, 0);
        pad->addWidget(body);
        setWidget(inner);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int inner = std::max(1, width - 2 * kSide);
        const int height = body_->heightForWidth(inner);
        return height >= 0 ? height : body_->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        const int width = int(TwinShowerMetrics::kCardWidth);
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        const bool fits = heightForWidth(event->size().width()) <= event->size().height();
        setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        QScrollArea::resizeEvent(event);
    }

private:
    NoticeDetailBody *body_;
};

// The notice in full: its title over its body, "复制" copies the plain text and leaves the sheet
// open, "关闭" closes it. Everything it needs is copied in, so it outlives the row and the banner.
TwinShowerSpec noticeBannerSheet(const NoticeEvent &event, const OvixTheme &theme, const NoticeBodyServices &body,
                                 TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = event.title;
    auto *content = new NoticeDetailBody(event.body(), theme, body);
    content->setObjectName(QStringLiteral("notice-dialog-body"));
    spec.content = new NoticeBannerSheetScroll(content);
    spec.contentPadding = QMargins(0, 8, 0, 8);

    OvixButtonLook copyLook{OvixButtonVariant::text};
    copyLook.foreground = theme.colours().accentText;
    auto *copy = new OvixButton(theme, QStringLiteral("复制"), copyLook);
    copy->setKey(QStringLiteral("notice-dialog-copy"));
    copy->setAccessibleName(QStringLiteral("复制"));
    copy->setAction([text = event.text] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
    auto *close = new OvixButton(theme, QStringLiteral("关闭"), OvixButtonLook{OvixButtonVariant::filled});
    close->setKey(QStringLiteral("notice-dialog-close"));
    close->setAccessibleName(QStringLiteral("关闭"));
    QPointer<TwinShowerRoute> sheet(&route);
    close->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    spec.actions = {copy, close};
    return spec;
}

} // namespace

NoticeBanner::NoticeBanner(NoticeCenterSignals *notices, const OvixTheme &theme, NoticeBodyServices body,
                           TimerSource &timers, QWidget *parent)
    : QWidget(parent), theme_(theme), body_(std::move(body)),
      queue_(std::make_unique<NoticeBannerQueue>(timers, [this] { sync(); }))
{
    setObjectName(QStringLiteral("noticeBanner"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kOuter);
    outer->setSpacing(0);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("noticeBanner-card"));
    auto *rows = new QVBoxLayout(card_);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);
    outer->addWidget(card_);
    // Nothing to show yet: the host may place the banner for good, it stays out of the way.
    hide();
    setNotices(notices);
}

NoticeBanner::~NoticeBanner()
{
    QObject::disconnect(subscription_);
    // The timers go first, so none fires into a banner half taken down.
    queue_.reset();
    // The sheet lives on the window: it belongs to the home the banner is part of and goes with it.
    if (dialog_)
        dialog_->pop();
}

void NoticeBanner::setNotices(NoticeCenterSignals *notices)
{
    QObject::disconnect(subscription_);
    subscription_ = {};
    if (notices)
        subscription_ = connect(notices, &NoticeCenterSignals::notice, this,
                                [this](const NoticeEvent &event) { queue_->arrive(event); });
}

const QList<NoticeEvent> &NoticeBanner::shown() const
{
    return queue_->events();
}

void NoticeBanner::dismiss(const QString &id)
{
    queue_->dismiss(id);
}

void NoticeBanner::openDetail(const QString &id)
{
    if (dialog_)
        return;
    const QList<NoticeEvent> &events = queue_->events();
    const auto it =
        std::find_if(events.begin(), events.end(), [&id](const NoticeEvent &event) { return event.id == id; });
    if (it == events.end())
        return;
    // The row stays and its time runs on while the notice is read.
    TwinShower::Builder builder = [event = *it, theme = theme_, body = body_](TwinShowerRoute &route) {
        return noticeBannerSheet(event, theme, body, route);
    };
    dialog_ = TwinShower::open(this, theme_, builder);
    dialog_->setObjectName(QStringLiteral("noticeBanner-dialog"));
}

void NoticeBanner::sync()
{
    auto *rows = static_cast<QVBoxLayout *>(card_->layout());
    const QList<NoticeEvent> &events = queue_->events();
    QSet<QString> live;
    for (const NoticeEvent &event : events)
        live.insert(event.id);
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        // The row may be the one whose close button is still being clicked: it leaves the
        // banner now and is deleted once that is over.
        if (NoticeBannerRow *row = it.value()) {
            rows->removeWidget(row);
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        it = rows_.erase(it);
    }
    // Arrivals only ever join at the end, so appending keeps the oldest on top.
    for (const NoticeEvent &event : events) {
        if (rows_.contains(event.id))
            continue;
        const QString id = event.id;
        auto *row = new NoticeBannerRow(
            event, theme_, [this, id] { openDetail(id); }, [this, id] { dismiss(id); }, card_);
        rows->addWidget(row);
        // A child added to a shown parent stays hidden until told otherwise.
        row->show();
        rows_.insert(id, row);
    }
    setVisible(!events.isEmpty());
    updateGeometry();
    // Layouts leave a hidden widget as it was, and one placed freely over other content is in
    // none: either way the height is kept fitting the rows.
    QWidget *host = parentWidget();
    if (events.isEmpty() || (host && (!host->layout() || host->layout()->indexOf(this) < 0)))
        resize(width(), heightForWidth(width()));
    update();
    Q_EMIT rowsChanged();
}

QSize NoticeBanner::sizeHint() const
{
    if (queue_->events().isEmpty())
        return {0, 0};
    return layout()->totalSizeHint();
}

QSize NoticeBanner::minimumSizeHint() const
{
    if (queue_->events().isEmpty())
        return {0, 0};
    return layout()->totalMinimumSize();
}

int NoticeBanner::heightForWidth(int width) const
{
    if (queue_->events().isEmpty())
        return 0;
    return layout()->totalHeightForWidth(width);
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    if (queue_->events().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const SkinPalette &colours = theme_.colours();
    const QRectF card = QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A soft shadow: a few widening, fading outlines a little below the card.
    painter.setPen(Qt::NoPen);
    const int rings = 4;
    for (int i = rings; i >= 1; --i) {
        QColor shade(Qt::black);
        shade.setAlphaF(float((theme_.isDark() ? 0.32 : 0.08) / rings));
        painter.setBrush(shade);
        painter.drawRoundedRect(card.adjusted(-i * 0.75, -i * 0.5 + 1.5, i * 0.75, i * 0.75 + 1.5), kRadius + i * 0.75,
                                kRadius + i * 0.75);
    }

    // A card a shade apart from the page it floats over.
    QColor fill = theme_.isDark() ? colours.tabBarBg : colours.surface;
    painter.setBrush(fill);
    QColor border = colours.outline;
    border.setAlphaF(theme_.isDark() ? 0.9f : 0.55f);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(card, kRadius, kRadius);

    // Hairlines between the rows.
    painter.setPen(QPen(colours.divider, 1));
    const QPoint origin = card_->pos();
    bool first = true;
    for (const NoticeEvent &event : queue_->events()) {
        NoticeBannerRow *row = rows_.value(event.id);
        if (!row)
            continue;
        if (!first) {
            const double y = origin.y() + row->geometry().top() + 0.5;
            painter.drawLine(QPointF(card.left() + NoticeBannerRow::kPadding.left(), y),
                             QPointF(card.right() - NoticeBannerRow::kPadding.left(), y));
        }
        first = false;
    }
}

} // namespace orvane

#include "moc_notice_banner.cpp"

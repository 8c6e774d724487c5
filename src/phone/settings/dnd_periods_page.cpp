/*
 * Shows the do-not-disturb switch and a row for each period, and carries out adding, editing and
 * removing. Nothing is edited in place: each action takes the settings from the store, computes
 * new ones with the dnd helpers and hands them to the store, whose changed signal refreshes the
 * page. Adding and editing are coroutines that wait for the user's answer, so the page may be
 * destroyed meanwhile and is tested again before use. The rows know their periods by position
 * only.
 */
#include "phone/settings/dnd_periods_page.h"

#include "friends/friend_page_kit.h"
#include "im/stores/notify_user_settings_store.h"
#include "phone/settings/dnd_periods.h"
#include "phone/settings/keepalive_guide_page.h"
#include "ui/kit/ovix_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The bin at the end of a period's row.
class DndRemoveButton final : public QAbstractButton
{
public:
    DndRemoveButton(QColor colour, QColor disabled) : colour_(std::move(colour)), disabled_(std::move(disabled))
    {
        setToolTip(QStringLiteral("删除"));
        setAccessibleName(QStringLiteral("删除"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(isEnabled() ? colour_ : disabled_, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The bin is drawn around the centre. In a 40 by 40 button that is (20, 20): the lid runs
        // from x 13 to 27 at y 15, the handle lies above it at y 12, and the body reaches from y
        // 15 down to 28.
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(QPointF(c.x() - 7, c.y() - 5), QPointF(c.x() + 7, c.y() - 5));
        painter.drawLine(QPointF(c.x() - 2.5, c.y() - 8), QPointF(c.x() + 2.5, c.y() - 8));
        painter.drawRoundedRect(QRectF(c.x() - 5, c.y() - 5, 10, 13), 1.5, 1.5);
        painter.drawLine(QPointF(c.x() - 1.5, c.y() - 2), QPointF(c.x() - 1.5, c.y() + 5));
        painter.drawLine(QPointF(c.x() + 1.5, c.y() - 2), QPointF(c.x() + 1.5, c.y() + 5));
    }

private:
    QColor colour_;
    QColor disabled_;
};

} // namespace

// The base class reads args.theme before args is moved into the member, because bases are
// initialised first. Keep using args_ from then on, as args has been emptied.
DndPeriodsPage::DndPeriodsPage(DndPeriodsArgs args, QWidget *parent)
    : SettingsPageFrame(args.theme, QStringLiteral("免打扰设置"), parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("dnd-periods-page"));
    // The fallback has to be settled before the connection below, which needs a store to listen
    // to.
    if (!args_.notify)
        args_.notify = &NotifyUserSettingsStore::instance();
    connect(args_.notify, &NotifyUserSettingsStore::changed, this, &DndPeriodsPage::refresh);
    refresh();
}

NotifyUserSettings DndPeriodsPage::current() const
{
    // The store is held through a QPointer, so it can vanish during the page's life. The page then
    // shows default settings, and store() drops changes.
    return args_.notify ? args_.notify->settings() : NotifyUserSettings{};
}

void DndPeriodsPage::store(const NotifyUserSettings &settings)
{
    if (args_.notify)
        args_.notify->update(settings);
}

QCoro::Task<std::optional<NotifyDndSpan>> DndPeriodsPage::ask(NotifyDndSpan initial)
{
    // This is a plain function that passes on the task it is given, so addSpan() and editSpan()
    // wait in the same way for a supplied question and for the sheet.
    if (args_.askSpan)
        return args_.askSpan(this, initial);
    return askDndSpan(this, theme(), initial);
}

QCoro::Task<void> DndPeriodsPage::addSpan()
{
    QPointer<DndPeriodsPage> self(this);
    // The period goes after the ones there were when the button was pressed.
    const NotifyUserSettings pressed = current();
    const std::optional<NotifyDndSpan> span = co_await ask(kDndNewSpan);
    // The page is tested first, since storing goes through its members. An answer of none means
    // the sheet was closed without saving, and nothing is stored.
    if (!self || !span)
        co_return;
    self->store(dndAddSpan(pressed, *span));
}

QCoro::Task<void> DndPeriodsPage::editSpan(int index)
{
    QPointer<DndPeriodsPage> self(this);
    // The same copy serves the bounds check, the starting values and the edit, so the index means
    // the same period before and after the wait.
    const NotifyUserSettings pressed = current();
    const QList<NotifyDndSpan> spans = pressed.dndSpans();
    if (index < 0 || index >= spans.size())
        co_return;
    const std::optional<NotifyDndSpan> span = co_await ask(spans[index]);
    if (!self || !span)
        co_return;
    if (const std::optional<NotifyUserSettings> edited = dndEditSpan(pressed, index, *span))
        self->store(*edited);
}

void DndPeriodsPage::removeSpan(int index)
{
    // The list is read at the moment of the click, as nothing is waited for here. A refused
    // removal, such as that of the last period, leaves the store untouched.
    if (const std::optional<NotifyUserSettings> removed = dndRemoveSpan(current(), index))
        store(*removed);
}

void DndPeriodsPage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    const NotifyUserSettings settings = current();
    QPointer<NotifyUserSettingsStore> notify = args_.notify;
    // The handler changes dndOn on the settings captured in this fill. A change in the store
    // refreshes the page, which gives the switch a new handler with the newer settings.
    settingsSwitch(look, column, QStringLiteral("settingsNotifyDndSwitch"), QStringLiteral("开启免打扰时段"), std::nullopt,
                   settings.dndOn, [settings, notify](bool on) {
                       if (notify)
                           notify->update(settings.copyWith({.dndOn = on}));
                   });
    const QList<NotifyDndSpan> spans = settings.dndSpans();
    // One answer serves all rows: with a single period its bin is greyed out, and with two or more
    // each bin works.
    const bool removable = dndSpanRemovable(settings);
    QPointer<DndPeriodsPage> self(this);
    for (int i = 0; i < spans.size(); ++i) {
        // The index is captured by value and is right only for the list drawn now. After a removal
        // the positions shift, so the rows have to be built again; the changed signal sees to
        // that.
        FriendTapRow *row = settingsRow(look, {.key = QStringLiteral("settingsNotifyDndSpan-%1").arg(i),
                                               .title = spans[i].label(),
                                               .chevron = false,
                                               .action = [self, i] {
                                                   if (self)
                                                       self->editSpan(i);
                                               }});
        auto *remove = new DndRemoveButton(look.colours().textSecondary, look.colours().textHint);
        remove->setObjectName(QStringLiteral("settingsNotifyDndRemove-%1").arg(i));
        remove->setEnabled(removable);
        // The page is the connection's context, so Qt drops the connection when the page is
        // destroyed.
        connect(remove, &QAbstractButton::clicked, this, [self, i] {
            if (self)
                self->removeSpan(i);
        });
        row->line()->addWidget(remove);
        column->addWidget(row);
    }
    column->addWidget(settingsGap(8));
    OvixButton *add = friendTextButton(look, QStringLiteral("＋ 添加时段"), QStringLiteral("settingsNotifyDndAdd"));
    add->setAccessibleName(QStringLiteral("添加时段"));
    // The returned task isn't awaited: the click handler ends at once, and the coroutine goes on
    // by itself when the sheet is answered.
    add->setAction([self] {
        if (self)
            self->addSpan();
    });
    auto *addLine = new QHBoxLayout;
    addLine->setContentsMargins(8, 0, 16, 0);
    addLine->addWidget(add);
    addLine->addStretch(1);
    column->addLayout(addLine);
}

QWidget *DndPeriodsPage::footer()
{
    // Null stands for a page without a footer.
    if (!args_.keepAliveEntry)
        return nullptr;
    QPointer<DndPeriodsPage> self(this);
    return settingsRow(theme(), {.key = QStringLiteral("settingsKeepAlive"),
                                 .title = QStringLiteral("后台接收消息"),
                                 .action = [self] {
                                     if (!self)
                                         return;
                                     // The guide's arguments are put together at the tap, from the
                                     // page's theme and args_ as they are then. The gateway is
                                     // passed on as a factory, so none is made here.
                                     KeepAliveGuideArgs guide;
                                     guide.theme = self->theme();
                                     guide.brandName = self->args_.brandName;
                                     guide.gateway = self->args_.keepAlive;
                                     pushSettingsPage(self, new KeepAliveGuidePage(std::move(guide)),
                                                      QStringLiteral("settingsKeepAlive"));
                                 }});
}

} // namespace orvane

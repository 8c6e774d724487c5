/*
 * Explains why background delivery needs the system's permission, shows how the two system
 * settings stand, and opens the pages that change them. The state object asks a gateway for the
 * status and signals the page, which then draws itself again. Each call gets its own gateway and
 * keeps it in its coroutine until the answer is there. The status is read when the page opens and
 * again whenever the application becomes active, which picks up what was changed in the system's
 * settings.
 */
#include "phone/settings/keepalive_guide_page.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "media/host_channel.h"
#include "ui/kit/ovix_button.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

KeepAliveGuideState::KeepAliveGuideState(std::function<std::unique_ptr<KeepAliveGateway>()> gateway, QObject *parent)
    : QObject(parent), gateway_(std::move(gateway))
{
}

std::unique_ptr<KeepAliveGateway> KeepAliveGuideState::gateway() const
{
    // Both a missing factory and a factory that returns null lead to the desktop channel below, so
    // callers always get a gateway and needn't test it.
    if (gateway_)
        if (std::unique_ptr<KeepAliveGateway> made = gateway_())
            return made;
    return std::make_unique<MethodKeepAliveGateway>(media::desktopKeepAliveChannel());
}

QCoro::Task<void> KeepAliveGuideState::load()
{
    QPointer<KeepAliveGuideState> self(this);
    // Loads can overlap, for example when the application becomes active while the first one is
    // still waiting. The second makes loads_ 2, so the answer to load 1 is dropped even if it
    // comes last.
    const int asked = ++loads_;
    // The gateway travels with the call: it may outlive the page.
    std::shared_ptr<KeepAliveGateway> reader = gateway();
    KeepAliveStatus read;
    try {
        read = co_await reader->status();
    } catch (const std::exception &) {
        // A failed read changes nothing and signals nothing: the page goes on showing the last
        // status, or no status lines if there was none yet.
        co_return;
    }
    // The object must be tested before loads_ is read, as it may have been destroyed during the
    // wait.
    if (!self || self->loads_ != asked)
        co_return;
    self->status_ = read;
    self->loaded_ = true;
    Q_EMIT self->changed();
}

QCoro::Task<bool> KeepAliveGuideState::openBatteryExemption()
{
    // The local pointer keeps the gateway alive through the wait. No member is touched after it,
    // so this method needs no QPointer to itself.
    std::shared_ptr<KeepAliveGateway> opener = gateway();
    try {
        co_await opener->openBatteryExemption();
    } catch (const std::exception &) {
        // A host failure becomes a plain false, which open() turns into a message for the user.
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KeepAliveGuideState::openExactAlarmSettings()
{
    std::shared_ptr<KeepAliveGateway> opener = gateway();
    try {
        co_await opener->openExactAlarmSettings();
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

// state_ takes its factory from args_, so args_ has to be declared ahead of state_ in the class:
// members are initialised in the order of their declaration.
KeepAliveGuidePage::KeepAliveGuidePage(KeepAliveGuideArgs args, QWidget *parent)
    : SettingsPageFrame(args.theme, QStringLiteral("后台接收消息"), parent), args_(std::move(args)),
      state_(new KeepAliveGuideState(args_.gateway, this))
{
    setObjectName(QStringLiteral("keep-alive-page"));
    connect(state_, &KeepAliveGuideState::changed, this, &KeepAliveGuidePage::refresh);
    // Back from the system's settings: the texts and buttons follow what changed there.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive)
            state_->load();
    });
    // The page is drawn once without waiting for the host. The status lines follow when the load
    // answers and signals a change.
    refresh();
    state_->load();
}

void KeepAliveGuidePage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    auto *body = new QWidget;
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(0);
    auto text = [&](const QString &words, const QColor &colour, const QString &key) {
        QLabel *label = settingsLabel(look, words, 15, colour, key);
        label->setWordWrap(true);
        lines->addWidget(label);
    };
    const QString brand = args_.brandName;
    text(brand + QStringLiteral("在后台用云信长连接收新消息。系统的电池优化可能会在应用退到后台后断开这条连接，"
                                "新消息就要等再次打开应用才看得到。"),
         look.colours().textPrimary, QStringLiteral("keepAlivePurpose"));
    lines->addSpacing(16);
    text(QStringLiteral("把") + brand + QStringLiteral("设为「不优化」，只是为了让这条连接尽量留着。这项设置可以跳过，以后仍可从这里进入。"),
         look.colours().textSecondary, QStringLiteral("keepAliveSkippable"));
    lines->addSpacing(16);
    text(QStringLiteral("云信保持后台在线时还会用到精确闹钟。Android 12 及以上要在系统里允许，否则这项能力不会生效。"),
         look.colours().textSecondary, QStringLiteral("keepAliveExactAlarmNote"));
    const KeepAliveStatus &status = state_->status();
    // Until a first answer has come the status isn't known, so no line claims anything about it.
    // The buttons are shown even then, drawn from the status as it stands, and the user can go on
    // without an answer.
    if (state_->loaded()) {
        lines->addSpacing(16);
        text(status.ignoringBatteryOptimizations ? QStringLiteral("电池优化：已设为不优化") : QStringLiteral("电池优化：仍在优化"),
             look.colours().textPrimary, QStringLiteral("keepAliveBatteryStatus"));
        lines->addSpacing(8);
        text(status.canScheduleExactAlarms ? QStringLiteral("精确闹钟：已允许") : QStringLiteral("精确闹钟：未允许"),
             look.colours().textPrimary, QStringLiteral("keepAliveExactAlarmStatus"));
    }
    lines->addSpacing(16);
    QPointer<KeepAliveGuidePage> self(this);
    OvixButtonLook filled;
    filled.expand = true;
    auto *battery = new OvixButton(look, status.ignoringBatteryOptimizations ? QStringLiteral("查看电池优化设置")
                                                                           : QStringLiteral("去系统设置，关闭电池优化"),
                                   filled);
    battery->setKey(QStringLiteral("keepAliveBattery"));
    // The argument picks the system page: false for battery optimisation, true for exact alarms.
    battery->setAction([self] {
        if (self)
            self->open(false);
    });
    lines->addWidget(battery);
    // This button goes away once exact alarms are allowed, while the battery button stays and only
    // changes its words.
    if (!status.canScheduleExactAlarms) {
        lines->addSpacing(8);
        auto *alarm = new OvixButton(look, QStringLiteral("允许精确闹钟"), filled);
        alarm->setKey(QStringLiteral("keepAliveExactAlarm"));
        alarm->setAction([self] {
            if (self)
                self->open(true);
        });
        lines->addWidget(alarm);
    }
    lines->addSpacing(8);
    OvixButtonLook plain;
    plain.variant = OvixButtonVariant::text;
    plain.expand = true;
    auto *skip = new OvixButton(look, QStringLiteral("暂不设置"), plain);
    skip->setKey(QStringLiteral("keepAliveSkip"));
    skip->setAction([self] {
        if (self)
            closeSettingsPage(self);
    });
    lines->addWidget(skip);
    column->addWidget(body);
}

QCoro::Task<void> KeepAliveGuidePage::open(bool exactAlarm)
{
    QPointer<KeepAliveGuidePage> self(this);
    // Only the chosen branch is evaluated, so one system page is opened for each tap.
    const bool opened = exactAlarm ? co_await state_->openExactAlarmSettings() : co_await state_->openBatteryExemption();
    // Success needs no further step here: coming back to the application triggers a new load. Only
    // a failure is reported, and only if the page still exists to show it.
    if (!self || opened)
        co_return;
    showFriendSnack(self, KeepAliveGuideState::kOpenFailed, self->theme());
}

} // namespace orvane

#include "moc_keepalive_guide_page.cpp"

/*
 * Holds the decisions behind the settings page: which optional rows exist, what they read and how
 * a choice is stored. Labels are worked out on demand from the controllers, whose changed signals
 * are passed on as this object's own, while the last notification answer is the one result kept
 * here. The owner connects to changed first and then calls start, which follows the controllers
 * and asks for the first answer. Controllers are held weakly, so each use copes with one that has
 * gone.
 */
#include "phone/settings/settings_state.h"

#include "im/hidden/hidden_controller.h"
#include "im/read/data_source_controller.h"

namespace orvane {

// There is no default case, so a value outside the four sources falls through to an empty string.
QString dataSourceLabel(OvixDataSource source)
{
    switch (source) {
    case OvixDataSource::Auto: return QStringLiteral("自动（本地 → 云信 → 核服）");
    case OvixDataSource::Local: return QStringLiteral("仅本地");
    case OvixDataSource::Nim: return QStringLiteral("仅云信");
    case OvixDataSource::Core: return QStringLiteral("仅核服");
    }
    return {};
}

// hidden_ is read from inputs_, not from the moved parameter. This relies on inputs_ being
// declared before hidden_ in the class.
SettingsPageState::SettingsPageState(Inputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), hidden_(inputs_.hidden)
{
}

// Call it once: a second call would connect the signals again, and each change would then be
// announced twice.
void SettingsPageState::start()
{
    if (hidden_)
        connect(hidden_, &HiddenConversationController::changed, this, &SettingsPageState::changed);
    if (inputs_.dataSources)
        connect(inputs_.dataSources, &DataSourceController::changed, this, &SettingsPageState::changed);
    checkPermission();
}

bool SettingsPageState::dataSourceOffered() const
{
    return inputs_.channel == QLatin1String("beta") || inputs_.channel == QLatin1String("dev");
}

std::optional<OvixDataSource> SettingsPageState::effectiveSource() const
{
    if (!inputs_.dataSources)
        return std::nullopt;
    return inputs_.dataSources->effective();
}

QString SettingsPageState::dataSourceLabel() const
{
    // The orvane:: prefix is needed because the member function of the same name hides the free
    // one. Without a controller the row reads as Auto.
    return orvane::dataSourceLabel(effectiveSource().value_or(OvixDataSource::Auto));
}

QCoro::Task<void> SettingsPageState::chooseDataSource(OvixDataSource source)
{
    QPointer<DataSourceController> sources = inputs_.dataSources;
    if (!sources)
        co_return;
    // A failed write announces nothing: the row keeps showing the stored choice.
    try {
        co_await sources->setRuntime(source);
    } catch (const std::exception &) {
    }
}

HiddenStorageMode SettingsPageState::hiddenMode() const
{
    return hidden_ ? hidden_->mode() : HiddenStorageMode::device;
}

QString SettingsPageState::hiddenStorageLabel() const
{
    return hiddenMode() == HiddenStorageMode::cloud ? kHiddenCloud : kHiddenDevice;
}

QCoro::Task<bool> SettingsPageState::setHiddenStorage(HiddenStorageMode mode)
{
    QPointer<HiddenConversationController> hidden = hidden_;
    if (!hidden)
        co_return false;
    co_return co_await hidden->setStorageMode(mode);
}

QCoro::Task<void> SettingsPageState::checkPermission()
{
    std::shared_ptr<NotifyPermissionPort> port = inputs_.permission;
    if (!port)
        co_return;
    QPointer<SettingsPageState> self(this);
    // Each check takes a number, and only the latest may store its answer. If check 1 is still
    // waiting when the app returns and starts check 2, checks_ is 2 and answer 1 is dropped, even
    // when it arrives last.
    const int asked = ++checks_;
    NotifyPermission answer = NotifyPermission::unavailable;
    try {
        answer = co_await port->check();
    } catch (const std::exception &) {
        // A check that fails tells nothing: the guide stays as it was.
        co_return;
    }
    if (!self || self->checks_ != asked)
        co_return;
    // The first answer differs from the empty optional, so even granted is announced once; a
    // repeated answer is not.
    if (self->permission_ == answer)
        co_return;
    self->permission_ = answer;
    Q_EMIT self->changed();
}

std::optional<QString> SettingsPageState::guideSubtitle() const
{
    return noNotifyService() ? std::optional<QString>(kCheckAgain) : std::nullopt;
}

QCoro::Task<bool> SettingsPageState::tapGuide()
{
    QPointer<SettingsPageState> self(this);
    if (!noNotifyService()) {
        co_await openNotifySettings();
        co_return false;
    }
    co_await checkPermission();
    // If the check failed, the old answer stands and this is still true.
    co_return self && self->noNotifyService();
}

QCoro::Task<void> SettingsPageState::openNotifySettings()
{
    // The copied shared pointer keeps the port alive while the call is waiting, even if this
    // object goes.
    std::shared_ptr<NotifyPermissionPort> port = inputs_.permission;
    if (!port)
        co_return;
    try {
        co_await port->openSettings();
    } catch (const std::exception &) {
    }
}

} // namespace orvane

#include "moc_settings_state.cpp"

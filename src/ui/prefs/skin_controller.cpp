/*
 * Turns the stored skin choice into the mode the theme follows and announces changes through
 * changed(). bindAccount points the store at an account and takes over its choice after the read;
 * select takes a new choice and saves it. Both maintain lastExplicit_, which
 * setFollowSystem(false) goes back to.
 */
#include "ui/prefs/skin_controller.h"

#include <QPointer>

namespace orvane {
namespace {

bool isExplicitSkin(std::optional<SkinPreference> preference)
{
    return preference == SkinPreference::snow || preference == SkinPreference::dark;
}

} // namespace

SkinController::SkinController(std::shared_ptr<SkinStore> store, QObject *parent)
    : QObject(parent), store_(std::move(store)), preference_(store_->preference())
{
    if (isExplicitSkin(preference_))
        lastExplicit_ = *preference_;
}

SkinThemeMode SkinController::themeMode() const
{
    switch (preference_.value_or(SkinPreference::snow)) {
    case SkinPreference::system:
        return SkinThemeMode::followPlatform;
    case SkinPreference::dark:
        return SkinThemeMode::dark;
    case SkinPreference::snow:
        break;
    }
    return SkinThemeMode::light;
}

QCoro::Task<void> SkinController::bindAccount(std::optional<QString> accid)
{
    // The controller may be destroyed during the await: self detects that, and the local store
    // pointer keeps the store alive until then.
    QPointer<SkinController> self(this);
    auto store = store_;
    const int binding = ++binding_;
    store->setAccount(std::move(accid));
    co_await store->hydrate();
    // A later bind (sign-out right after sign-in) wins over a slower earlier one.
    if (!self || self->binding_ != binding)
        co_return;
    preference_ = store->preference();
    // Anything but dark resets this to snow, so the previous account's dark is not carried over.
    lastExplicit_ = preference_ == SkinPreference::dark ? SkinPreference::dark : SkinPreference::snow;
    Q_EMIT changed();
}

void SkinController::select(SkinPreference preference)
{
    bool changedExplicit = false;
    if (isExplicitSkin(preference) && preference != lastExplicit_) {
        lastExplicit_ = preference;
        changedExplicit = true;
    }
    // With no choice yet, preference_ differs from every value, so picking snow is saved although
    // the mode stays light.
    if (preference_ != preference) {
        preference_ = preference;
        store_->save(preference);
        Q_EMIT changed();
    } else if (changedExplicit) {
        Q_EMIT changed();
    }
}

void SkinController::setFollowSystem(bool on) { select(on ? SkinPreference::system : lastExplicit_); }

} // namespace orvane

#include "moc_skin_controller.cpp"

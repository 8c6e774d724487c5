#pragma once

#include "ui/prefs/skin_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace orvane {

// How the theme follows the skin choice.
enum class SkinThemeMode { light, followPlatform, dark };

// The skin choice the themed screens follow. The application root rebuilds its theme when it
// changes; screens get the controller through their constructors (there is no widget-tree
// lookup in Qt).
class SkinController : public QObject
{
    Q_OBJECT

public:
    explicit SkinController(std::shared_ptr<SkinStore> store, QObject *parent = nullptr);

    std::optional<SkinPreference> preference() const { return preference_; }
    // The last light-or-dark choice, where leaving follow-the-system returns to.
    SkinPreference lastExplicit() const { return lastExplicit_; }
    bool followSystem() const { return preference_.value_or(SkinPreference::snow) == SkinPreference::system; }
    SkinThemeMode themeMode() const;

    // Shows the account's own choice (the guest choice for none) once it has been read.
    QCoro::Task<void> bindAccount(std::optional<QString> accid);
    void select(SkinPreference preference);
    void setFollowSystem(bool on);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<SkinStore> store_;
    std::optional<SkinPreference> preference_;
    SkinPreference lastExplicit_ = SkinPreference::snow;
    int binding_ = 0;
};

} // namespace orvane

#pragma once

#include "phone/settings/settings_kit.h"
#include "ui/prefs/language_store.h"

#include <QObject>

namespace orvane {

// The language page's rules over the store it took when it started.
class LanguagePageState final : public QObject
{
    Q_OBJECT
public:
    explicit LanguagePageState(LanguageStore &store, QObject *parent = nullptr);

    // Reads the stored choice, then tells.
    QCoro::Task<void> start();
    LanguagePreference current() const { return store_.preference(); }
    bool selected(LanguagePreference preference) const { return current() == preference; }
    // Takes the choice at once (the same one again writes it again) and waits for the write.
    QCoro::Task<void> choose(LanguagePreference preference);

Q_SIGNALS:
    void changed();

private:
    LanguageStore &store_;
};

// "语言文化": follow the system, Simplified Chinese or English; the other languages are listed
// as coming soon. The choice sets the collation of contact lists, among other things.
class LanguagePage final : public SettingsPageFrame
{
public:
    explicit LanguagePage(OvixTheme theme, LanguageStore &store = appLanguageStore(), QWidget *parent = nullptr);

    LanguagePageState &state() const { return *state_; }

protected:
    void fill(QVBoxLayout *column) override;

private:
    void addOption(QVBoxLayout *column, LanguagePreference preference, const QString &key, const QString &title,
                   const std::optional<QString> &subtitle);

    LanguagePageState *state_;
};

} // namespace orvane

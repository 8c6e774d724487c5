#pragma once

#include "core/async/one_shot.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// The stored text is the value's name. The interface stays in Chinese whatever is chosen:
// the choice gives the collation of friend lists and marks the language catalog's entry.
enum class LanguagePreference { system, zh, en };

QString languagePreferenceName(LanguagePreference preference);
// "zh" and "en" as named; anything else, nothing included, is system.
LanguagePreference parseLanguagePreference(const std::optional<QString> &text);
// The key carries no brand prefix.
QString languageStorageKey();

// "zh" when the tag (trimmed, lower case, "_" as "-") starts with "zh", else "en".
QString collationFromLanguageTag(const QString &tag);
// The platform locale as a language tag.
QString systemLanguageTag();
// "zh" or "en"; the system choice follows the platform locale.
QString collationOf(LanguagePreference preference);

class LanguageStore
{
public:
    virtual ~LanguageStore() = default;
    virtual LanguagePreference preference() const = 0;
    // Reads the stored choice; never fails (a failed read gives system).
    virtual QCoro::Task<void> hydrate() = 0;
    // Takes the choice at once and starts writing it; a failed write is logged and dropped.
    virtual void save(LanguagePreference preference) = 0;
    // Completes when the latest write started by save has ended; never fails.
    virtual QCoro::Task<void> lastWrite() const = 0;
};

class IoLanguageStore final : public LanguageStore
{
public:
    explicit IoLanguageStore(std::shared_ptr<SecureStorage> storage);
    ~IoLanguageStore() override;

    LanguagePreference preference() const override { return *preference_; }
    QCoro::Task<void> hydrate() override;
    void save(LanguagePreference preference) override;
    QCoro::Task<void> lastWrite() const override;

private:
    static QCoro::Task<void> read(std::shared_ptr<SecureStorage> storage,
                                  std::shared_ptr<LanguagePreference> preference);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    std::shared_ptr<LanguagePreference> preference_; // shared with a read in flight
    OneShot lastWrite_;
};

std::shared_ptr<LanguageStore> createLanguageStore();
std::shared_ptr<LanguageStore> createLanguageStore(std::shared_ptr<SecureStorage> storage);

// The one language store of the process, created on first use: the boot hydrates it and the
// contact pages read it without being handed it.
LanguageStore &appLanguageStore();

} // namespace orvane

#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// The stored text is the value's name.
enum class SkinPreference { system, snow, dark };

QString skinPreferenceName(SkinPreference preference);
// "system", "snow", "dark" as named; any other non-empty text reads as snow; nothing as none.
std::optional<SkinPreference> parseSkinPreference(const std::optional<QString> &text);

// The skin key of earlier versions, for all accounts at once: read once, then moved.
QString skinStorageKey();
// The skin key of an account, or of "guest" when none (or an empty one) is bound.
QString skinStorageKeyFor(const std::optional<QString> &accid);

// The skin choice of the bound account (none: light).
class SkinStore
{
public:
    virtual ~SkinStore() = default;
    virtual std::optional<SkinPreference> preference() const = 0;
    virtual std::optional<QString> account() const = 0;
    // Binds the account whose choice the next hydrate reads and save writes; does not read.
    virtual void setAccount(std::optional<QString> accid) = 0;
    // Reads the bound account's choice; never fails (a failed read gives none).
    virtual QCoro::Task<void> hydrate() = 0;
    // Takes the choice at once and starts writing it under the bound account's key; a failed
    // write is logged and dropped.
    virtual void save(SkinPreference preference) = 0;
};

class IoSkinStore final : public SkinStore
{
public:
    explicit IoSkinStore(std::shared_ptr<SecureStorage> storage);
    ~IoSkinStore() override;

    std::optional<SkinPreference> preference() const override { return state_->preference; }
    std::optional<QString> account() const override { return state_->accid; }
    void setAccount(std::optional<QString> accid) override;
    QCoro::Task<void> hydrate() override;
    void save(SkinPreference preference) override;

private:
    // Shared with a hydrate in flight, which may end after the store is gone.
    struct State
    {
        std::optional<SkinPreference> preference;
        std::optional<QString> accid;
        int binding = 0; // bumped by a new account or a choice: an older read no longer counts
    };

    static QCoro::Task<void> hydrateState(std::shared_ptr<SecureStorage> storage, std::shared_ptr<State> state);
    static QCoro::Task<std::optional<QString>> readMovingFormerKey(std::shared_ptr<SecureStorage> storage,
                                                                   QString key);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    std::shared_ptr<State> state_;
};

std::shared_ptr<SkinStore> createSkinStore();
std::shared_ptr<SkinStore> createSkinStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane

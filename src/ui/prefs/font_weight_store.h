#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

enum class OvixFontWeight { normal, bold };

QString fontWeightName(OvixFontWeight weight);
// Exactly "normal" is normal; anything else, nothing included, is bold.
OvixFontWeight decodeFontWeight(const std::optional<QString> &text);
QString fontWeightStorageKey();

// The text weight of every screen.
class FontWeightStore
{
public:
    virtual ~FontWeightStore() = default;
    virtual OvixFontWeight weight() const = 0;
    // Reads the stored weight; never fails (a failed read gives bold).
    virtual QCoro::Task<void> hydrate() = 0;
    // Takes the weight at once and starts writing it; a failed write is logged and dropped.
    virtual void save(OvixFontWeight weight) = 0;
};

class IoFontWeightStore final : public FontWeightStore
{
public:
    explicit IoFontWeightStore(std::shared_ptr<SecureStorage> storage);
    ~IoFontWeightStore() override;

    OvixFontWeight weight() const override { return *weight_; }
    QCoro::Task<void> hydrate() override;
    void save(OvixFontWeight weight) override;

private:
    static QCoro::Task<void> read(std::shared_ptr<SecureStorage> storage, std::shared_ptr<OvixFontWeight> weight);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    std::shared_ptr<OvixFontWeight> weight_; // shared with a read in flight
};

std::shared_ptr<FontWeightStore> createFontWeightStore();
std::shared_ptr<FontWeightStore> createFontWeightStore(std::shared_ptr<SecureStorage> storage);

// The weight the themed screens follow; they get it through their constructors.
class FontWeightController : public QObject
{
    Q_OBJECT

public:
    explicit FontWeightController(std::shared_ptr<FontWeightStore> store, QObject *parent = nullptr);

    OvixFontWeight weight() const { return weight_; }
    bool bold() const { return weight_ == OvixFontWeight::bold; }
    // Stores and notifies only a change.
    void select(OvixFontWeight weight);
    void setBold(bool on) { select(on ? OvixFontWeight::bold : OvixFontWeight::normal); }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<FontWeightStore> store_;
    OvixFontWeight weight_;
};

} // namespace orvane

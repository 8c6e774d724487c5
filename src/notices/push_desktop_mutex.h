#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class NimSettingsService;

// Whether the account's mobile devices still receive pushes while a desktop client of the
// same account is online ("need" true: they do).
class PushDesktopMutexPort
{
public:
    virtual ~PushDesktopMutexPort() = default;
    virtual QCoro::Task<bool> getNeed() = 0;
    virtual QCoro::Task<void> setNeed(bool need) = 0;
};

// The setting as the IM SDK keeps it. Holds nothing but the SDK's settings service, so a new
// one may be made for each use; a service that went away reads and sets as a failure.
class NimPushDesktopMutexPort final : public PushDesktopMutexPort
{
public:
    static inline const QString kReadFailed = QStringLiteral("读取推送互斥失败");
    static inline const QString kSetFailed = QStringLiteral("设置推送互斥失败");

    explicit NimPushDesktopMutexPort(NimSettingsService *settings);

    // True only when the SDK answers success with exactly true; any other code fails with a
    // state error "读取推送互斥失败".
    QCoro::Task<bool> getNeed() override;
    // Any code but success fails with a state error "设置推送互斥失败".
    QCoro::Task<void> setNeed(bool need) override;

private:
    QPointer<NimSettingsService> settings_;
};

// Which side took a change of the switch.
enum class PushMutexPath { sdk, core };

struct PushMutexResult
{
    PushMutexPath path = PushMutexPath::sdk;

    bool operator==(const PushMutexResult &) const = default;
};

// The caller's second way to apply the setting (the product server); empty for none.
using PushMutexFallback = std::function<QCoro::Task<void>()>;

// Sets `need` through the port; when the port fails, through the fallback if there is one
// (its failure reaches the caller), else the port's failure reaches the caller.
QCoro::Task<PushMutexResult> applyPushDesktopMutex(bool need, std::shared_ptr<PushDesktopMutexPort> port,
                                                   PushMutexFallback fallback);

} // namespace orvane

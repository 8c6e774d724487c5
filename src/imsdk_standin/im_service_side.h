#pragma once

#include <QString>
#include <memory>

namespace orvane {

class Clock;
class ServiceAccounts;
class ServiceCollections;
class ServiceConversations;
class ServiceFiles;
class ServiceLimits;
class ServiceMessages;
class ServiceNotices;
class ServiceSessions;
class ServiceSettings;
class ServiceTeams;

// The in-process IM service that stand-in clients connect to: accounts and tokens, signed-in
// clients, cloud conversations, stored messages, teams, files, settings and collections.
// Tests hold it to set up accounts and to act as the service (a message from another
// account, a kick, a team change); several clients share one, so two accounts can chat.
class ImServiceSide
{
public:
    explicit ImServiceSide(QString appKey, const Clock &clock);
    ~ImServiceSide();
    ImServiceSide(const ImServiceSide &) = delete;
    ImServiceSide &operator=(const ImServiceSide &) = delete;

    const QString &appKey() const { return appKey_; }
    qint64 nowMs() const;

    // An unavailable service refuses every sign-in with 503.
    bool available() const { return available_; }
    void setAvailable(bool available) { available_ = available; }

    // With cloud conversations off, the cloud conversation service answers 403.
    bool cloudConversationsEnabled() const { return cloudConversations_; }
    void setCloudConversationsEnabled(bool enabled) { cloudConversations_ = enabled; }

    ServiceAccounts &accounts() { return *accounts_; }
    ServiceSessions &sessions() { return *sessions_; }
    ServiceConversations &conversations() { return *conversations_; }
    ServiceMessages &messages() { return *messages_; }
    ServiceTeams &teams() { return *teams_; }
    ServiceFiles &files() { return *files_; }
    ServiceSettings &settings() { return *settings_; }
    ServiceCollections &collections() { return *collections_; }
    ServiceNotices &notices() { return *notices_; }
    ServiceLimits &limits() { return *limits_; }

private:
    QString appKey_;
    const Clock &clock_;
    bool available_ = true;
    bool cloudConversations_ = true;
    std::unique_ptr<ServiceAccounts> accounts_;
    std::unique_ptr<ServiceSessions> sessions_;
    std::unique_ptr<ServiceConversations> conversations_;
    std::unique_ptr<ServiceMessages> messages_;
    std::unique_ptr<ServiceTeams> teams_;
    std::unique_ptr<ServiceFiles> files_;
    std::unique_ptr<ServiceSettings> settings_;
    std::unique_ptr<ServiceCollections> collections_;
    std::unique_ptr<ServiceNotices> notices_;
    std::unique_ptr<ServiceLimits> limits_;
};

} // namespace orvane

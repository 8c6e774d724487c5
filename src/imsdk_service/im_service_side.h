#pragma once

#include "imsdk/nim_result.h"
#include "imsdk_service/service_store.h"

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
class ServiceRules;
class ServiceSessions;
class ServiceSettings;
class ServiceTeams;

// The in-process IM service that stand-in clients connect to: accounts and tokens, signed-in
// clients, cloud conversations, stored messages, teams, files, settings and collections.
// Tests hold it to set up accounts and to act as the service (a message from another
// account, a kick, a team change); several clients share one, so two accounts can chat.
// Without a store path it keeps everything in memory; with one it loads the file's state
// and writes every change through (ServiceStore).
class ImServiceSide
{
public:
    // `rules` judge who may do what beyond what the service itself knows (friendship, locks,
    // mutes, texts): a host gives its own, tests of the service alone the permissive set
    // (permissiveServiceRules). Throws ServiceStoreError when the store cannot be opened or read.
    ImServiceSide(QString appKey, const Clock &clock, std::shared_ptr<ServiceRules> rules,
                  const QString &storePath = QString());
    ~ImServiceSide();
    ImServiceSide(const ImServiceSide &) = delete;
    ImServiceSide &operator=(const ImServiceSide &) = delete;

    const QString &appKey() const { return appKey_; }
    qint64 nowMs() const;
    const Clock &clock() const { return clock_; }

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

    // Who may do what: asked for every actor that is not a system account, whichever door
    // (a client's connection or the host's own routes) the call came by.
    ServiceRules &rules() const { return *rules_; }

    // Null for a service in memory.
    ServiceStore *store() { return store_.get(); }
    // One request's writes as one transaction: commit it before the answer leaves. Changes
    // made outside one commit each on their own.
    ServiceStore::Batch transaction() { return store_ ? store_->batch() : ServiceStore::Batch(); }

private:
    QString appKey_;
    const Clock &clock_;
    std::shared_ptr<ServiceRules> rules_;
    std::unique_ptr<ServiceStore> store_; // before the parts, which load from it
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

#pragma once

#include <QString>
#include <optional>

namespace orvane {

struct NimDatabaseOptions
{
    QString encryptionKey;
    bool enableBackup = true;
    bool enableRestore = true;
    int sqlcipherVersion = 3;
};

// What the SDK is initialised with, once per process.
struct NimInitOptions
{
    QString appKey;
    QString sdkRootDir;
    bool enableFileStorage = true;
    bool useHttps = true;
    bool useHttpDns = true;
    bool enableCloudConversation = true;
    bool enableCloudFriendApplication = false;
    bool enableCloudTeamJoinActions = false;
    std::optional<int> customClientType;
    int logKeepDays = 30;
    int logLevel = 5;
    bool preventAppNap = true;
    bool enableQualityReport = true;
    bool reduceUnreadOnRevoke = false;
    bool enableConversationSnapshot = true;
    std::optional<NimDatabaseOptions> database; // present only for an encrypted database
    // Keep the local database in memory for this run only: nothing of it reaches the disk.
    // Used when no encryption key can be had, so that history is never stored in the clear.
    bool keepDatabaseInMemory = false;
};

} // namespace orvane

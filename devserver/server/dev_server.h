#pragma once

#include "devserver/server/team_locks.h"
#include "imsdk_host/guarded_tcp_server.h"

#include <QHostAddress>
#include <QObject>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace orvane {

class Clock;
class DevAccounts;
class DevSessions;
class ImServiceHost;
class ImServiceSide;
struct DevHttpRequest;
struct DevReply;
class TimerSource;

// The development server: the product API (HTTP, JSON envelope) on one port and the IM
// service (WebSocket, files, discovery) on another, both on 127.0.0.1, sharing one SQLite file
// (or memory when the path is empty).
class DevServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString databasePath;   // empty: memory only
        // Where the update packages served at "/updates/<name>" are kept; empty: beside the
        // state file ("<state file>.updates"), or a temporary folder of this server's own
        // that goes with it when the state is in memory.
        QString updatesFolder;
        quint16 apiPort = 0;    // 0: any free port
        quint16 imPort = 0;
        qint64 maxBodyBytes = 60 * 1024 * 1024;
        QString appKey = QString::fromLatin1(kDevAppKey); // the development brand's IM app key
        ConnectionLimits connections; // both ports
    };
    static constexpr const char *kDevAppKey = "0d3f5a7c9e1b4d6f8a2c4e6b8d0f2a4c";

    DevServer(Options options, const Clock &clock, TimerSource &timers);
    ~DevServer() override;

    // Starts listening; false (with the reason logged) when a port cannot be had.
    bool start();
    quint16 apiPort() const;
    quint16 imPort() const;
    // The connections open now on the product API's port.
    int apiConnections() const;
    QString apiBase() const;    // "http://127.0.0.1:<apiPort>"
    QString imLinkUrl() const;  // "ws://127.0.0.1:<imPort>/im"
    QString imLbsUrl() const;   // "http://127.0.0.1:<imPort>/lbs/webconf.jsp"

    ImServiceSide &im();
    DevAccounts &accounts();
    DevSessions &sessions();
    // Seeds the demo world (three demo accounts who are friends, a conversation and a team,
    // see DevDemoWorld) when the database has no account yet; answers the e-mail addresses
    // and fresh random passwords (empty when nothing was seeded).
    QList<std::pair<QString, QString>> seedDemoAccounts();
    // An administrator's lock on a team (State None lifts it).
    void setTeamLock(const QString &teamId, const DevTeamLock &lock);
    // The folder the update packages are kept in.
    QString updatesFolder() const;
    // Answers one request of the product API as its port would, as if it came to `port`,
    // without a connection: for tools that drive the routes with bytes of their own.
    DevReply answer(const DevHttpRequest &request, quint16 port);
    // Runs one administrator command line (release, ban, lock, …) and answers its result.
    // Only the console and the admin socket call this; no route leads here.
    QString admin(const QString &line);

Q_SIGNALS:
    void logged(const QString &line);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane

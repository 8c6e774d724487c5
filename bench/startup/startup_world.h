#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace orvane::bench {

// The development server of a start-up run: its own database, seeded here through the server's
// C++ interfaces with one account holding `conversations` chats and `messages` messages, then
// served by orvane-devserver as a process on the ports the development program is built for.
// The seed's session and history go into a JSON file for orvane_startup_seed.
class StartupWorld
{
public:
    StartupWorld(int conversations, int messages);
    ~StartupWorld();

    // Seeds and starts the server; false with error() set when anything fails.
    bool start(const QProcessEnvironment &environment);
    const QString &error() const { return error_; }
    QString seedFile() const { return folder_.filePath(QStringLiteral("seed.json")); }
    QString folder() const { return folder_.path(); }

private:
    bool seed(const QString &dbPath);
    bool befriend(const QString &dbPath, const QString &owner, const QStringList &peers);
    bool serve(const QString &dbPath, const QProcessEnvironment &environment);

    int conversations_;
    int messages_;
    QTemporaryDir folder_;
    QProcess server_;
    QString error_;
};

} // namespace orvane::bench

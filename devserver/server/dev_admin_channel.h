#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

namespace orvane {

// Where administrator commands come in: lines typed on the server's console (stdin) and lines
// sent over a local socket inside a folder only the server's user may enter (mode 0700).
// Each line is handed to `run`; its answer goes back as one line.
class DevAdminChannel : public QObject
{
    Q_OBJECT
public:
    using Runner = std::function<QString(const QString &line)>;
    DevAdminChannel(Runner run, QObject *parent = nullptr);
    ~DevAdminChannel() override;

    // Listens on `folder`/socket, making the folder private first; false with the reason in
    // `error` when the folder cannot be made private or the socket cannot be had.
    bool listen(const QString &folder, QString *error = nullptr);
    QString socketPath() const;
    // Reads commands from the standard input; answers go to `print`. Ends quietly at the
    // input's end.
    void watchConsole(std::function<void(const QString &)> print);

    // The admin socket's folder for a state file.
    static QString folderFor(const QString &databasePath);
    // Sends one command to a running server and answers its reply; none when no server
    // answers within `timeoutMs`.
    static std::optional<QString> send(const QString &folder, const QString &line, int timeoutMs = 5000);

    // Longer lines are refused and end the connection.
    static constexpr qsizetype kMaxLineBytes = 4096;

private:
    void serve(QLocalSocket *socket);
    QString answer(const QByteArray &line) const;

    Runner run_;
    QLocalServer *server_ = nullptr;
    QSocketNotifier *console_ = nullptr;
    QByteArray consoleBuffer_;
};

} // namespace orvane

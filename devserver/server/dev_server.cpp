#include "devserver/server/dev_server.h"

#include "core/base/redact.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_admin.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_demo_world.h"
#include "devserver/server/dev_http_server.h"
#include "devserver/server/dev_official.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/dev_server_key.h"
#include "devserver/server/dev_service_rules.h"
#include "devserver/server/dev_sessions.h"
#include "devserver/server/dev_update_packages.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUrl>

namespace orvane {

namespace {

// The product tables go through the IM store's own connection (see DevDatabase).
std::unique_ptr<DevDatabase> devOpenDatabase(const QString &path, ServiceStore *store)
{
    if (path.isEmpty())
        return std::make_unique<DevDatabase>(QString());
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("orvane-service-store-")))
            continue;
        if (QSqlDatabase::database(name, false).databaseName() == path)
            return std::make_unique<DevDatabase>(DevDatabase::ShareConnection{name, store});
    }
    throw Failure(QStringLiteral("the IM service store of %1 is not open").arg(path));
}

QString devLoopbackUrl(const char *scheme, quint16 port, const char *path)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(QString::fromLatin1(path));
    return url.toString();
}

// Two servers on one file would hand out the same ids and each overwrite what the other
// acknowledged, so the file is held by one server at a time. The lock of a server that died
// is taken over: it names a process that no longer runs.
std::unique_ptr<QLockFile> devLockStateFile(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // A live server's lock never goes stale by age, however long it has been running.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw Failure(QStringLiteral("state file in use"));
        throw Failure(QStringLiteral("cannot lock the state file"));
    }
    return lock;
}

} // namespace

struct DevServer::State
{
    Options options;
    const Clock &clock;
    TimerSource &timers;
    std::unique_ptr<QLockFile> lock; // first in, last out: held while anything uses the file
    std::unique_ptr<QTemporaryDir> scratch; // the update packages of a server in memory
    std::shared_ptr<DevServiceRules> rules;
    std::shared_ptr<ImServiceSide> im;
    std::unique_ptr<DevDatabase> db; // after im: it may use the store's connection
    std::unique_ptr<DevAccounts> accounts;
    std::unique_ptr<DevSessions> sessions;
    std::unique_ptr<DevRouter> router;
    std::unique_ptr<DevContext> context;
    std::unique_ptr<DevAdmin> admin;
    DevHttpServer::Handler handler; // every request's way to the routes
    std::unique_ptr<DevHttpServer> http;
    DevTcpServer *tcp = nullptr; // owned by http
    std::unique_ptr<ImServiceHost> host;
};

DevServer::DevServer(Options options, const Clock &clock, TimerSource &timers)
    : state_(new State{std::move(options), clock, timers})
{
    State &s = *state_;
    s.lock = devLockStateFile(s.options.databasePath);
    // The IM store first: it refuses a file that already holds other tables.
    s.rules = std::make_shared<DevServiceRules>();
    s.im = std::make_shared<ImServiceSide>(s.options.appKey, clock, s.rules, s.options.databasePath);
    s.db = devOpenDatabase(s.options.databasePath, s.im->store());
    devEnsureOfficialAccount(*s.im);
    // Members' devices carry out a memory wipe only from the service's own account.
    s.im->notices().setWipeSpeaker(devOfficialAccid());
    s.accounts = std::make_unique<DevAccounts>(*s.db, *s.im, devServerKey(s.options.databasePath));
    s.sessions = std::make_unique<DevSessions>(*s.db, clock);
    s.router = std::make_unique<DevRouter>(*s.sessions);
    s.context.reset(new DevContext{*s.db, s.im, *s.accounts, *s.sessions, clock,
                                   [this](const QString &line) { Q_EMIT logged(line); }, QString(), nullptr});
    // Never the working folder: packages are kept where the server's state is, or in a
    // temporary folder that goes with a server in memory.
    QString updates = s.options.updatesFolder;
    if (updates.isEmpty() && !s.options.databasePath.isEmpty())
        updates = QFileInfo(s.options.databasePath).absoluteFilePath() + QStringLiteral(".updates");
    if (updates.isEmpty()) {
        s.scratch = std::make_unique<QTemporaryDir>();
        if (!s.scratch->isValid())
            throw Failure(QStringLiteral("no temporary folder for the update packages"));
        updates = s.scratch->filePath(QStringLiteral("updates"));
    }
    s.context->updatePackages = std::make_shared<DevUpdatePackages>(updates);
    addAuthRoutes(*s.router, *s.context);
    s.admin = std::make_unique<DevAdmin>(*s.context);
    addFileRoutes(*s.router, *s.context);
    addConversationRoutes(*s.router, *s.context);
    addFriendRoutes(*s.router, *s.context);
    addProfileRoutes(*s.router, *s.context);
    addFavouriteRoutes(*s.router, *s.context);
    addTeamRoutes(*s.router, *s.context);
    addMomentRoutes(*s.router, *s.context);
    addSensitiveRoutes(*s.router, *s.context);
    addUpdateRoutes(*s.router, *s.context);
    addHiddenRecordRoutes(*s.router, *s.context);
    addContactTagRoutes(*s.router, *s.context);
    addRadarRoutes(*s.router, *s.context);
    addNoticeRoutes(*s.router, *s.context);
    addFeedbackRoutes(*s.router, *s.context);
    addMapRoutes(*s.router, *s.context);
    // After the route groups, which make the tables the rules read.
    s.rules->attach(*s.db, *s.im);

    s.handler = [this](DevRequest &request) {
        DevReply reply;
        try {
            reply = state_->router->handle(request);
        } catch (const std::exception &e) {
            Q_EMIT logged(QStringLiteral("failure in %1 %2: %3").arg(request.method, request.path, redact(QString::fromUtf8(e.what()))));
            reply = DevReply::fail(500, 500, QStringLiteral("服务器内部错误，请稍后再试"));
        }
        Q_EMIT logged(QStringLiteral("%1 %2 -> %3").arg(request.method, request.path).arg(reply.status));
        return reply;
    };
    s.http = std::make_unique<DevHttpServer>(s.options.maxBodyBytes, s.handler);
    s.host = std::make_unique<ImServiceHost>(s.im, timers);
}

DevServer::~DevServer()
{
    // The sockets close before the state they serve goes.
    state_->host.reset();
    state_->http.reset();
    // The rules read the database, which goes before the IM service's last owner may.
    state_->rules->detach();
}

bool DevServer::start()
{
    State &s = *state_;
    if (s.tcp)
        return false;
    auto *tcp = new DevTcpServer(s.options.maxBodyBytes, s.options.connections, s.timers, s.http.get());
    if (!tcp->listenGuarded(QHostAddress(QHostAddress::LocalHost), s.options.apiPort)) {
        Q_EMIT logged(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(s.options.apiPort).arg(tcp->errorString()));
        delete tcp;
        return false;
    }
    s.host->setConnectionLimits(s.options.connections);
    if (!s.host->listen(QHostAddress(QHostAddress::LocalHost), s.options.imPort)) {
        Q_EMIT logged(QStringLiteral("cannot listen on 127.0.0.1:%1 for the IM service").arg(s.options.imPort));
        delete tcp;
        return false;
    }
    s.tcp = tcp;
    s.http->bind(tcp);
    s.context->publicBase = apiBase();
    return true;
}

quint16 DevServer::apiPort() const { return state_->tcp ? state_->tcp->serverPort() : 0; }
int DevServer::apiConnections() const { return state_->tcp ? state_->tcp->openConnections() : 0; }
quint16 DevServer::imPort() const { return state_->host->port(); }
QString DevServer::apiBase() const { return devLoopbackUrl("http", apiPort(), ""); }
QString DevServer::imLinkUrl() const { return devLoopbackUrl("ws", imPort(), "/im"); }
QString DevServer::imLbsUrl() const { return devLoopbackUrl("http", imPort(), "/lbs/webconf.jsp"); }
ImServiceSide &DevServer::im() { return *state_->im; }
DevAccounts &DevServer::accounts() { return *state_->accounts; }
DevSessions &DevServer::sessions() { return *state_->sessions; }
QString DevServer::updatesFolder() const { return state_->context->updatePackages->folder(); }
QString DevServer::admin(const QString &line)
{
    try {
        return state_->admin->runLine(line);
    } catch (const std::exception &e) {
        return QStringLiteral("failed: ") + redact(QString::fromUtf8(e.what()));
    }
}

DevReply DevServer::answer(const DevHttpRequest &request, quint16 port)
{
    return DevHttpServer::answer(request, port, state_->options.maxBodyBytes, state_->handler);
}

void DevServer::setTeamLock(const QString &teamId, const DevTeamLock &lock)
{
    devSetTeamLock(*state_->db, teamId, lock);
}

QList<std::pair<QString, QString>> DevServer::seedDemoAccounts()
{
    return DevDemoWorld(*state_->context, *state_->router).seed();
}

} // namespace orvane

#include "moc_dev_server.cpp"

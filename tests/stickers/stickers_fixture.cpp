/*
 * Runs a development server with one logged-in account and gives the sticker tests a shared clock,
 * client, uploader, dialogs and catalog. SetUp has to start the server before it creates the
 * account and logs in, because the client is built from the server's address. signInIm is a
 * separate step: until a test calls it, inputs() passes on a null uploader. Server and client
 * share one ManualTime, so a wait on that clock moves on when the test advances it.
 */
#include "stickers_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "fixed_ports.h"
#include "im/send/nim_uploader.h"

#include <QFile>
#include <QImage>
#include <cstdio>

namespace orvane::test {

void StickersServerTest::SetUp()
{
    options.databasePath = stateFolder.filePath(QStringLiteral("state.sqlite"));
    // The tests stop the server and start it again where the client still points.
    options.apiPort = freeFixedPort();
    options.imPort = freeFixedPort(options.apiPort);
    startServer();
    ASSERT_TRUE(server->accounts().create(QStringLiteral("me@example.test"), QStringLiteral("表情主人"),
                                          QStringLiteral("Passw0rd!")));
    account = runTask(client->login(kDesktopDeviceName, QStringLiteral("me@example.test"), QStringLiteral("Passw0rd!"),
                                    QStringLiteral("windows"), QString(), QStringLiteral("device-1")));
}

void StickersServerTest::TearDown()
{
    if (HasFailure()) {
        for (const QString &line : std::as_const(log))
            std::fprintf(stderr, "server: %s\n", qPrintable(line));
    }
    // The uploader was built over the SDK that im owns, so the fixture lets go of it before im.
    uploader.reset();
    im.reset();
    // Anything still armed on the clock runs (and finds its owners gone) before the server goes.
    time.advance(std::chrono::seconds(5));
    stopServer();
}

void StickersServerTest::startServer()
{
    // The old server must release its ports first, since options makes the new one use the same
    // two.
    stopServer();
    server = std::make_unique<DevServer>(options, time, time);
    QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log.append(line); });
    ASSERT_TRUE(server->start());
    // Made once and kept across restarts; the fixed port keeps its address valid.
    if (!client)
        client = std::make_shared<IoCoreClient>(server->apiBase(), time);
}

void StickersServerTest::stopServer() { server.reset(); }

void StickersServerTest::signInIm()
{
    im = std::make_unique<DevImClient>();
    ASSERT_TRUE(signInDevImClient(*im, *server, account.accid, account.token, time, time));
    const QString temp = im->folder.path();
    uploader = std::make_shared<IoNimUploader>(*im->sdk, [temp] { return temp; });
}

MyStickersInputs StickersServerTest::inputs() const
{
    MyStickersInputs in;
    in.client = client;
    in.session = account;
    in.uploader = uploader;
    in.dialogs = dialogs;
    // The inputs take mutable pointers while this method is const, hence the casts.
    in.catalog = const_cast<StickerCatalog *>(&catalog);
    in.clock = const_cast<ManualTime *>(&time);
    return in;
}

void StickersServerTest::seedStickers(int count, const QString &prefix)
{
    // seedStickers(2) registers seed-0.png and seed-1.png.
    for (int i = 0; i < count; ++i)
        runTask(client->stickerAdd(account.token, QStringLiteral("https://cdn.example.test/%1-%2.png").arg(prefix).arg(i)));
}

QList<StickerItem> StickersServerTest::serverStickers() { return runTask(client->stickersList(account.token)); }

void StickersServerTest::finish(Started<void> &work)
{
    // A timeout returns here, so error() is not asked of unfinished work.
    ASSERT_TRUE(spinUntil([&] {
        time.advance(std::chrono::milliseconds(20));
        return work.done();
    }, std::chrono::seconds(30)));
    if (work.error())
        std::rethrow_exception(work.error());
}

QString StickersServerTest::imageFile(const QString &name, QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = files.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

QString StickersServerTest::rawFile(const QString &name, const QByteArray &bytes)
{
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace orvane::test

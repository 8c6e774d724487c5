/*
 * Publishes the development server's test release, reads the update manifest over HTTP, downloads
 * the package it names and gives the saved file to the desktop installer. The installer gets an
 * opener that only records URLs, so the test sees what would be opened without launching anything.
 */
#include "desktop/ports/dsk_package_installer.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Blocks the caller by running a local event loop until the reply finishes. Any network error
// becomes an empty body, which the test's own checks then report.
QByteArray e2eGet(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

// The development server's test release is a package the desktop hands to its installer.
TEST(E2eTestReleasePackage, TheDesktopInstallerTakesTheServersTestRelease)
{
    test::ManualTime time;
    DevServer server(DevServer::Options{}, time, time);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.admin(QStringLiteral("testrelease")).startsWith(QStringLiteral("published")));
    // Exceptions are off, so a body that is not JSON gives a discarded value and fails the next
    // check.
    const auto manifest = nlohmann::json::parse(e2eGet(server.apiBase() + QStringLiteral("/api/update/windows/beta/latest")).toStdString(),
                                                nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    const QByteArray package = e2eGet(QString::fromStdString(manifest.value("url", "")));
    ASSERT_FALSE(package.isEmpty());

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("orvane-dev-test-update_1.0.10_all.deb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package);
    // Closing flushes buffered bytes before the installer gets the path.
    file.close();

    QList<QUrl> opened;
    DskPackageInstaller installer([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    EXPECT_NO_THROW(test::runTask(installer.installApk(path)));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

} // namespace
} // namespace orvane

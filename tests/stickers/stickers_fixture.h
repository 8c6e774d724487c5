#pragma once

#include "core/api/io_core_client.h"
#include "core/records/auth_records.h"
#include "core/records/sticker_catalog.h"
#include "devserver/client/dev_im_client.h"
#include "devserver/server/dev_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "scripted_file_dialogs.h"
#include "stickers/my_stickers_state.h"

#include <QColor>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// The development server with its IM file storage on free loopback ports (its state in a file,
// so it can be stopped and started again), one signed-in account, scripted open dialogs and a
// sticker catalog of the test's own.
class StickersServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void startServer();
    void stopServer();
    // The IM side of the account, signed in, and the uploader over it.
    void signInIm();
    // The page's inputs over this fixture's server, dialogs, catalog and clock.
    MyStickersInputs inputs() const;
    // Registers `count` stickers of the account straight through the product API.
    void seedStickers(int count, const QString &prefix = QStringLiteral("seed"));
    QList<StickerItem> serverStickers();
    // Runs the started work to its end, moving the clock so the IM link's steps come.
    void finish(Started<void> &work);

    // A picture file in the test's folder.
    QString imageFile(const QString &name, QSize size, QColor colour, const char *format = "PNG");
    QString rawFile(const QString &name, const QByteArray &bytes);

    ManualTime time;
    QTemporaryDir stateFolder;
    QTemporaryDir files;
    DevServer::Options options;
    std::unique_ptr<DevServer> server;
    std::shared_ptr<IoCoreClient> client;
    SessionInfo account;
    std::unique_ptr<DevImClient> im;
    std::shared_ptr<NimUploader> uploader;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    StickerCatalog catalog;
    QStringList log;
};

} // namespace orvane::test

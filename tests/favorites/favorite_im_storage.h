#pragma once

// A signed-in IM client of an in-process IM service whose storage hands out plain-http
// loopback addresses, as the development server's IM service does: addresses that the
// allow rule of public downloads refuses and that only the SDK's download fetches.
#include "image_bytes.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_storage_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_files.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "run_task.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {

struct FavoriteImStorage
{
    FavoriteImStorage()
    {
        // Port 9 (discard): a public download of these addresses would never bring a picture.
        service->files().setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-favpic");
        options.sdkRootDir = root.path();
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
        EXPECT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
    }

    // Stores the bytes as the signed-in account's upload and answers their address.
    QString stored(const QByteArray &bytes, const QString &name)
    {
        return service->files().store(bytes, name, nimDefaultScene(), QStringLiteral("ov1"));
    }

    NimStorageService *storage() { return &sdk.storageService(); }
    int downloads() { return sdk.script().calls(NimOp::DownloadFile); }

    static QByteArray png(int side, QColor colour = QColor(0x3B, 0x82, 0xC4))
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        return encodedImage(image, "PNG");
    }

    QTemporaryDir root;
    ManualTime time;
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-favpic"), time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
};

} // namespace orvane::test

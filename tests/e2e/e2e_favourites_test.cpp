// Favourites as a user makes and finds them in the running program, on the development server:
// a message favourited from the chat shows in the me pane's list, and a picture favourited
// from the chat shows on its detail page.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "devserver/server/dev_server.h"
#include "chat/screens/chat_page.h"
#include "core/base/md5.h"
#include "favorites/detail/favorite_detail_page.h"
#include "favorites/detail/favorite_picture_view.h"
#include "imsdk/nim_storage_service.h"
#include "image_bytes.h"
#include "run_task.h"
#include "favorites/list/favorites_list_state.h"
#include "favorites/list/favorites_page.h"
#include "ui/kit/twin_shower.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QListView>
#include <QTest>

namespace orvane::test {
namespace {

// Several widgets can bear the same name, so the hidden ones are skipped. Returns null when none
// is visible, which lets callers poll it until the widget appears.
QWidget *shownChild(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// One flat colour in a lossless format, so any pixel of the decoded picture must give back exactly
// this colour.
QByteArray favouritePng(const QColor &colour)
{
    QImage image(180, 120, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image, "PNG");
}

// Steps shared by the tests below. They hold ASSERTs, which only leave the helper itself, so
// callers wrap them in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class FavouritesEndToEnd : public TwoUsersEndToEndTest
{
protected:
    // In the open chat: the bubble's menu, then 收藏 once the menu's sheet has risen.
    void favouriteFromBubble(const TwoUsersEngine &engine, const QString &key)
    {
        ChatPage *chat = openChat(engine);
        // The bubble needs a place in the viewport before it can be clicked, and the messages used
        // here are the latest in the chat.
        chat->list()->scrollToBottom();
        std::optional<QRect> bubble;
        // partRect gives nothing until the row is laid out, so it is asked again until it has a
        // rectangle.
        ASSERT_TRUE(waitFor([&] { return (bubble = partRect(engine, key)).has_value(); }));
        QTest::mouseClick(chat->list()->viewport(), Qt::RightButton, {}, bubble->center());
        QAbstractButton *favourite = nullptr;
        // Menu and button are looked up afresh on each try, since the menu is built only after the
        // click.
        ASSERT_TRUE(waitFor([&] {
            QWidget *menu = shownChild(engine, QStringLiteral("chatActionMenu"));
            favourite = menu ? menu->findChild<QAbstractButton *>(QStringLiteral("chatAction-favorite")) : nullptr;
            return favourite != nullptr;
        }, std::chrono::seconds(10)));
        // A button in a sheet that is still moving could slip from under the click. Hidden routes
        // do not count, and with no visible route in motion the wait ends at once.
        ASSERT_TRUE(waitFor([&] {
            for (TwinShowerRoute *route : engine.root->findChildren<TwinShowerRoute *>())
                if (route->isVisible() && route->animating())
                    return false;
            return true;
        }));
        QTest::mouseClick(favourite, Qt::LeftButton);
    }

    // 我 → 收藏 from the rail.
    void openMeFavourites(const TwoUsersEngine &engine)
    {
        // Each click brings up the next widget, so both are waited for by name before they are
        // used.
        QWidget *avatar = nullptr;
        ASSERT_TRUE(waitFor([&] { return (avatar = shownChild(engine, QStringLiteral("dsk-nav-avatar"))) != nullptr; }));
        QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
        QWidget *entry = nullptr;
        ASSERT_TRUE(waitFor([&] { return (entry = shownChild(engine, QStringLiteral("dsk-me-favorites"))) != nullptr; }));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    }
};

TEST_F(FavouritesEndToEnd, AMessageFavouritedInTheChatShowsInTheMePanesList)
{
    QStringList served;
    QObject::connect(server.get(), &DevServer::logged, [&served](const QString &line) {
        if (line.contains(QStringLiteral("favorites")))
            served.append(line);
    });
    registerAliceAndBob(QStringLiteral("在吗"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));
    clickListRow(*alice, bobName);
    ASSERT_TRUE(waitFor([&] { return chatBodies(*alice).contains(QStringLiteral("在吗")); }));

    // She favourites Bob's delivered greeting from its bubble's menu.
    const QString line = QStringLiteral("在吗");
    QString key;
    // Rows that begin with "我：" are Alice's own and are skipped, so only Bob's message can match.
    // If several rows match, the last one's key is kept.
    ASSERT_TRUE(waitFor([&] {
        for (const SpokenChatRow &row : chatRows(*alice))
            if (row.spoken.contains(line) && !row.spoken.startsWith(QStringLiteral("我：")))
                key = row.key;
        return !key.isEmpty();
    }));
    ASSERT_NO_FATAL_FAILURE(favouriteFromBubble(*alice, key));

    // Me → 收藏 lists it.
    ASSERT_NO_FATAL_FAILURE(openMeFavourites(*alice));
    FavoritesPage *list = nullptr;
    // The outcome is kept rather than asserted at once, so that the screenshot and the list's
    // contents are taken on failure too. A reload is asked for only when no read is running, so a
    // read in progress can finish.
    const bool listed = waitFor([&] {
        list = dynamic_cast<FavoritesPage *>(shownChild(*alice, QStringLiteral("dsk-favorites-page")));
        if (!list)
            return false;
        for (const FavoriteItem &item : list->state()->items())
            if (item.content.value_or(QString()).contains(line) || item.title.value_or(QString()).contains(line))
                return true;
        // The favourite may land after the list's first read: read again until it shows.
        if (!list->state()->loading())
            list->state()->reload();
        return false;
    });
    shoot(*alice, QStringLiteral("20-favourites"));
    // Each item is written as type:title/content for the failure text.
    QStringList seen;
    if (list)
        for (const FavoriteItem &item : list->state()->items())
            seen.append(item.favType + QLatin1Char(':') + item.title.value_or(QString()) + QLatin1Char('/')
                        + item.content.value_or(QString()));
    // The text tells whether the list opened, what it held and the first six server lines about
    // favourites, which separates a favourite that was never saved from one that was saved but not
    // listed.
    ASSERT_TRUE(listed) << (list ? "list shown: " : "no list: ") << seen.join(QLatin1Char('|')).toStdString()
                        << " served: " << served.mid(0, 6).join(QLatin1Char('|')).toStdString();
}

// The picture's address is followed all the way: from Bob's upload to his message, to Alice's
// favourite, and to the pixels on the detail page.
TEST_F(FavouritesEndToEnd, APictureFavouritedInTheChatShowsOnItsDetailPage)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("给你看张照片"));
    // Bob sends a picture from his other device: stored in the IM service's storage, which
    // hands out a plain-http address on its own host that only a signed-in session may fetch.
    const QColor sky(40, 150, 210);
    const QByteArray png = favouritePng(sky);
    std::unique_ptr<ImClient> bobsIm = signInIm(pair.bob);
    ASSERT_TRUE(bobsIm);
    // The folder is temporary and belongs to bobsIm, which must therefore live until the upload is
    // over.
    const QString path = bobsIm->folder.filePath(QStringLiteral("天空.png"));
    {
        // The inner scope closes the file, so all the bytes are written out before the upload
        // reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    NimStorageService &storage = bobsIm->sdk->storageService();
    NimUploadFileParams params;
    params.filePath = path;
    // Uploading takes two steps: a task is made from the path, then run. The data of each result
    // is read only after ok() has been asserted.
    const NimResult<NimUploadFileTask> task = runTask(storage.createUploadFileTask(params));
    ASSERT_TRUE(task.ok()) << task.code;
    const NimResult<QString> uploaded = runTask(storage.uploadFile(*task.data), std::chrono::seconds(30));
    ASSERT_TRUE(uploaded.ok()) << uploaded.code;
    const QString url = *uploaded.data;
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:"))) << url.toStdString();
    const ConversationSummary conversation = runTask(client->openConversation(pair.bob.token, pair.alice.accid));
    SendMessageOptions picture;
    // No chat page sends this message, so the test fills in the media record itself. Size and MD5
    // come from the same bytes that were uploaded, and 180 by 120 is the size favouritePng draws.
    ChatMedia media;
    media.url = url;
    media.name = QStringLiteral("天空.png");
    media.size = png.size();
    media.ext = QStringLiteral("png");
    media.md5 = md5Hex(png);
    media.width = 180;
    media.height = 120;
    picture.media = media;
    // Sent before Alice's window starts, so the picture is already in the conversation when she
    // opens it.
    runTask(client->sendMessage(pair.bob.token, QStringLiteral("favpic-1"), conversation.id, QStringLiteral("image"),
                                picture));

    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));
    clickListRow(*alice, bobName);
    // A picture has no text of its own to look for, so its row is found by the words spoken for
    // it.
    const QString imageAloud = QStringLiteral("对方：图片");
    ASSERT_TRUE(waitFor([&] { return !keyOfRowSaying(*alice, imageAloud).isEmpty(); }));
    const QString key = keyOfRowSaying(*alice, imageAloud);

    // She favourites Bob's picture from its bubble's menu.
    ASSERT_NO_FATAL_FAILURE(favouriteFromBubble(*alice, key));

    // Me → 收藏 lists it as a picture.
    ASSERT_NO_FATAL_FAILURE(openMeFavourites(*alice));
    FavoritesPage *list = nullptr;
    std::optional<FavoriteItem> saved;
    // Searched by type, which is enough because the picture is the only thing favourited here. The
    // item is copied into saved, so it outlasts later reloads of the list.
    ASSERT_TRUE(waitFor([&] {
        list = dynamic_cast<FavoritesPage *>(shownChild(*alice, QStringLiteral("dsk-favorites-page")));
        if (!list)
            return false;
        for (const FavoriteItem &item : list->state()->items())
            if (item.favType == QStringLiteral("image"))
                saved = item;
        if (!saved && !list->state()->loading())
            list->state()->reload();
        return saved.has_value();
    }));
    // The favourite must point at the very file Bob uploaded.
    EXPECT_EQ(saved->url.value_or(QString()), url);

    // Its detail page shows the picture itself, not "图片加载失败".
    QRect row;
    // The rectangle stays empty until the list has laid the row out.
    ASSERT_TRUE(waitFor([&] { return !(row = list->rowRect(saved->id)).isEmpty(); }));
    // A point a quarter of the way along the row: with left 0 and width 400 it is x = 100.
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + row.width() / 4, row.center().y()));
    // Turns null by itself if the page is destroyed during the waits.
    QPointer<FavoriteDetailPage> detail;
    ASSERT_TRUE(waitFor([&] {
        // The page class has no meta-object of its own: it is found by its name.
        detail = dynamic_cast<FavoriteDetailPage *>(shownChild(*alice, QStringLiteral("favoriteDetailPage")));
        // Any end of loading will do, a failed one included, so a failure is reported below with
        // the page's own words instead of as a timeout.
        return detail && detail->state()->picture() != FavoriteDetailState::Picture::loading;
    }));
    // The view has a look of its own beside the page's state, so it is waited for separately
    // before the screenshot.
    ASSERT_TRUE(waitFor([&] { return detail->picture() && detail->picture()->look() != FavoritePictureView::Look::loading; }));
    shoot(*alice, QStringLiteral("21-favourite-picture"));
    ASSERT_EQ(detail->state()->picture(), FavoriteDetailState::Picture::ready)
        << detail->picture()->placeholderText().toStdString();
    EXPECT_EQ(detail->picture()->look(), FavoritePictureView::Look::ready);
    const QImage shown = detail->state()->pictureImage();
    EXPECT_EQ(shown.size(), QSize(180, 120));
    // The middle of the 180 by 120 picture. Drawn in one colour and stored without loss, it must
    // match exactly.
    EXPECT_EQ(QColor(shown.pixel(90, 60)), sky);
}

} // namespace
} // namespace orvane::test

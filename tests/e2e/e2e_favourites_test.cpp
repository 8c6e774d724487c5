// Favourites as a user makes and finds them in the running program, on the development server:
// a message favourited from the chat shows in the me pane's list.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "devserver/server/dev_server.h"
#include "chat/screens/chat_page.h"
#include "favorites/list/favorites_list_state.h"
#include "favorites/list/favorites_page.h"
#include "ui/kit/twin_shower.h"

#include <QAbstractButton>
#include <QListView>
#include <QTest>

namespace orvane::test {
namespace {

using FavouritesEndToEnd = TwoUsersEndToEndTest;

QWidget *shownChild(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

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
    ASSERT_TRUE(waitFor([&] {
        for (const SpokenChatRow &row : chatRows(*alice))
            if (row.spoken.contains(line) && !row.spoken.startsWith(QStringLiteral("我：")))
                key = row.key;
        return !key.isEmpty();
    }));
    ChatPage *chat = openChat(*alice);
    chat->list()->scrollToBottom();
    const std::optional<QRect> bubble = partRect(*alice, key);
    ASSERT_TRUE(bubble);
    QTest::mouseClick(chat->list()->viewport(), Qt::RightButton, {}, bubble->center());
    QAbstractButton *favourite = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QWidget *menu = shownChild(*alice, QStringLiteral("chatActionMenu"));
        favourite = menu ? menu->findChild<QAbstractButton *>(QStringLiteral("chatAction-favorite")) : nullptr;
        return favourite != nullptr;
    }, std::chrono::seconds(10)));
    // The sheet takes clicks once it has risen.
    ASSERT_TRUE(waitFor([&] {
        for (TwinShowerRoute *route : alice->root->findChildren<TwinShowerRoute *>())
            if (route->isVisible() && route->animating())
                return false;
        return true;
    }));
    QTest::mouseClick(favourite, Qt::LeftButton);

    // Me → 收藏 lists it.
    QWidget *avatar = nullptr;
    ASSERT_TRUE(waitFor([&] { return (avatar = shownChild(*alice, QStringLiteral("dsk-nav-avatar"))) != nullptr; }));
    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    QWidget *entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = shownChild(*alice, QStringLiteral("dsk-me-favorites"))) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    FavoritesPage *list = nullptr;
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
    QStringList seen;
    if (list)
        for (const FavoriteItem &item : list->state()->items())
            seen.append(item.favType + QLatin1Char(':') + item.title.value_or(QString()) + QLatin1Char('/')
                        + item.content.value_or(QString()));
    ASSERT_TRUE(listed) << (list ? "list shown: " : "no list: ") << seen.join(QLatin1Char('|')).toStdString()
                        << " served: " << served.mid(0, 6).join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace orvane::test

// A location message through the program's real main windows on the development server: Alice
// locates herself from a replayed NMEA position with her composer's location button, names the
// place in the confirm sheet and leaves the address empty. Bob's open chat shows the card with
// that name, no address line and the development server's map picture.
#include "e2e_two_users_fixture.h"
#include "three_users/engine_kit.h"

#include "app/root/ovix_app.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "core/base/brand.h"
#include "media/location/location_services.h"
#include "media/location/position_source.h"
#include "ui/kit/ovix_button.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane::test {
namespace {

using TwoUsersLocation = TwoUsersEndToEndTest;


// The position and map hosts of this test, put back when it ends.
struct LocationSetting
{
    LocationSetting(const QString &nmea, const media::MapHosts &hosts)
    {
        media::setPositionNmeaFile(nmea);
        media::setProgramMapHostsForTests(hosts);
    }
    ~LocationSetting()
    {
        media::setPositionNmeaFile(std::nullopt);
        media::setProgramMapHostsForTests(std::nullopt);
    }
};

QWidget *shownLocationPart(const TwoUsersEngine &engine, const QString &name)
{
    for (QWidget *widget : engine.root->findChildren<QWidget *>(name))
        if (widget->isVisible())
            return widget;
    for (QWidget *widget : QApplication::topLevelWidgets())
        for (QWidget *child : widget->findChildren<QWidget *>(name))
            if (child->isVisible())
                return child;
    return nullptr;
}

TEST_F(TwoUsersLocation, APlaceLocatedFromTheReplayedPositionReachesThePeerAsAMapCard)
{
    const QString nmea = QDir(QStringLiteral(ORVANE_SOURCE_DIR)).filePath(QStringLiteral("scripts/sample-position.nmea"));
    ASSERT_TRUE(QFile::exists(nmea)) << nmea.toStdString();
    const media::MapHosts hosts = mapHostsOn(server->apiBase());
    for (const QString &host : {hosts.abroadBase, hosts.chinaBase, hosts.tileHostPattern, hosts.googleWebBase})
        ASSERT_TRUE(host.startsWith(QLatin1String("http://127.0.0.1:"))) << host.toStdString();
    LocationSetting setting(nmea, hosts);

    const QString greeting = QStringLiteral("你在哪儿？");
    registerAliceAndBob(greeting);
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));

    // Alice's location button locates her and asks her to confirm the place.
    ChatPage *alicesChat = openChat(*alice);
    auto *button = alicesChat->findChild<QWidget *>(QStringLiteral("dskComposerLocation"));
    ASSERT_TRUE(button && button->isVisible()) << "the composer offers the location";
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = shownLocationPart(*alice, QStringLiteral("chatLocationConfirm"))) != nullptr; }))
        << "the confirm sheet opens";
    auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("chatLocationTitleField"));
    auto *address = sheet->findChild<QPlainTextEdit *>(QStringLiteral("chatLocationAddressField"));
    ASSERT_TRUE(name && address);
    name->setText(QStringLiteral("人民广场东门"));
    address->clear();
    shoot(*alice, QStringLiteral("41-alice-confirms-place"));
    OvixButton *send = nullptr;
    for (OvixButton *candidate : sheet->window()->findChildren<OvixButton *>())
        if (candidate->objectName() == QLatin1String("chatLocationConfirmSend") && candidate->isVisible())
            send = candidate;
    ASSERT_TRUE(send) << "the sheet offers 发送";
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());

    // Bob's chat shows the card: the name, no address line, the map picture from the server.
    QString id;
    ASSERT_TRUE(waitFor([&] {
        for (const SpokenChatRow &row : chatRows(*bob)) {
            if (row.spoken.startsWith(QStringLiteral("对方")) && row.spoken.contains(QStringLiteral("位置")))
                id = row.key.mid(QStringLiteral("chatBubble-").size());
        }
        return !id.isEmpty() && showsPart(*bob, QStringLiteral("chatLocation-") + id);
    })) << "Bob's chat shows the location row";
    EXPECT_EQ(paintedText(*bob, QStringLiteral("chatLocationTitle-") + id), QStringLiteral("人民广场东门"));
    EXPECT_TRUE(paintedText(*bob, QStringLiteral("chatLocationAddress-") + id).isEmpty());
    EXPECT_TRUE(waitFor([&] {
        return std::any_of(log.cbegin(), log.cend(), [](const QString &line) {
            return (line.startsWith(QLatin1String("GET /staticmap.php")) || line.startsWith(QLatin1String("GET /appmaptile")))
                   && line.endsWith(QLatin1String("200"));
        });
    })) << "the map picture comes from the development server";
    EXPECT_TRUE(waitFor([&] { return showsPart(*bob, QStringLiteral("chatLocationCredit-") + id); }))
        << "the loaded map carries its credit";
    EXPECT_FALSE(showsPart(*bob, QStringLiteral("chatLocationMapRetry-") + id));
    shoot(*bob, QStringLiteral("42-bob-sees-place"));
    shoot(*alice, QStringLiteral("42-alice-sent-place"));
}

} // namespace
} // namespace orvane::test

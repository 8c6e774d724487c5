// The location card: what it shows, the map thumbnail it asks the chat image cache for (at
// the painter's pixel ratio, per attempt), its fallback and what a tap opens.
#include "chat/media/chat_location_thumbs.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_bubble_cache.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_location.h"
#include "chat/rows/chat_row_model.h"
#include "core/transport/errors.h"
#include "media/location/location_services.h"
#include "run_task.h"
#include "shot.h"
#include "ui/theme/ovix_theme.h"

#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::test {
namespace {

// The map service as the cache reaches it: nothing is cached, and each download hands back a
// generated map picture or fails.
class MapFetcher : public ChatImageFetcher
{
public:
    // Draws the one map that every successful download returns: a pale ground, a thin grid and a
    // thick yellow road from the left edge to the right. The last test looks for the road by its
    // low blue value 0x4E; ground (0xE2) and grid (0xC0) are far bluer, so a change of these
    // colours must keep that gap.
    MapFetcher()
    {
        QImage map(1024, 1024, QImage::Format_RGB32);
        map.fill(QColor(0xE8, 0xEE, 0xE2));
        QPainter painter(&map);
        painter.setPen(QPen(QColor(0xC8, 0xD2, 0xC0), 6));
        for (int at = 0; at < 1024; at += 64) {
            painter.drawLine(at, 0, at, 1024);
            painter.drawLine(0, at, 1024, at);
        }
        painter.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), 24));
        painter.drawLine(0, 700, 1024, 300);
        painter.end();
        picture = dir.filePath(QStringLiteral("map.png"));
        map.save(picture);
    }
    QCoro::Task<std::optional<QString>> lookup(QString, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        // Counted so that a test can show a card asked for nothing at all, not even the cache.
        ++lookups;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString, std::optional<QString>, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QString> download(QString key, media::ChatProgress, QString url, QString) override
    {
        // Key and address are noted before the failure is thrown, so failed attempts are on record
        // too.
        keys.append(key);
        urls.append(url);
        if (fail)
            throw StateError(QStringLiteral("地图下载失败"));
        // Returns a copy, so picture stays in place for the next download.
        co_return QString(picture);
    }
    bool autoFetch() const override { return true; }

    QTemporaryDir dir;
    QString picture;
    bool fail = false;
    int lookups = 0;
    QStringList keys;
    QStringList urls;
};

// Fills the file side that ChatMediaRows asks for: nothing is cached, and opening a file ends at
// once without doing anything.
class NoFiles : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

// The keys of a card's parts end in the client id, so chatLocationTitle-loc1 belongs to a message
// made here. A test that shows several cards gives each its own id. Passing std::nullopt makes a
// location message without a place.
ChatMessage placeMessage(std::optional<ChatLocation> location, const QString &status = QStringLiteral("sent"))
{
    ChatMessage message;
    message.id = 5;
    message.clientMsgId = QStringLiteral("loc1");
    message.senderAccid = QStringLiteral("ov2");
    message.kind = QStringLiteral("location");
    message.status = status;
    message.body = QStringLiteral("[位置]");
    message.location = std::move(location);
    return message;
}

// The default point is on the globe, so a test has to pass its own coordinates to get a card
// without a map.
ChatLocation place(QString title = QStringLiteral("人民广场"), std::optional<QString> address = std::nullopt,
                   double lat = 31.2304, double lng = 121.4737)
{
    ChatLocation location;
    location.lat = lat;
    location.lng = lng;
    location.title = std::move(title);
    location.address = std::move(address);
    return location;
}

// The identity comes from the client id alone, so a row built again from the same message has the
// same identity. The result is shared and const: a changed message needs a new row.
SharedChatRow rowOf(const ChatMessage &message, bool mine = false, bool canRetry = false)
{
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + message.clientMsgId;
    row.kind = ChatBodyKind::location;
    row.mine = mine;
    row.canRetry = canRetry;
    row.avatarLetter = QStringLiteral("B");
    row.message = shareChatMessage(message);
    return std::make_shared<const ChatRowItem>(std::move(row));
}

// A list of location rows with the page's media rows attached, as the chat page has it.
class ChatLocationCardTest : public ::testing::Test
{
protected:
    ChatLocationCardTest()
    {
        delegate.setWindowHeight(800);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        media.attach(delegate, view);
        // The map service depends on the region, so a fixed tag keeps the tests from resting on
        // whatever region would be the default.
        media.locations().setRegionTag(QStringLiteral("en-US"));
        view.resize(560, 700);
    }
    // The opener is global, and the tests put in lambdas that use their local variables by
    // reference. Clearing it here keeps a later test from calling into a function that has already
    // returned.
    ~ChatLocationCardTest() override { media::setSystemUrlOpenForTests({}); }

    // Makes the row the only one in the model and returns its layout at the viewport's width, the
    // same width paintRow uses.
    std::shared_ptr<const ChatRowLayout> show(const SharedChatRow &row)
    {
        model.apply({row});
        return delegate.layoutOf(row, view.viewport()->width());
    }
    // Paints the row as the list would on a display of this pixel ratio.
    QImage paintRow(const SharedChatRow &row, qreal ratio)
    {
        const auto layout = delegate.layoutOf(row, view.viewport()->width());
        const QSize size(view.viewport()->width(), int(std::ceil(layout->height)));
        // The image has size * ratio real pixels while the painter goes on in logical ones: a row
        // 560 wide at a ratio of 2 fills 1120 pixels.
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0xFA, 0xFA, 0xFA));
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.widget = &view;
        // Always paints index 0, so the row passed in must be the one last given to the model.
        delegate.paint(&painter, option, model.index(0));
        return image;
    }
    // The row painted once its picture's bubble, made off the UI thread, is there (the list may
    // settle its width meanwhile, which asks for another).
    QImage paintSettled(const SharedChatRow &row, qreal ratio)
    {
        // A paint can itself start the making of a bubble, so an image counts only if nothing is
        // being made after it. Five rounds at most, so a width that keeps changing ends in one
        // last paint and not in an endless loop.
        for (int i = 0; i < 5; ++i) {
            QImage image = paintRow(row, ratio);
            if (delegate.bubbles().making() == 0)
                return image;
            EXPECT_TRUE(spinUntil([&] { return delegate.bubbles().making() == 0; }));
        }
        return paintRow(row, ratio);
    }
    ChatRowMediaState stateOf(const SharedChatRow &row) { return media.stateOf(*row); }

    MapFetcher fetcher;
    NoFiles files;
    ChatRowModel model;
    ChatRowDelegate delegate{ovixSnowTheme()};
    QListView view;
    // Declared last, and so destroyed first, while the view and delegate it is attached to and the
    // fetcher it works with still exist.
    ChatMediaRows media{fetcher, files};
};

TEST(ChatLocationThumbPixels, WidthTimesRatioAndItsThirtySixHundredthsEachHeldTo1To1024)
{
    struct Case
    {
        double width;
        qreal ratio;
        QSize pixels;
    };
    // The height comes from the width before that is held to 1024: 300 at 4 gives 1200, and 0.36 *
    // 1200 = 432, not 0.36 * 1024, about 369. 301 gives 108.36, rounded to 108. At 0.4 both sides
    // round to 0 and are raised to 1; at 4000 the height of 1440 is held to 1024 as well.
    const Case cases[] = {
        {300, 2, QSize(600, 216)},  {300, 4, QSize(1024, 432)}, {301, 1, QSize(301, 108)},
        {300, 1.25, QSize(375, 135)}, {0.4, 1, QSize(1, 1)},     {4000, 1, QSize(1024, 1024)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chatLocationThumbPixels(c.width, c.ratio), c.pixels) << c.width << " at " << c.ratio;
}

TEST_F(ChatLocationCardTest, TheThumbnailIsAskedForAtThePaintersRatioOncePerAttempt)
{
    const SharedChatRow row = rowOf(placeMessage(place()));
    const auto layout = show(row);
    ASSERT_TRUE(layout->picture);
    const double width = layout->picture->width();
    ASSERT_EQ(width, std::floor(width)) << "the card is a whole number of pixels wide";
    EXPECT_EQ(layout->picture->height(), std::round(0.36 * width));
    EXPECT_TRUE(stateOf(row).busy) << "the placeholder shows until the thumbnail is painted";

    // Painting is what asks for the thumbnail, since only the painter knows the display's pixel
    // ratio; the layout made by show() knows just the width.
    paintRow(row, 2);
    ASSERT_EQ(fetcher.urls.size(), 1);
    const QSize pixels = chatLocationThumbPixels(width, 2);
    EXPECT_TRUE(fetcher.urls[0].contains(QStringLiteral("size=%1x%2").arg(pixels.width()).arg(pixels.height())))
        << fetcher.urls[0].toStdString();
    EXPECT_EQ(fetcher.keys, QStringList{QStringLiteral("chatLocationThumb-0")});
    ASSERT_TRUE(spinUntil([&] { return stateOf(row).hasPicture; }));
    paintRow(row, 2);
    EXPECT_EQ(fetcher.urls.size(), 1) << "a loaded thumbnail is not asked for again";

    // Two cards 300 wide, one on each kind of display.
    for (const auto &[ratio, size] : {std::pair{2.0, QStringLiteral("size=600x216")},
                                      std::pair{4.0, QStringLiteral("size=1024x432")}}) {
        // A new object for each ratio, so neither turn can find what the other has already asked
        // for.
        ChatLocationThumbs thumbs(fetcher);
        thumbs.setRegionTag(QStringLiteral("en-US"));
        // The first call has nothing to return yet, but it has already built the address that
        // lastUrl gives.
        EXPECT_FALSE(thumbs.pictureOf(placeMessage(place()), 300, ratio));
        EXPECT_TRUE(thumbs.lastUrl().contains(size)) << thumbs.lastUrl().toStdString();
    }
}

TEST_F(ChatLocationCardTest, TitleFallsBackToMyPlaceAndTheAddressLineShowsOnlyWithAnAddress)
{
    struct Case
    {
        QString title;
        std::optional<QString> address;
        QString shownTitle;
        QString shownAddress; // empty: no line
    };
    // Both texts are trimmed before they are judged: three spaces as a title give the fallback
    // title, and as an address they drop the line. Tags in a title are shown letter for letter and
    // not read as rich text.
    const Case cases[] = {
        {QStringLiteral("  公司  "), QStringLiteral("  南京西路 1 号 "), QStringLiteral("公司"), QStringLiteral("南京西路 1 号")},
        {QString(), std::nullopt, QStringLiteral("我的位置"), QString()},
        {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("我的位置"), QString()},
        {QStringLiteral("<b>家</b>"), std::nullopt, QStringLiteral("<b>家</b>"), QString()},
    };
    for (const Case &c : cases) {
        const auto layout = show(rowOf(placeMessage(place(c.title, c.address))));
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationTitle-loc1")), c.shownTitle);
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationAddress-loc1")), c.shownAddress);
        // textOfKey gives an empty string for a missing line too, so the key list is checked as
        // well: the line must be gone, not merely blank.
        EXPECT_EQ(layout->textKeys.contains(QStringLiteral("chatLocationAddress-loc1")), !c.shownAddress.isEmpty());
    }
}

TEST_F(ChatLocationCardTest, TheCreditNamesTheMapServiceOfTheRegion)
{
    const struct
    {
        QString tag;
        QString credit;
    } cases[] = {{QStringLiteral("zh-Hans-CN"), QStringLiteral("高德地图")},
                 {QStringLiteral("zh-HK"), QStringLiteral("高德地图")},
                 {QStringLiteral("en-US"), QStringLiteral("OSM")}};
    for (const auto &c : cases) {
        // The region is set before the state is read, because layoutChatRow is handed no map
        // service, only the row, a width, the style and this state.
        media.locations().setRegionTag(c.tag);
        ChatRowMediaState state = stateOf(rowOf(placeMessage(place())));
        // The state is turned into that of a loaded thumbnail by hand, so the credit can be laid
        // out without a paint or a download.
        state.busy = false;
        state.hasPicture = true;
        const auto layout = layoutChatRow(*rowOf(placeMessage(place())), 560, delegate.style(), state);
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationCredit-loc1")), c.credit) << c.tag.toStdString();
    }
}

TEST_F(ChatLocationCardTest, RetryInTheFallbackAsksForTheNextAttemptUnderANewKey)
{
    fetcher.fail = true;
    const SharedChatRow row = rowOf(placeMessage(place()));
    show(row);
    paintRow(row, 1);
    ASSERT_TRUE(spinUntil([&] { return stateOf(row).failed; }));
    // Laid out anew, because the layout from before the failure still has a place for the picture.
    auto layout = show(row);
    EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationMapUnavailable-loc1")), QStringLiteral("地图不可用"));
    EXPECT_FALSE(layout->picture) << "the fallback asks for no picture";
    ASSERT_TRUE(layout->hitOfKey(QStringLiteral("chatLocationMapRetry-loc1")));

    // A press moves the card to its next attempt and back to busy; the paint after it asks for the
    // thumbnail. The first failure was attempt 0, so two presses lead to attempts 1 and 2.
    for (int press = 1; press <= 2; ++press) {
        media.activate(row, QStringLiteral("chatLocationMapRetry-loc1"));
        EXPECT_TRUE(stateOf(row).busy);
        paintRow(row, 1);
        ASSERT_TRUE(spinUntil([&] { return stateOf(row).failed; }));
    }
    EXPECT_EQ(fetcher.keys, (QStringList{QStringLiteral("chatLocationThumb-0"), QStringLiteral("chatLocationThumb-1"),
                                         QStringLiteral("chatLocationThumb-2")}));
    // The first attempt leaves the address plain, while a retry adds its number at the end, so it
    // differs from the first in its address as well as in its key.
    EXPECT_FALSE(fetcher.urls[0].contains(QStringLiteral("fsr=")));
    EXPECT_TRUE(fetcher.urls[2].endsWith(QStringLiteral("&fsr=2"))) << fetcher.urls[2].toStdString();
    EXPECT_EQ(media.locations().attemptOf(QStringLiteral("loc1")), 2);

    fetcher.fail = false;
    media.activate(row, QStringLiteral("chatLocationMapRetry-loc1"));
    paintRow(row, 1);
    EXPECT_TRUE(spinUntil([&] { return stateOf(row).hasPicture; })) << "a later attempt that loads shows the map";
}

TEST_F(ChatLocationCardTest, APointOffTheGlobeShowsTheFallbackWithoutAnyRequest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Latitude ends at 90 and longitude at 180, so 90.000001 is just outside. Any ordered
    // comparison with NaN is false: a check for "inside the range" refuses it, but one for "below
    // or above the range" would let it pass, so keep that in mind when changing the condition. The
    // last entry is a message with no place at all.
    const std::optional<ChatLocation> locations[] = {
        place(QStringLiteral("北极外"), std::nullopt, 90.000001, 10),
        place(QStringLiteral("东边外"), std::nullopt, 10, 180.5),
        place(QStringLiteral("空"), std::nullopt, nan, 10),
        std::nullopt,
    };
    for (const auto &location : locations) {
        const SharedChatRow row = rowOf(placeMessage(location));
        const auto layout = show(row);
        paintRow(row, 2);
        EXPECT_TRUE(stateOf(row).failed);
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationMapUnavailable-loc1")), QStringLiteral("地图不可用"));
        // A retry cannot bring such a point back onto the map, so the press and the second paint
        // must not lead to a request either; both count towards the zeros below.
        media.activate(row, QStringLiteral("chatLocationMapRetry-loc1"));
        paintRow(row, 2);
    }
    EXPECT_EQ(fetcher.lookups, 0);
    EXPECT_TRUE(fetcher.urls.isEmpty());
}

TEST_F(ChatLocationCardTest, ATapTriesTheMapLinksInOrderAndSaysSoOnceWhenNoneOpens)
{
    media.locations().setRegionTag(QStringLiteral("zh-CN"));
    const ChatLocation shanghai = place(QStringLiteral("外滩 & 江边"));
    // The region flag and the raw title must fit the tag and the message used here, as the list is
    // compared address by address with what the tap tries.
    const QStringList links = media::mapLaunchUrls(true, media::MapLaunchPlatform::web, shanghai.title, shanghai.lat,
                                                   shanghai.lng);
    // The loop below reads links[1], so there must be at least two.
    ASSERT_GE(links.size(), 2);
    const SharedChatRow row = rowOf(placeMessage(shanghai));
    show(row);
    QSignalSpy notices(&media, &ChatMediaRows::notice);

    // Which link answers true (-1: none): every link up to it is tried, in order.
    for (const int opens : {-1, 1, 0}) {
        QStringList tried;
        // Notes every address and answers true for the chosen one only. With opens at 1 the tap
        // tries links 0 and 1 and stops; at 0 it tries just the first; at -1 it goes through the
        // whole list and ends in one notice.
        media::setSystemUrlOpenForTests([&tried, &links, opens](const QString &url) {
            tried.append(url);
            return opens >= 0 && url == links[opens];
        });
        notices.clear();
        media.activate(row, QStringLiteral("chatLocation-loc1"));
        // The wait differs by case: when no link opens, the notice comes after the last try, so
        // its arrival means the list is complete. Otherwise the number of tries tells when the tap
        // is done.
        spinUntil([&] { return opens < 0 ? notices.size() == 1 : tried.size() == opens + 1; });
        EXPECT_EQ(tried, opens < 0 ? links : links.mid(0, opens + 1)) << opens;
        EXPECT_EQ(notices.size(), opens < 0 ? 1 : 0) << opens;
        if (opens < 0)
            EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("无法打开地图，请稍后重试"));
    }
    for (const QString &link : links)
        EXPECT_TRUE(link.startsWith(QLatin1String("https://")) || link.startsWith(QLatin1String("http://")));
}

TEST_F(ChatLocationCardTest, AFailedSendIgnoresTapsAndOffersItsRetry)
{
    QStringList tried;
    media::setSystemUrlOpenForTests([&tried](const QString &url) {
        tried.append(url);
        return true;
    });
    // The last two arguments make it an own message that may be sent again, which is what puts the
    // retry on the card.
    const SharedChatRow row = rowOf(placeMessage(place(), QStringLiteral("failed")), true, true);
    const auto layout = show(row);
    const ChatRowHit *card = layout->hitOfKey(QStringLiteral("chatLocation-loc1"));
    ASSERT_TRUE(card);
    // The card keeps its tap area but has it switched off, while the retry next to it stays on.
    EXPECT_FALSE(card->enabled);
    const ChatRowHit *retry = layout->hitOfKey(QStringLiteral("chatMediaRetry-loc1"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->enabled);
    EXPECT_EQ(retry->control, ChatRowControl::retry);
    EXPECT_EQ(layout->textOfKey(QStringLiteral("chatLocationTitle-loc1")), QStringLiteral("人民广场"));

    // A click on the map: nothing for the failed card, the card's own tap for a sent one.
    view.show();
    for (const bool failed : {true, false}) {
        const SharedChatRow shown = failed ? row : rowOf(placeMessage(place()), true);
        // A new spy for each turn, so the count starts at 0 both times.
        QSignalSpy activated(&delegate, &ChatRowDelegate::mediaActivated);
        model.apply({shown});
        // A list view may put its layout off after a model change, so it is done at once: the
        // rectangles read next depend on it.
        view.doItemsLayout();
        const std::optional<QRect> at = delegate.rectOfKey(view, QStringLiteral("chatLocationMap-loc1"));
        ASSERT_TRUE(at);
        QStyleOptionViewItem option;
        option.rect = view.visualRect(model.index(0));
        option.widget = &view;
        // The release goes straight to the delegate with no press before it, at a point in the
        // same viewport coordinates as option.rect.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at->center()), QPointF(at->center()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        delegate.editorEvent(&release, &model, option, model.index(0));
        ASSERT_EQ(activated.size(), failed ? 0 : 1) << failed;
        if (!failed)
            EXPECT_EQ(activated.at(0).at(1).toString(), QStringLiteral("chatLocation-loc1"));
    }
    tried.clear();
    // Calls openMap directly, past the switched-off tap area, to show that it refuses a failed
    // message by itself. tried is emptied first so that only this call counts.
    runTask(media.locations().openMap(*row->message));
    EXPECT_TRUE(tried.isEmpty());
}

TEST_F(ChatLocationCardTest, LoadedFallbackAndFailedCardsDrawTheirParts)
{
    const SharedChatRow loaded = rowOf(placeMessage(place(QStringLiteral("人民广场"), QStringLiteral("黄浦区人民大道"))));
    show(loaded);
    paintRow(loaded, 2);
    ASSERT_TRUE(spinUntil([&] { return stateOf(loaded).hasPicture; }));
    // The loaded picture is drawn from a bubble made off the UI thread, so a single paint could
    // still lack it.
    const QImage shotLoaded = keepShot(paintSettled(loaded, 2), QStringLiteral("chat_location_card_loaded.png"));

    ChatMessage offMap = placeMessage(place(QStringLiteral("远方"), std::nullopt, 95, 10));
    // Attempts are kept by client id, so a card that reused loc1 would share them with the loaded
    // one.
    offMap.clientMsgId = QStringLiteral("loc2");
    const SharedChatRow fallback = rowOf(offMap);
    show(fallback);
    // Latitude 95 is off the globe, so there is no thumbnail to wait for and one paint is enough.
    const QImage shotFallback = keepShot(paintRow(fallback, 2), QStringLiteral("chat_location_card_fallback.png"));

    ChatMessage failedMessage = placeMessage(place(QStringLiteral("公司")), QStringLiteral("failed"));
    failedMessage.clientMsgId = QStringLiteral("loc3");
    const SharedChatRow failed = rowOf(failedMessage, true, true);
    show(failed);
    paintRow(failed, 2);
    // What failed here is the sending of the message, not its map, so the thumbnail still loads.
    ASSERT_TRUE(spinUntil([&] { return stateOf(failed).hasPicture; }));
    const QImage shotFailed = keepShot(paintSettled(failed, 2), QStringLiteral("chat_location_card_failed.png"));

    for (const QImage *shot : {&shotLoaded, &shotFallback, &shotFailed})
        EXPECT_TRUE(showsContent(*shot, shot->size() / 2));
    // The map picture is drawn over the placeholder: its road colour is on the loaded card.
    const auto layout = delegate.layoutOf(loaded, view.viewport()->width());
    bool road = false;
    const QRect map = layout->picture->toAlignedRect();
    // The picture's rectangle is in logical pixels and the shot was painted at a ratio of 2, so
    // the point (x, y) lies at (2x, 2y) in it. The road's red 0xF2 is above 0xE0 and its blue 0x4E
    // below 0x70; the ground passes on red with 0xE8 but fails on blue with 0xE2. The search stops
    // at the first match.
    for (int y = map.top(); y < map.bottom() && !road; y += 2)
        for (int x = map.left(); x < map.right() && !road; x += 2)
            road = QColor(shotLoaded.pixel(x * 2, y * 2)).red() > 0xE0 && QColor(shotLoaded.pixel(x * 2, y * 2)).blue() < 0x70;
    EXPECT_TRUE(road);
}

} // namespace
} // namespace orvane::test

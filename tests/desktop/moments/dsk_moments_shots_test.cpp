/*
 * Real panes are rendered against the loopback server and saved as pictures, with checks on the
 * tiles and texts they show. SetUp installs the picture loader and the routes, then a test builds
 * a pane, waits for its data where it loads any, and hands it to save(), which waits for the
 * pictures, takes the shot and checks it. Waiting for the data has to come before save(), because
 * a pane without tiles already looks settled. The picture loader is shared by the whole process,
 * so TearDown clears it.
 */
#include "ui/theme/app_colors.h"
#include "desktop/panes/moments/dsk_moment_compose_pane.h"
#include "desktop/panes/moments/dsk_moment_detail_pane.h"
#include "desktop/panes/moments/dsk_moment_image.h"
#include "desktop/panes/moments/dsk_moments_pane.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/win_avatar.h"
#include "dsk_moments_fixture.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The number drawn on the plain colour makes it possible to tell in a saved shot which picture
// landed in which tile.
QByteArray shotPng(QColor colour, int index)
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(80);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    // Painting ends before the image is encoded, so the PNG holds the finished drawing.
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The result starts with a comma so that it can be appended to the other keys passed to
// momentJson. A negative index yields a URL of spaces, which stands for a blank picture. The full
// picture and the thumbnail share one URL, so a single route serves a tile whichever of the two it
// asks for.
QByteArray shotMediaJson(QList<int> images)
{
    QByteArrayList items;
    for (int i : images)
        items.append(i < 0 ? QByteArray(R"({"url":"  "})")
                           : R"({"url":"/img/)" + QByteArray::number(i) + R"(.png","thumb_url":"/img/)"
                                 + QByteArray::number(i) + R"(.png"})");
    return R"(,"media":[)" + items.join(',') + "]";
}

// The feed, a detail and the compose screen as shown, with images served by the loopback
// server: each picture has content, its pictures loaded and its texts on screen (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye).
class MomentsShots : public ::testing::Test, public MomentsServer
{
protected:
    void SetUp() override
    {
        DskPictures::instance().setLoader(winPublicPictureLoader());
        const QList<QColor> colours{QColor(0xE57373), QColor(0x64B5F6), QColor(0x81C784), QColor(0xFFB74D),
                                    QColor(0xBA68C8), QColor(0x4DB6AC), QColor(0xF06292), QColor(0x7986CB),
                                    QColor(0xA1887F)};
        // Routes run from /img/1.png to /img/9.png, because the number is the colour's index plus
        // one.
        for (int i = 0; i < colours.size(); ++i) {
            FakeReply reply{200, shotPng(colours.at(i), i + 1), {{"Content-Type", "image/png"}}};
            server.on(QStringLiteral("GET /img/%1.png").arg(i + 1), reply);
        }
        // Creation times are counted back from the current time, so the moments keep the same age
        // on every run: 300 s is five minutes, 7200 s two hours and 90000 s twenty-five hours.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
        auto at = [now](qint64 ago) {
            return QDateTime::fromSecsSinceEpoch(now - ago, Qt::UTC).toString(Qt::ISODate).toUtf8();
        };
        // Keys given here repeat those momentJson already wrote, and the later value wins. The
        // second author's avatar is put in by replacing text inside the author object, since
        // repeating the whole "author" key would mean writing the object again. The third moment
        // has no text, is visible to its author alone and has a blank picture among five.
        moments = {
            momentJson(1, "me",
                       R"(,"text":"周末去山里走了一圈，空气真好。","created_at":")" + at(300)
                           + R"(","like_count":3,"liked_by_me":true,"like_names":["小明","me"],"comment_count":4,)"
                             R"("latest_comments":[)"
                           + momentCommentJson(11, "u2", "看着就舒服") + "," + momentCommentJson(12, "u3", "下次叫上我！") + ","
                           + momentCommentJson(13, "u4", "第三条不显示") + "]" + shotMediaJson({1})),
            momentJson(2, "u2", R"(,"text":"四张","created_at":")" + at(7200) + R"(","like_count":0)"
                                    + shotMediaJson({2, 3, 4, 5}))
                .replace(R"("nickname":"昵称u2"})", R"("nickname":"小红","avatar_url":"/img/9.png"})"),
            momentJson(3, "me", R"(,"text":"","visibility":"self","created_at":")" + at(90000) + "\""
                                    + shotMediaJson({6, 7, -1, 8, 9})),
        };
        server.on(kTimelineRoute, momentsPage(moments, 3));
    }

    void TearDown() override { DskPictures::instance().setLoader({}); }

    // The visible moment pictures in each state.
    static QMap<DskMomentImage::State, int> imageStates(const QWidget &widget)
    {
        // States that no visible tile is in have no entry, so callers read the counts with
        // value(), which then gives 0.
        QMap<DskMomentImage::State, int> states;
        for (QWidget *child : widget.findChildren<QWidget *>())
            if (const auto *image = dynamic_cast<DskMomentImage *>(child); image && image->isVisibleTo(&widget))
                ++states[image->state()];
        return states;
    }

    // Looks in visible labels for a part of their text; words held by other kinds of widget, such
    // as the compose field, are not found this way.
    static bool showsText(const QWidget &widget, const QString &text)
    {
        for (const QLabel *label : widget.findChildren<QLabel *>())
            if (label->isVisibleTo(&widget) && label->text().contains(text))
                return true;
        return false;
    }

    // Shows the pane at a fixed size, then waits until no visible tile is loading before the shot
    // is taken. A timeout is an EXPECT, so the shot is still attempted and can show which tile was
    // late.
    void save(QWidget &widget, const QString &name, const QStringList &texts = {})
    {
        widget.resize(560, 760);
        widget.show();
        // Without Q_OBJECT, findChildren cannot tell the tiles apart: cast each widget.
        const auto settled = [&] {
            for (QWidget *child : widget.findChildren<QWidget *>()) {
                const auto *image = dynamic_cast<DskMomentImage *>(child);
                if (image && image->isVisible() && image->state() == DskMomentImage::State::loading)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(spinUntil(settled, std::chrono::seconds(5))) << name.toStdString();
        // Layout and repaint events queued by the last picture to arrive are handled before the
        // shot.
        QCoreApplication::processEvents();
        EXPECT_TRUE(shotShowsContent(widget, name)) << name.toStdString();
        EXPECT_EQ(imageStates(widget).value(DskMomentImage::State::failed), 0) << name.toStdString();
        for (const QString &text : texts)
            EXPECT_TRUE(showsText(widget, text)) << name.toStdString() << ": " << text.toStdString();
    }

    // As a member of the fixture it is constructed before SetUp and before any pane measures text.
    const ShotFont shotFont;
    // Kept after SetUp so that the detail test can serve the same JSON for a moment as the feed
    // does.
    QList<QByteArray> moments;
};

TEST_F(MomentsShots, Feed)
{
    DskMomentsPane pane(SkinPalette::snow(), DskMomentsScope::own, board);
    pane.resize(560, 760);
    pane.show();
    ASSERT_TRUE(spinUntil([&] { return !pane.feed()->loading(); }));
    save(pane, QStringLiteral("moments-feed.png"), {QStringLiteral("周末去山里走了一圈"), QStringLiteral("四张")});
    // The first two moments alone bring 1 + 4 = 5 pictures, so the bound can be met without
    // counting those of the third.
    EXPECT_GE(imageStates(pane).value(DskMomentImage::State::ready), 5);
    DskMomentsPane dark(SkinPalette::dark(), DskMomentsScope::friends, board);
    dark.resize(560, 760);
    dark.show();
    ASSERT_TRUE(spinUntil([&] { return !dark.feed()->loading(); }));
    save(dark, QStringLiteral("moments-feed-dark.png"));
}

TEST_F(MomentsShots, Detail)
{
    // The moment and its comments come from two routes, and both must be registered before the
    // pane is built and starts asking for them.
    server.on(QStringLiteral("GET /api/v1/moments/1"), FakeReply::ok(moments.at(0)));
    server.on(QStringLiteral("GET /api/v1/moments/1/comments"),
              momentsPage({momentCommentJson(21, "me", "谢谢大家"), momentCommentJson(22, "u2", "看着就舒服"),
                         momentCommentJson(23, "u3", "下次叫上我！这条评论比较长，用来看看换行是不是正常，名字和文字是不是连在一起。")},
                        5));
    DskMomentDetailInputs inputs;
    inputs.board = board;
    inputs.momentId = 1;
    DskMomentDetailPane pane(SkinPalette::snow(), inputs, true);
    pane.resize(560, 760);
    pane.show();
    ASSERT_TRUE(spinUntil([&] { return !pane.state()->loading(); }));
    save(pane, QStringLiteral("moments-detail.png"), {QStringLiteral("周末去山里走了一圈")});
    // Counts the comments actually loaded from the page, which is why it is 3 although the
    // moment's own comment_count says 4.
    EXPECT_EQ(pane.state()->comments().size(), 3);
    EXPECT_FALSE(pane.state()->errorText().has_value());
}

TEST_F(MomentsShots, Compose)
{
    // Replaces the file dialog with three pictures held in memory, with an empty path. The board
    // gets it before the pane is built from that board. The lambda captures nothing, so the
    // coroutine does not depend on the closure staying alive.
    board.pickFiles = []() -> QCoro::Task<QList<PickedLocalFile>> {
        QList<PickedLocalFile> files;
        for (int i = 1; i <= 3; ++i) {
            const QByteArray bytes = shotPng(QColor::fromHsv(i * 90, 160, 220), i);
            files.append(PickedLocalFile{QStringLiteral("%1.png").arg(i), QString(), bytes.size(), bytes});
        }
        co_return files;
    };
    DskMomentComposePane pane(SkinPalette::snow(), board, [] {}, [] {});
    pane.field()->setPlainText(QStringLiteral("今天天气不错，出去走走。"));
    runTask(pane.state()->pick());
    pane.state()->setVisibility(QStringLiteral("self"));
    // The text submitted is this string of 2001 characters and not the one in the field. The three
    // picked pictures must still be in the pane afterwards, as the last check confirms.
    runTask(pane.state()->submit(QString(2001, u'长')));
    save(pane, QStringLiteral("moments-compose.png"));
    // Tiles may be ready or blank here; save() has already waited out the loading ones and ruled
    // out failed ones.
    EXPECT_EQ(imageStates(pane).value(DskMomentImage::State::ready) + imageStates(pane).value(DskMomentImage::State::blank), 3);
}

} // namespace
} // namespace orvane::test

/*
 * Draws the buttons, the loading indicator, a complete page and a batch bar once per skin, and
 * checks that each picture shows content. buttonSheet builds the button grid; Render does the
 * rest, either by showing a widget and taking its shot or by painting straight into an image. Each
 * picture's name ends in the skin's tag, so the dark pass doesn't overwrite the snow one. The
 * checks don't compare pixels with a reference, so a change of look has to be judged by eye.
 */
#include "ui/kit/batch_bar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_toast.h"
#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_theme.h"
#include "manual_time.h"
#include "shot.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Set ORVANE_SNAPSHOT_DIR to look at the buttons, the indicator and a page in both skins.

QWidget *buttonSheet(const OvixTheme &theme)
{
    // The sheet comes back without a parent, so the caller owns it; Render puts it in a
    // unique_ptr.
    auto *sheet = new OvixScaffold(theme);
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setSpacing(12);
    const OvixButtonVariant variants[] = {OvixButtonVariant::filled, OvixButtonVariant::tonal, OvixButtonVariant::outlined, OvixButtonVariant::text};
    // Counts on through both sizes: two sizes of four variants fill rows 0 to 7, with one column
    // per state.
    int row = 0;
    for (auto size : {OvixButtonSize::small, OvixButtonSize::medium}) {
        for (auto variant : variants) {
            for (int state = 0; state < 3; ++state) {
                OvixButtonLook look{variant, size};
                auto *button = new OvixButton(theme, state == 0 ? QStringLiteral("确定 OK") : state == 1 ? QStringLiteral("不可用") : QStringLiteral("忙碌中"), look, [] { return false; });
                // A button without an action is the disabled look, so column 1 gets none. The busy
                // button in column 2 gets one, so that it shows busy and not disabled.
                if (state != 1)
                    button->setAction([] {});
                if (state == 2)
                    button->setBusy(true);
                grid->addWidget(button, row, state);
            }
            ++row;
        }
    }
    OvixButtonLook wide{OvixButtonVariant::filled, OvixButtonSize::medium};
    wide.width = 180;
    wide.cornerRadius = 8;
    auto *auth = new OvixButton(theme, QStringLiteral("验证"), wide, [] { return false; });
    auth->setAction([] {});
    // The loops leave row at 8, so this button sits below the grid. It spans two columns because
    // its fixed width of 180 would otherwise stretch the first.
    grid->addWidget(auth, row, 0, 1, 2);
    sheet->setBody(body);
    return sheet;
}

TEST(ThemeShots, Render)
{
    // The braced list holds copies of both themes that live until the loop ends, so the reference
    // stays valid through each pass.
    for (const OvixTheme &theme : {ovixSnowTheme(), ovixDarkTheme()}) {
        const QString tag = theme.isDark() ? QStringLiteral("dark") : QStringLiteral("snow");
        std::unique_ptr<QWidget> buttons(buttonSheet(theme));
        buttons->resize(520, 560);
        buttons->show();
        EXPECT_TRUE(test::shotShowsContent(*buttons, QStringLiteral("buttons-%1.png").arg(tag)));

        // Room for three indicators of up to 48 units at four times their size, which makes 656 by
        // 212 pixels. With three full-size ones the last would end at 626.
        QImage loading(3 * 48 * 4 + 80, 48 * 4 + 20, QImage::Format_ARGB32_Premultiplied);
        loading.fill(theme.pageBg);
        QPainter painter(&loading);
        int x = 10;
        for (auto size : {OvixLoadingSize::small, OvixLoadingSize::medium, OvixLoadingSize::large}) {
            const int side = ovixLoadingSide(size);
            // Translate and scale add to the transform already in place, so each indicator starts
            // again from the saved one.
            painter.save();
            painter.translate(x, 10);
            painter.scale(4, 4);
            // A fixed phase of 0.18 stands in for a running animation, so each run draws the same
            // moment.
            paintStarOrbit(painter, QSizeF(side, side), 0.18, OvixLoadingTones::brand(theme.colours()));
            painter.restore();
            x += side * 4 + 20;
        }
        // The painter has to let go of the image before the image is handed on.
        painter.end();
        EXPECT_TRUE(test::showsContent(test::keepShot(loading, QStringLiteral("loading-%1.png").arg(tag)), loading.size()));

        // A strip of six phases at three times their size, 934 by 154 pixels. Frames start 154
        // apart, so the sixth runs from 775 to 919.
        QImage frames(6 * 48 * 3 + 70, 48 * 3 + 10, QImage::Format_ARGB32_Premultiplied);
        frames.fill(theme.pageBg);
        QPainter fp(&frames);
        for (int i = 0; i < 6; ++i) {
            fp.save();
            fp.translate(5 + i * (48 * 3 + 10), 5);
            fp.scale(3, 3);
            // Dividing by 6.0 keeps the fraction; integer division would give 0 for all six. The
            // phases run from 0 to 5/6, because 1 would close the cycle.
            paintStarOrbit(fp, QSizeF(48, 48), i / 6.0, OvixLoadingTones::brand(theme.colours()));
            fp.restore();
        }
        fp.end();
        EXPECT_TRUE(test::showsContent(test::keepShot(frames, QStringLiteral("loading-frames-%1.png").arg(tag)), frames.size()));

        OvixScaffold page(theme);
        page.setAppBar(new OvixTopBar(theme, QStringLiteral("设置")));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(15, 15, 15, 15);
        auto *title = new QLabel(QStringLiteral("账号与安全"));
        title->setFont(theme.font(OvixTextRole::titleLarge));
        column->addWidget(title);
        auto *text = new QLabel(QStringLiteral("正文 body medium：欢迎使用 Orvane，连接每一段对话。"));
        text->setFont(theme.font(OvixTextRole::bodyMedium));
        column->addWidget(text);
        auto *small = new QLabel(QStringLiteral("说明 body small"));
        small->setFont(theme.font(OvixTextRole::bodySmall));
        // A font carries no colour, so the role's colour goes in through the palette. The label's
        // palette is a copy and has to be set back.
        QPalette sp = small->palette();
        sp.setColor(QPalette::WindowText, theme.text(OvixTextRole::bodySmall).colour);
        small->setPalette(sp);
        column->addWidget(small);
        auto *busy = new OvixLoading(theme.colours(), OvixLoadingSize::large);
        // The gate refuses motion, so the shot doesn't depend on how long the page has been up.
        busy->setMotionGate([] { return false; });
        column->addWidget(busy, 0, Qt::AlignHCenter);
        column->addStretch();
        page.setBody(body);
        QList<QWidget *> actions;
        for (const QString &label : {QStringLiteral("移出"), QStringLiteral("设为管理员"), QStringLiteral("禁言")}) {
            auto *b = new OvixButton(theme, label, {OvixButtonVariant::tonal, OvixButtonSize::small}, [] { return false; });
            b->setAction([] {});
            actions.append(b);
        }
        page.setBottomNavigationBar(new OvixBatchBar(theme, QStringLiteral("batchCount"), QStringLiteral("已选 3/10"), actions));
        auto *fab = new OvixButton(theme, QStringLiteral("+"), {OvixButtonVariant::filled, OvixButtonSize::medium}, [] { return false; });
        fab->setAction([] {});
        page.setFloatingActionButton(fab);
        page.resize(390, 640);
        page.show();
        // Nothing advances this clock, so the toast can't run out before the shot is taken.
        test::ManualTime time;
        showOvixToast(body, QStringLiteral("已保存"), theme, time, [] { return false; });
        EXPECT_TRUE(test::shotShowsContent(page, QStringLiteral("scaffold-%1.png").arg(tag)));
        QList<QWidget *> more;
        // Seven actions, against three on the page, to see how the bar copes with more than a
        // narrow width holds comfortably.
        for (int i = 0; i < 7; ++i) {
            auto *b = new OvixButton(theme, QStringLiteral("操作%1").arg(i), {OvixButtonVariant::outlined, OvixButtonSize::small}, [] { return false; });
            b->setAction([] {});
            more.append(b);
        }
        OvixBatchBar bar(theme, QStringLiteral("batchCount"), QStringLiteral("已选 7/10"), more);
        // No layout sizes this bar, and its height depends on its width, so it is asked for the
        // height that goes with 390.
        bar.resize(390, bar.heightForWidth(390));
        bar.show();
        EXPECT_TRUE(test::shotShowsContent(bar, QStringLiteral("batchbar-%1.png").arg(tag)));
    }
}

} // namespace
} // namespace orvane

/*
 * Renders the data-source pick in three states and hands each picture to the shot helper, failing
 * when that helper reports no content. Each round builds a fresh pick, sets its busy flag through
 * the controller, wraps it in the grey panel, shows it and runs the event loop once before the
 * shot.
 */
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_source_pick.h"
#include "shot.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Set ORVANE_SNAPSHOT_DIR to look at the data-source pick on the sign-in window's grey panel.
class PickShotPanel : public QWidget
{
public:
    explicit PickShotPanel(QWidget *pick)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(40, 40, 40, 40);
        outer->addWidget(pick, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(0xFFF5F6F7)); }
};

TEST(SigninSourcePickShots, Render)
{
    const OvixTheme theme = ovixSnowTheme();
    struct Shot
    {
        OvixDataSource selected;
        std::optional<int> days;
        bool busy;
        QString name;
    };
    const QList<Shot> shots = {
        {OvixDataSource::Local, std::nullopt, false, QStringLiteral("signin-source-pick-local.png")},
        {OvixDataSource::Auto, 30, false, QStringLiteral("signin-source-pick-cloud.png")},
        {OvixDataSource::Auto, std::nullopt, true, QStringLiteral("signin-source-pick-busy.png")},
    };
    for (const Shot &shot : shots) {
        // Adding the pick to the panel's layout makes the panel its parent, so the stack panel
        // deletes it at the end of each round.
        auto *pick = new DskSourcePick(theme, shot.selected, shot.days, {});
        pick->controller().setBusy(shot.busy);
        PickShotPanel panel(pick);
        panel.resize(420, panel.sizeHint().height());
        panel.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(panel, shot.name));
    }
}

} // namespace
} // namespace orvane

#include "desktop/controls/dsk_plain_tip.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// What a tooltip shows: Qt renders text that looks like markup as rich text.
QString shownTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(DskPlainTip, OutsideTextShowsAsWritten)
{
    for (const QString &name : {QStringLiteral("<b>丙</b>"), QStringLiteral("<img src=x>王"), QStringLiteral("a & b"),
                                QStringLiteral("小林"), QStringLiteral("<a href='https://x.example'>点我</a>")})
        EXPECT_EQ(shownTip(dskPlainTip(name)), name) << name.toStdString();
    EXPECT_EQ(dskPlainTip(QString()), QString()); // no tooltip at all
}

} // namespace
} // namespace orvane

/*
 * Checks the language catalog's full list, its two derived lists and the text that gives a speaker
 * count. The full list of 81 splits into two supported languages, which carry a preference, and 79
 * coming soon, which are sorted by speakers and then by tag. Adding or moving a language means
 * updating the sizes and the first and last entries pinned here.
 */
#include "ui/prefs/language_catalog.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Keeps the order of the list, so comparing its result checks the order as well as the content.
QStringList tagsOf(const QList<LanguageInfo> &list)
{
    QStringList tags;
    for (const LanguageInfo &info : list)
        tags.append(info.tag);
    return tags;
}

TEST(LanguageCatalog, EntriesHaveUniqueTagsAndOnlyTwoCarryAPreference)
{
    const QList<LanguageInfo> &all = LanguageCatalog::entries();
    ASSERT_EQ(all.size(), 81);
    const QStringList tags = tagsOf(all);
    // A set drops duplicates, so equal sizes mean that no tag occurs twice.
    EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()).size(), all.size());
    for (const LanguageInfo &info : all) {
        EXPECT_FALSE(info.nativeName.isEmpty()) << info.tag.toStdString();
        EXPECT_FALSE(info.chineseName.isEmpty()) << info.tag.toStdString();
        EXPECT_FALSE(info.englishName.isEmpty()) << info.tag.toStdString();
        EXPECT_GT(info.speakersMillions, 0) << info.tag.toStdString();
    }
    EXPECT_EQ(all.first(), (LanguageInfo{QStringLiteral("zh-Hans"), QStringLiteral("简体中文"), QStringLiteral("简体中文"),
                                         QStringLiteral("Chinese (Simplified)"), 1140, LanguagePreference::zh}));
    EXPECT_EQ(all.last(), (LanguageInfo{QStringLiteral("et"), QStringLiteral("Eesti"), QStringLiteral("爱沙尼亚语"),
                                        QStringLiteral("Estonian"), 1, std::nullopt}));

    const QList<LanguageInfo> supported = LanguageCatalog::supported();
    EXPECT_EQ(tagsOf(supported), (QStringList{QStringLiteral("zh-Hans"), QStringLiteral("en")}));
    ASSERT_EQ(supported.size(), 2);
    EXPECT_EQ(supported[0].preference, LanguagePreference::zh);
    EXPECT_EQ(supported[1].preference, LanguagePreference::en);
    EXPECT_EQ(supported[1].nativeName, QStringLiteral("English"));
}

TEST(LanguageCatalog, ComingSoonIsByMostSpeakersThenByTag)
{
    const QList<LanguageInfo> soon = LanguageCatalog::comingSoon();
    ASSERT_EQ(soon.size(), 79);
    EXPECT_EQ(tagsOf(soon.mid(0, 7)), (QStringList{QStringLiteral("hi"), QStringLiteral("es"), QStringLiteral("ar"),
                                                   QStringLiteral("fr"), QStringLiteral("bn"), QStringLiteral("pt"),
                                                   QStringLiteral("ru")}));
    EXPECT_EQ(soon.last().tag, QStringLiteral("et"));
    const QStringList tags = tagsOf(soon);
    EXPECT_LT(tags.indexOf(QStringLiteral("vi")), tags.indexOf(QStringLiteral("yue"))); // both 86, listed the other way
    EXPECT_LT(tags.indexOf(QStringLiteral("it")), tags.indexOf(QStringLiteral("jv")));  // both 68
    // Comparing neighbours is enough to prove the whole order. The tag comparison is strict, so
    // two entries with equal speakers and equal tags would fail too.
    for (qsizetype i = 1; i < soon.size(); ++i) {
        const LanguageInfo &before = soon[i - 1];
        const LanguageInfo &after = soon[i];
        EXPECT_FALSE(after.preference) << after.tag.toStdString();
        EXPECT_TRUE(before.speakersMillions > after.speakersMillions ||
                    (before.speakersMillions == after.speakersMillions && before.tag < after.tag))
            << before.tag.toStdString() << " before " << after.tag.toStdString();
    }
}

TEST(LanguageCatalog, SpeakersLabelUsesTenThousandsBelowAHundredMillion)
{
    // Below 100 million the count is written in units of ten thousand: 99 million is 99 × 100 =
    // 9900. From 100 on it is in units of a hundred million with one decimal, and halves go up:
    // 125 is 1.25 and reads 1.3, 255 is 2.55 and reads 2.6. The decimal is dropped only for exact
    // hundreds, so 1500 reads 15, while 1999, rounded up from 19.99, keeps it as 20.0.
    const struct
    {
        int millions;
        const char *label;
    } cases[] = {
        {1, "约 100 万人"},       {99, "约 9900 万人"},    {100, "约 1 亿人"},      {1140, "约 11.4 亿人"},
        {1500, "约 15 亿人"},     {255, "约 2.6 亿人"},    {135, "约 1.4 亿人"},    {125, "约 1.3 亿人"},
        {1999, "约 20.0 亿人"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageCatalog::speakersLabel(c.millions), QString::fromUtf8(c.label)) << c.millions;
}

} // namespace
} // namespace orvane

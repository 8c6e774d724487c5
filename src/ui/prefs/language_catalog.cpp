/*
 * Holds a fixed table of languages and turns it into the lists and labels a language choice needs.
 * entries() converts the table to Qt strings once, and supported() and comingSoon() split that
 * list by whether a row has a preference. The supported part keeps the table's order, while the
 * other part is sorted by speakers. speakersLabel() is separate from the lists and turns a count
 * in millions into Chinese text.
 */
#include "ui/prefs/language_catalog.h"

#include <algorithm>
#include <array>

namespace orvane {
namespace {

// Plain pointers and numbers let the whole table be a compile-time constant; entries() makes the
// QStrings at run time.
struct LanguageRow
{
    // Must be unique: it settles the order of languages with equal speaker counts in comingSoon().
    const char *tag;
    const char *nativeName;
    const char *chineseName;
    const char *englishName;
    // In millions, the unit speakersLabel() takes: 86 stands for 86 million.
    int speakersMillions;
    // Set means the language can be chosen and goes to supported(); nullopt puts it in
    // comingSoon(). Each row is therefore in exactly one of the two lists.
    std::optional<LanguagePreference> preference;
};

// The array's size is deduced from the rows, so adding one needs no count changed. The order here
// is what entries() and supported() return, and it is not strictly by speakers: zh-Hans with 1140
// stands before en with 1500, and fr with 310 before ar with 370. Only the first two rows have a
// preference, so supported() gives zh-Hans and then en.
constexpr std::array kLanguageRows = {
    LanguageRow{"zh-Hans", "简体中文", "简体中文", "Chinese (Simplified)", 1140, LanguagePreference::zh},
    LanguageRow{"en", "English", "英语", "English", 1500, LanguagePreference::en},
    LanguageRow{"hi", "हिन्दी", "印地语", "Hindi", 610, std::nullopt},
    LanguageRow{"es", "Español", "西班牙语", "Spanish", 560, std::nullopt},
    LanguageRow{"fr", "Français", "法语", "French", 310, std::nullopt},
    LanguageRow{"ar", "العربية", "阿拉伯语", "Arabic", 370, std::nullopt},
    LanguageRow{"bn", "বাংলা", "孟加拉语", "Bengali", 270, std::nullopt},
    LanguageRow{"pt", "Português", "葡萄牙语", "Portuguese", 260, std::nullopt},
    LanguageRow{"ru", "Русский", "俄语", "Russian", 255, std::nullopt},
    LanguageRow{"ur", "اردو", "乌尔都语", "Urdu", 230, std::nullopt},
    LanguageRow{"id", "Bahasa Indonesia", "印尼语", "Indonesian", 200, std::nullopt},
    LanguageRow{"de", "Deutsch", "德语", "German", 135, std::nullopt},
    LanguageRow{"ja", "日本語", "日语", "Japanese", 125, std::nullopt},
    LanguageRow{"mr", "मराठी", "马拉地语", "Marathi", 99, std::nullopt},
    LanguageRow{"te", "తెలుగు", "泰卢固语", "Telugu", 96, std::nullopt},
    LanguageRow{"tr", "Türkçe", "土耳其语", "Turkish", 90, std::nullopt},
    LanguageRow{"ta", "தமிழ்", "泰米尔语", "Tamil", 87, std::nullopt},
    LanguageRow{"yue", "粵語", "粤语", "Cantonese", 86, std::nullopt},
    LanguageRow{"vi", "Tiếng Việt", "越南语", "Vietnamese", 86, std::nullopt},
    LanguageRow{"zh-Hant", "繁體中文", "繁体中文", "Chinese (Traditional)", 85, std::nullopt},
    LanguageRow{"tl", "Filipino", "菲律宾语", "Filipino", 83, std::nullopt},
    LanguageRow{"ko", "한국어", "韩语", "Korean", 82, std::nullopt},
    LanguageRow{"fa", "فارسی", "波斯语", "Persian", 79, std::nullopt},
    LanguageRow{"ha", "Hausa", "豪萨语", "Hausa", 79, std::nullopt},
    LanguageRow{"ms", "Bahasa Melayu", "马来语", "Malay", 77, std::nullopt},
    LanguageRow{"sw", "Kiswahili", "斯瓦希里语", "Swahili", 72, std::nullopt},
    LanguageRow{"jv", "Basa Jawa", "爪哇语", "Javanese", 68, std::nullopt},
    LanguageRow{"it", "Italiano", "意大利语", "Italian", 68, std::nullopt},
    LanguageRow{"pa", "ਪੰਜਾਬੀ", "旁遮普语", "Punjabi", 67, std::nullopt},
    LanguageRow{"gu", "ગુજરાતી", "古吉拉特语", "Gujarati", 62, std::nullopt},
    LanguageRow{"th", "ไทย", "泰语", "Thai", 61, std::nullopt},
    LanguageRow{"kn", "ಕನ್ನಡ", "卡纳达语", "Kannada", 59, std::nullopt},
    LanguageRow{"am", "አማርኛ", "阿姆哈拉语", "Amharic", 58, std::nullopt},
    LanguageRow{"ps", "پښتو", "普什图语", "Pashto", 52, std::nullopt},
    LanguageRow{"yo", "Yorùbá", "约鲁巴语", "Yoruba", 46, std::nullopt},
    LanguageRow{"my", "မြန်မာ", "缅甸语", "Burmese", 43, std::nullopt},
    LanguageRow{"pl", "Polski", "波兰语", "Polish", 41, std::nullopt},
    LanguageRow{"or", "ଓଡ଼ିଆ", "奥里亚语", "Odia", 40, std::nullopt},
    LanguageRow{"uk", "Українська", "乌克兰语", "Ukrainian", 39, std::nullopt},
    LanguageRow{"ml", "മലയാളം", "马拉雅拉姆语", "Malayalam", 38, std::nullopt},
    LanguageRow{"uz", "Oʻzbekcha", "乌兹别克语", "Uzbek", 35, std::nullopt},
    LanguageRow{"sd", "سنڌي", "信德语", "Sindhi", 32, std::nullopt},
    LanguageRow{"ne", "नेपाली", "尼泊尔语", "Nepali", 32, std::nullopt},
    LanguageRow{"ig", "Igbo", "伊博语", "Igbo", 31, std::nullopt},
    LanguageRow{"lo", "ລາວ", "老挝语", "Lao", 30, std::nullopt},
    LanguageRow{"zu", "isiZulu", "祖鲁语", "Zulu", 28, std::nullopt},
    LanguageRow{"ro", "Română", "罗马尼亚语", "Romanian", 26, std::nullopt},
    LanguageRow{"ku", "Kurdî", "库尔德语", "Kurdish", 26, std::nullopt},
    LanguageRow{"nl", "Nederlands", "荷兰语", "Dutch", 25, std::nullopt},
    LanguageRow{"az", "Azərbaycan", "阿塞拜疆语", "Azerbaijani", 24, std::nullopt},
    LanguageRow{"so", "Soomaali", "索马里语", "Somali", 22, std::nullopt},
    LanguageRow{"xh", "isiXhosa", "科萨语", "Xhosa", 19, std::nullopt},
    LanguageRow{"km", "ខ្មែរ", "高棉语", "Khmer", 18, std::nullopt},
    LanguageRow{"af", "Afrikaans", "南非荷兰语", "Afrikaans", 18, std::nullopt},
    LanguageRow{"si", "සිංහල", "僧伽罗语", "Sinhala", 17, std::nullopt},
    LanguageRow{"kk", "Қазақ", "哈萨克语", "Kazakh", 16, std::nullopt},
    LanguageRow{"el", "Ελληνικά", "希腊语", "Greek", 13, std::nullopt},
    LanguageRow{"hu", "Magyar", "匈牙利语", "Hungarian", 13, std::nullopt},
    LanguageRow{"sv", "Svenska", "瑞典语", "Swedish", 13, std::nullopt},
    LanguageRow{"sr", "Српски", "塞尔维亚语", "Serbian", 12, std::nullopt},
    LanguageRow{"cs", "Čeština", "捷克语", "Czech", 11, std::nullopt},
    LanguageRow{"ug", "ئۇيغۇرچە", "维吾尔语", "Uyghur", 11, std::nullopt},
    LanguageRow{"he", "עברית", "希伯来语", "Hebrew", 9, std::nullopt},
    LanguageRow{"ca", "Català", "加泰罗尼亚语", "Catalan", 9, std::nullopt},
    LanguageRow{"ti", "ትግርኛ", "提格里尼亚语", "Tigrinya", 9, std::nullopt},
    LanguageRow{"bg", "Български", "保加利亚语", "Bulgarian", 8, std::nullopt},
    LanguageRow{"sq", "Shqip", "阿尔巴尼亚语", "Albanian", 7, std::nullopt},
    LanguageRow{"mn", "Монгол", "蒙古语", "Mongolian", 6, std::nullopt},
    LanguageRow{"da", "Dansk", "丹麦语", "Danish", 6, std::nullopt},
    LanguageRow{"fi", "Suomi", "芬兰语", "Finnish", 6, std::nullopt},
    LanguageRow{"hr", "Hrvatski", "克罗地亚语", "Croatian", 6, std::nullopt},
    LanguageRow{"hy", "Հայերեն", "亚美尼亚语", "Armenian", 5, std::nullopt},
    LanguageRow{"sk", "Slovenčina", "斯洛伐克语", "Slovak", 5, std::nullopt},
    LanguageRow{"nb", "Norsk", "挪威语", "Norwegian", 5, std::nullopt},
    LanguageRow{"be", "Беларуская", "白俄罗斯语", "Belarusian", 5, std::nullopt},
    LanguageRow{"ka", "ქართული", "格鲁吉亚语", "Georgian", 4, std::nullopt},
    LanguageRow{"lt", "Lietuvių", "立陶宛语", "Lithuanian", 3, std::nullopt},
    LanguageRow{"sl", "Slovenščina", "斯洛文尼亚语", "Slovenian", 2, std::nullopt},
    LanguageRow{"lv", "Latviešu", "拉脱维亚语", "Latvian", 2, std::nullopt},
    LanguageRow{"bo", "བོད་སྐད", "藏语", "Tibetan", 2, std::nullopt},
    LanguageRow{"et", "Eesti", "爱沙尼亚语", "Estonian", 1, std::nullopt},
};

} // namespace

const QList<LanguageInfo> &LanguageCatalog::entries()
{
    // Built on the first call, and C++ makes concurrent first calls wait for it. The list then
    // lives until the program ends, so callers may keep the reference.
    static const QList<LanguageInfo> all = [] {
        QList<LanguageInfo> list;
        list.reserve(qsizetype(kLanguageRows.size()));
        // The names hold text outside ASCII, so each is decoded as UTF-8. The values are matched
        // to LanguageInfo by position and must stay in the order of its members.
        for (const LanguageRow &row : kLanguageRows)
            list.append({QString::fromUtf8(row.tag), QString::fromUtf8(row.nativeName),
                         QString::fromUtf8(row.chineseName), QString::fromUtf8(row.englishName),
                         row.speakersMillions, row.preference});
        return list;
    }();
    return all;
}

// Builds a new list on each call, in the table's order; a caller may change it without touching
// the shared entries.
QList<LanguageInfo> LanguageCatalog::supported()
{
    QList<LanguageInfo> list;
    for (const LanguageInfo &info : entries())
        if (info.preference)
            list.append(info);
    return list;
}

QList<LanguageInfo> LanguageCatalog::comingSoon()
{
    QList<LanguageInfo> list;
    for (const LanguageInfo &info : entries())
        if (!info.preference)
            list.append(info);
    // Most speakers first, whatever the table's order: hi with 610 leads, and ar with 370 comes
    // before fr with 310.
    std::sort(list.begin(), list.end(), [](const LanguageInfo &a, const LanguageInfo &b) {
        if (a.speakersMillions != b.speakersMillions)
            return a.speakersMillions > b.speakersMillions;
        // std::sort does not keep the order of equal elements, so ties need a rule of their own.
        // vi and yue both have 86, and vi comes first by tag although the table lists yue before
        // it.
        return a.tag < b.tag;
    });
    return list;
}

QString LanguageCatalog::speakersLabel(int millions)
{
    // One million is 100 万, so counts below 100 million are shown in 万: 86 gives 8600 and 1 gives
    // 100. From 100 upwards the unit is 亿, which is 100 million: 200 gives 2 and 1500 gives 15.
    if (millions < 100)
        return QStringLiteral("约 %1 万人").arg(qint64(millions) * 100);
    // A whole number of 100 million drops the decimal; any other count keeps one, rounded half
    // up in whole tenths, so 255 reads 2.6 as written rather than as its nearest binary
    // fraction.
    if (millions % 100 == 0)
        return QStringLiteral("约 %1 亿人").arg(millions / 100);
    // One tenth of 亿 is 10 million, and adding 5 before the whole-number division rounds half up.
    // 255 gives 260 / 10 = 26, shown as 2.6; 1140 gives 1145 / 10 = 114, shown as 11.4. Widening
    // first keeps the addition from overflowing an int.
    const qint64 tenths = (qint64(millions) + 5) / 10;
    // The decimal stays even when rounding reaches a whole number: 195 to 199 give 20 tenths and
    // read 2.0, while 200 itself has already returned above as 2.
    return QStringLiteral("约 %1.%2 亿人").arg(tenths / 10).arg(tenths % 10);
}

} // namespace orvane

#pragma once

#include "ui/prefs/language_store.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One interface language as the language page lists it.
struct LanguageInfo
{
    QString tag;         // language tag, e.g. "zh-Hans"
    QString nativeName;  // the language's name in itself
    QString chineseName;
    QString englishName;
    int speakersMillions = 0;
    // Set only for the languages that can be chosen today.
    std::optional<LanguagePreference> preference;

    bool operator==(const LanguageInfo &) const = default;
};

// The fixed list of interface languages: the two that can be chosen and the rest, shown as
// coming soon. Choosing one only stores the language preference.
class LanguageCatalog
{
public:
    LanguageCatalog() = delete;

    // Every entry, the choosable ones first.
    static const QList<LanguageInfo> &entries();
    // The entries that carry a preference, in catalog order.
    static QList<LanguageInfo> supported();
    // The others, most speakers first; equal counts by tag.
    static QList<LanguageInfo> comingSoon();
    // "约 9900 万人" below 100 million, else in units of 100 million with at most one decimal
    // ("约 11.4 亿人", "约 15 亿人").
    static QString speakersLabel(int millions);
};

} // namespace orvane

#pragma once

#include <QString>
#include <QTranslator>

namespace orvane {

// The tab label read out by accessibility: index counts from 1.
QString zhTabLabel(int index, int count);
// What a length-limited text field shows under it; negative means over the limit.
QString zhRemainingCharacters(int remaining);

// Simplified-Chinese labels of Qt's text-selection menus (cut, copy, paste, select all...),
// installed by the application root before any other translator.
class ZhToolbarTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
};

} // namespace orvane

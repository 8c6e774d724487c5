/*
 * Turns word-list text into the automaton that texts are checked against: the text is split into
 * words, and these are compiled together with their version into a shared, constant lexicon.
 */
#include "sensitive/sensitive_lexicon.h"

#include "core/async/sleep.h"
#include "core/base/brand.h"
#include "core/base/time_source.h"

#include <chrono>

namespace orvane {

SensitiveLexicon::SensitiveLexicon(AhoCorasick automaton, QString version)
    : automaton_(std::move(automaton)), version_(std::move(version))
{
}

QString kSensitiveBlockedMessage() { return Brand::current().sensitiveNotice; }

QStringList parseSensitiveWords(const QString &text)
{
    QStringView rest(text);
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    QStringList words;
    for (const QStringView line : rest.split(QLatin1Char('\n'))) {
        // Trimming also takes the carriage return off lines that end in CR LF, and it comes first,
        // so an indented "#" line is skipped too.
        const QStringView word = line.trimmed();
        if (word.isEmpty() || word.startsWith(QLatin1Char('#')))
            continue;
        words.append(word.toString());
    }
    return words;
}

QCoro::Task<std::shared_ptr<const SensitiveLexicon>> compileSensitiveLexicon(QStringList words, QString version)
{
    // Words and version are taken by value, so they outlast this wait.
    co_await sleepFor(systemTimers(), std::chrono::milliseconds(0));
    co_return std::make_shared<const SensitiveLexicon>(AhoCorasick::build(words), std::move(version));
}

} // namespace orvane

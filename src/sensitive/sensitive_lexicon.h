#pragma once

#include "sensitive/aho_corasick.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvane {

// The compiled word list in force and the version it was built from. Immutable: a sending
// road may keep one while the runtime replaces it.
class SensitiveLexicon
{
public:
    SensitiveLexicon(AhoCorasick automaton, QString version);

    bool contains(const QString &text) const { return automaton_.contains(text); }
    const QString &version() const { return version_; }

private:
    AhoCorasick automaton_;
    QString version_;
};

// The refusal the user sees for a text that holds a sensitive word (the brand's text).
QString kSensitiveBlockedMessage();

// One word per line: a leading byte order mark is dropped, every line trimmed, blank lines
// and lines starting with "#" skipped. Case and duplicates are kept.
QStringList parseSensitiveWords(const QString &text);

// Yields to the event loop once before building, so a sign-in or a send queued behind the
// refresh is not held up by it.
QCoro::Task<std::shared_ptr<const SensitiveLexicon>> compileSensitiveLexicon(QStringList words, QString version);

} // namespace orvane

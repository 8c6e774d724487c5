// The sensitive-word list as it arrives: the meta's envelope, the list's lines, and the
// automaton built from them, whose answer is a plain substring search folding ASCII letters.
#include "fuzz_target.h"

#include "sensitive/aho_corasick.h"
#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_meta.h"

namespace {

QString foldAscii(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + ('a' - 'A')));
    }
    return text;
}

} // namespace

ORVANE_FUZZ_TARGET(sensitive_lexicon, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    const QString list = QString::fromUtf8(input.piece(8192));
    const QString text = QString::fromUtf8(input.rest());
    if (const auto meta = orvane::SensitiveMeta::tryParseEnvelope(text)) {
        FUZZ_CHECK(meta->sha256.size() == 64);
        FUZZ_CHECK(orvane::SensitiveMeta::tryParseStored(QString::fromUtf8(meta->toJson())) == meta);
    }
    const QStringList words = orvane::parseSensitiveWords(list);
    const orvane::AhoCorasick automaton = orvane::AhoCorasick::build(words);
    const QString folded = foldAscii(text);
    bool plain = false;
    for (const QString &word : words)
        plain = plain || (!word.isEmpty() && folded.contains(foldAscii(word)));
    FUZZ_CHECK(automaton.contains(text) == plain);
    return 0;
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// Whether a search query matches any of the texts, ignoring case and surrounding blanks: a
// text matches when it contains the query or holds its letters in the same order (so "zs"
// finds "zhang san"). A blank query matches nothing.
bool dskFuzzyHit(const QString &query, const QStringList &texts);

} // namespace orvane

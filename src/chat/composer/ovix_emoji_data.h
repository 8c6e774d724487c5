#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// A fixed emoji category of the panel.
struct OvixEmojiCategory
{
    QString key;
    QString label;
    QStringList emoji;
};

// The eight built-in categories, in panel order; "common" comes first.
const QList<OvixEmojiCategory> &ovixEmojiCategories();

} // namespace orvane

#pragma once

#include <QString>

namespace orvane {

class DevDatabase;

// A friendship that ends takes each side out of every tag of the other.
void contactTagsForgetFriendship(DevDatabase &db, const QString &a, const QString &b);

} // namespace orvane

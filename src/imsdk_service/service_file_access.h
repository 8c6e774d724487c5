#pragma once

#include "imsdk_service/service_files.h"

#include <QString>

namespace orvane {

class ImServiceSide;

// The stored file at the address when the signed-in account may have it. A file that a
// message carries goes to its uploader and to whoever may read such a message (either side
// of a one-to-one conversation, a team's members by the service's one membership test). A
// file no message carries (a moment's or a board's picture, whose readers the product API
// decides) goes to any signed-in account that holds its address. None otherwise, so that a
// file the account may not have looks the same as one that does not exist.
const ServiceFiles::File *fileForAccount(ImServiceSide &service, const QString &account, const QString &url);

} // namespace orvane

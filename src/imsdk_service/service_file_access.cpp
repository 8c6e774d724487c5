/*
 * Looks up a stored file and hands it out only when the account uploaded it, no message carries
 * it, or the account may read a message that does.
 */
#include "imsdk_service/service_file_access.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"

namespace orvane {

const ServiceFiles::File *fileForAccount(ImServiceSide &service, const QString &account, const QString &url)
{
    if (account.isEmpty())
        return nullptr;
    const ServiceFiles::File *file = service.files().find(url);
    if (!file)
        return nullptr;
    // The key comes from the stored file's address, not from the one asked with.
    const QString key = ServiceFiles::keyOf(file->url);
    const ServiceMessages &messages = service.messages();
    if (file->uploader == account || !messages.carriesFile(key) || messages.fileReadableBy(account, key))
        return file;
    return nullptr;
}

} // namespace orvane

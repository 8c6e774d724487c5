/*
 * Gives a signed-in client an upload token with the path to use it on, and finds the thumbnail of
 * a stored image. The token is asked for by client id, so it hangs on the login and not just on
 * the account.
 */
#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/wire_session.h"

namespace orvane {

namespace {

WireAnswer wireFilesUploadToken(const WireCall &call)
{
    const QString token = call.service.sessions().issueUploadToken(call.clientId);
    // An empty token is taken to mean that the client has no session any more.
    if (token.isEmpty())
        return WireAnswer::failure(nimcode::kNotLoggedIn, nimcode::notLoggedInText());
    return WireAnswer::success(Json{{"token", utf8(token)}, {"url", kWireUploadPath}});
}

WireAnswer wireFilesThumbUrl(const WireCall &call)
{
    QString url;
    NimSize size;
    if (!wireNeed(call.params, "url", url) || !wireNeed(call.params, "width", size.width)
        || !wireNeed(call.params, "height", size.height))
        return wireBadParams();
    // No result is answered as a wrong parameter, because the url itself was not one the storage
    // could use.
    const auto thumb = call.service.files().thumbnailUrl(url, size);
    if (!thumb)
        return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("not an image of this storage"));
    return WireAnswer::success(toWire(*thumb));
}

} // namespace

WireMethods wireFileMethods()
{
    return {
        {"files.uploadToken", NimOp::CreateUploadFileTask, wireFilesUploadToken},
        {"files.thumbUrl", NimOp::ImageThumbUrl, wireFilesThumbUrl},
    };
}

} // namespace orvane

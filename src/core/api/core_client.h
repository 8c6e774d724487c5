#pragma once

#include "core/api/auth_api.h"
#include "core/api/contact_tag_api.h"
#include "core/api/conversation_api.h"
#include "core/api/favourite_api.h"
#include "core/records/file_upload.h"
#include "core/api/friend_api.h"
#include "core/api/moment_api.h"
#include "core/api/profile_api.h"
#include "core/api/radar_notice_feedback_api.h"
#include "core/api/team_api.h"
#include "core/base/json.h"

#include <QString>
#include <memory>

namespace orvane {

// Every operation of the product server, grouped by concern. The client keeps no session:
// operations that need authorisation take the session token as an argument and send it as a
// bearer token.
class CoreClient : public AuthApi,
                   public ConversationApi,
                   public FriendApi,
                   public ContactTagApi,
                   public ProfileApi,
                   public MomentApi,
                   public TeamApi,
                   public FavouriteApi,
                   public RadarNoticeFeedbackApi
{
public:
    ~CoreClient() override = default;

    // A server-relative address made absolute against the API base.
    virtual QString absoluteUrl(const QString &path) const = 0;
    // Drops this instance's connections; calls in flight fail as transport failures.
    virtual void resetTransport() = 0;

    // File upload.
    // Multipart upload of one file on a client of its own; onProgress gets the share of the
    // file handed to the request (0 to 1), one report per 64 KiB slice.
    virtual QCoro::Task<FileUploadResult> uploadFile(QString token, QByteArray bytes, QString fileName,
                                                     QString contentType, UploadProgress onProgress) = 0;

};

// A new client for the API base; installs the process-wide notice watches once.
std::shared_ptr<CoreClient> createCoreClient(const QString &apiBase);

// The platform hook of the connectivity recovery.
void resetCoreTransport(CoreClient &client);

} // namespace orvane

#pragma once

namespace orvane {

class DevRouter;
struct DevContext;

// The route groups of the product API, one file group each.
void addAuthRoutes(DevRouter &router, DevContext &context);         // sign-in, registration, reset, QR, IM token
void addFileRoutes(DevRouter &router, DevContext &context);         // uploads and public downloads
void addConversationRoutes(DevRouter &router, DevContext &context); // conversations and messages
void addFriendRoutes(DevRouter &router, DevContext &context);       // people, friends, requests
void addProfileRoutes(DevRouter &router, DevContext &context);      // profile, user card, limits, push, stickers
void addFavouriteRoutes(DevRouter &router, DevContext &context);    // favourites
void addTeamRoutes(DevRouter &router, DevContext &context);         // teams and their side records
void addMomentRoutes(DevRouter &router, DevContext &context);       // moments
void addSensitiveRoutes(DevRouter &router, DevContext &context);    // the sensitive-word list
void addUpdateRoutes(DevRouter &router, DevContext &context);       // the latest release per platform and channel
void addHiddenRecordRoutes(DevRouter &router, DevContext &context); // the account's hidden conversations
void addContactTagRoutes(DevRouter &router, DevContext &context);   // the account's tags of friends
void addRadarRoutes(DevRouter &router, DevContext &context);        // people nearby
void addNoticeRoutes(DevRouter &router, DevContext &context);       // the operators' notices
void addFeedbackRoutes(DevRouter &router, DevContext &context);     // the users' feedback
void addMapRoutes(DevRouter &router, DevContext &context);          // stand-in map images and marker pages

} // namespace orvane

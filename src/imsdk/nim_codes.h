#pragma once

#include <QString>

// The result codes of the IM service that callers branch on. The generic ones follow the
// service's HTTP-like numbering; the six-digit ones belong to one service area each.
namespace orvane::nimcode {

inline constexpr int kOk = 200;
inline constexpr int kForbidden = 403;          // the account may not do this (also: cloud conversations off)
inline constexpr int kNotFound = 404;           // no such account, team, message, file or task
inline constexpr int kNotConnected = 408;       // signed in from local data, the service is not reachable
inline constexpr int kParameterInvalid = 414;   // a malformed or missing argument
inline constexpr int kTooFrequent = 416;        // the service's rate limit refused the call
inline constexpr int kAlreadyExists = 417;      // the conversation (or item) is already there
inline constexpr int kCancelled = 499;          // the caller cancelled the running task
inline constexpr int kServerError = 500;
inline constexpr int kUnavailable = 503;        // no IM service can be reached from this program

inline constexpr int kInvalidToken = 102302;
inline constexpr int kAccountNotFound = 102404;
inline constexpr int kNotInitialized = 190001;
inline constexpr int kNotLoggedIn = 190002;
inline constexpr int kConversationNotFound = 191006;

inline constexpr int kRevokeNoPermission = 107303;
inline constexpr int kRevokeWindowPassed = 107314;
inline constexpr int kRevokeNotOwnMessage = 107315;
inline constexpr int kMessageNotInCloud = 107335;

inline constexpr int kTeamNickOfManager = 109305;
inline constexpr int kTeamNickOfOwner = 109314;
inline constexpr int kTeamMemberNotFound = 109404;
inline constexpr int kTeamNickNoPermission = 109432;
inline constexpr int kTeamNickRejected = 109451;

// The not-ready texts that the bridge recognises in failures.
inline QString notInitializedText() { return QStringLiteral("NIM SDK not initialized"); }
inline QString notLoggedInText() { return QStringLiteral("no logined"); }
// What the program's own instance answers to every sign-in while no IM service is reachable.
inline QString unavailableText() { return QStringLiteral("IM 服务暂不可用：本程序尚未接入即时通讯服务"); }
// A sign-in whose IM service cannot be reached (503).
inline QString unreachableText() { return QStringLiteral("IM 服务暂不可用：连接不上即时通讯服务"); }

} // namespace orvane::nimcode

#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// The protocol between IM clients and the IM service (see PROTOCOL.md beside this file).
inline constexpr int kWireProtocolVersion = 1;
// The largest text frame either side accepts; file bytes travel over HTTP instead.
inline constexpr qsizetype kWireMaxFrameBytes = 1 << 20;
// The largest file body either side moves over HTTP (uploads and downloads): 100 MiB, room
// for a video message.
inline constexpr qint64 kWireMaxFileBytes = qint64(100) << 20;

// The answer to one request: a code as the SDK layer knows it (200 success) and its data.
struct WireAnswer
{
    int code = 200;
    QString desc;
    Json data;

    bool ok() const { return code == 0 || code == 200; }
    static WireAnswer success(Json data = Json::object());
    static WireAnswer failure(int code, QString desc);
};

// One frame as it travels, either way.
struct WireFrame
{
    enum class Kind { Request, Answer, Push };
    Kind kind = Kind::Request;
    qint64 id = 0;      // request and answer
    QString name;       // the request's method or the push's event
    Json body;          // the request's params or the push's data
    WireAnswer answer;  // answer only
};

QByteArray wireRequestText(qint64 id, const QString &method, const Json &params);
QByteArray wireAnswerText(qint64 id, const WireAnswer &answer);
QByteArray wirePushText(const QString &event, const Json &data);

// Reads one text frame of the other side. None, with the reason in `error`, for anything
// that is not a well-formed frame: not JSON, too deep, too large, wrong member types.
std::optional<WireFrame> parseWireFrame(const QByteArray &text, QString *error = nullptr);

} // namespace orvane

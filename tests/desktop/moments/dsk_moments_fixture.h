#pragma once

#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "desktop/shell/dsk_boards.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "manual_time.h"
#include "run_task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvane::test {

inline const QString kTimelineRoute = QStringLiteral("GET /api/v1/moments/timeline");

// A moment as the server writes it; `more` adds keys or repeats them (the later value wins).
inline QByteArray momentJson(qint64 id, const QByteArray &accid = "u2", const QByteArray &more = {})
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"text":"动态 )" + QByteArray::number(id)
           + R"(","visibility":"public","author":{"accid":")" + accid + R"(","nickname":"昵称)" + accid
           + R"("},"like_count":0,"comment_count":0,"created_at":"2026-03-01T10:00:00Z")" + more + "}";
}

inline QByteArray momentCommentJson(qint64 id, const QByteArray &accid, const QByteArray &text)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"text":")" + text + R"(","author":{"accid":")" + accid
           + R"(","nickname":"评)" + accid + R"("},"created_at":"2026-03-01T11:00:00Z"})";
}

// {"items":[…]} with a next cursor when given.
inline FakeReply momentsPage(const QList<QByteArray> &items, std::optional<qint64> next = std::nullopt)
{
    QByteArray data = R"({"items":[)" + QByteArrayList(items).join(',') + "]";
    if (next)
        data += R"(,"next_cursor":)" + QByteArray::number(*next);
    return FakeReply::ok(data + "}");
}

inline FakeReply momentsFail(int status, const QByteArray &message = "失败")
{
    return FakeReply::json(status, R"({"code":)" + QByteArray::number(status) + R"(,"message":")" + message + "\"}");
}

// An uploader that answers at once: a scripted failure for the file names listed, else a URL
// made from the name; the progress it reports is 0.5 then 1.
class FakeMomentUploader final : public NimUploader
{
public:
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress) override
    {
        calls.append({fileName, key, isImage, bytes.size()});
        if (onProgress)
            onProgress(0.5);
        if (failing.contains(fileName))
            throw StateError(QStringLiteral("上传失败"));
        NimUploadMeta meta;
        meta.url = QStringLiteral("https://files.example.invalid/") + fileName;
        meta.thumbUrl = meta.url + QStringLiteral("?thumb");
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        throw StateError(QStringLiteral("unused"));
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    struct Call
    {
        QString fileName;
        QString key;
        bool isImage;
        qsizetype size;
    };
    QList<Call> calls;
    QStringList failing;
};

// The product server on loopback and a board signed in as "me".
struct MomentsServer
{
    MomentsServer()
    {
        board.client = core;
        board.session = SessionInfo{QStringLiteral("me"), QStringLiteral("tok")};
        board.uploader = uploader;
    }
    // Calls still on their way hold the client, whose clock is ours: let them end first.
    ~MomentsServer()
    {
        board = DskMomentsBoard();
        spinUntil([this] { return core.use_count() == 1; }, std::chrono::seconds(5));
    }

    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::shared_ptr<FakeMomentUploader> uploader = std::make_shared<FakeMomentUploader>();
    DskMomentsBoard board;
};

} // namespace orvane::test

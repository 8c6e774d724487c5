#pragma once

#include "core/base/json.h"
#include "devserver/server/dev_router.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvane {

struct DevContext;

// What the moment routes share: who may see a moment and how it is written out.
class MomentDesk
{
public:
    explicit MomentDesk(DevContext &context);

    DevContext &context;
    qint64 nowMs() const;

    struct Post
    {
        qint64 id = 0;
        QString author;
        QString text;
        QString visibility;
        Json media = Json::array();
        qint64 createdAt = 0;
    };
    std::optional<Post> post(qint64 id) const;
    // The author sees every own moment; friends see the public ones; nobody else sees any.
    bool maySee(const Post &post, const QString &viewer) const;
    // The moment when `viewer` may see it; 404 otherwise, so hidden moments look like none.
    Post visiblePost(const QString &idText, const QString &viewer) const;

    Json authorJson(const QString &accid) const;
    Json commentJson(qint64 id, qint64 momentId, const QString &author, const QString &text, qint64 createdAt) const;
    Json postJson(const Post &post, const QString &viewer) const;
};

void addMomentCommentRoutes(DevRouter &router, const std::shared_ptr<MomentDesk> &desk);
void addMomentUnreadRoute(DevRouter &router, const std::shared_ptr<MomentDesk> &desk);

} // namespace orvane

#pragma once

#include "core/records/auth_records.h"
#include "core/records/contact_tag.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// Creates a tag of the user's; the call holds the client, so the page that asked may go.
QCoro::Task<ContactTag> createContactTag(std::shared_ptr<CoreClient> client, QString token, QString name);
// A created tag a list takes in: one the server numbered, under no reserved name.
bool isTakeableContactTag(const ContactTag &tag);

// The user's contact tags as the tags list page shows them: the visible tags with their
// member counts, loading and the last load's failure. Answers that arrive after it is gone,
// or after a newer load started, change nothing.
class ContactTagsState final : public QObject
{
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("分组标签加载失败");

    ContactTagsState(std::shared_ptr<CoreClient> client, SessionInfo session, QObject *parent = nullptr);

    // Loads the tags again; the reserved tag is left out.
    QCoro::Task<void> load();
    // Creates a tag on the server (the name dialog's submit).
    QCoro::Task<ContactTag> create(QString name);
    // Takes a tag the server just created into the list; false (and nothing added) for the
    // reserved name or a tag without an id.
    bool takeCreated(const ContactTag &tag);

    const QList<ContactTag> &tags() const { return tags_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    QList<ContactTag> tags_;
    bool loading_ = true;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};

} // namespace orvane

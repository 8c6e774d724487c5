#pragma once

#include "core/records/auth_records.h"
#include "core/records/contact_tag.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// Saves the chosen tag ids of one friend; fails with the server's failure. It must not be a
// coroutine lambda: its captures would dangle while the save runs.
using ContactTagAssignSave = std::function<QCoro::Task<void>(QList<qint64> tagIds)>;

// The tags of one friend as checkboxes: the user's visible tags, the ticked ids, creating a
// tag and handing the choice to the caller's save. Saving is possible only after the tags were
// loaded: without them the choice would be empty and the save would take every tag off the
// friend. Answers that arrive after it is gone change nothing.
class ContactTagAssignState final : public QObject
{
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("分组标签加载失败");
    static inline const QString kSaveFailed = QStringLiteral("分组标签没有保存");

    ContactTagAssignState(std::shared_ptr<CoreClient> client, SessionInfo session, QList<qint64> selected,
                          ContactTagAssignSave save, QObject *parent = nullptr);

    // Loads the tags; a given id the server no longer lists leaves the selection.
    QCoro::Task<void> load();
    void toggle(qint64 tagId);
    // Creates a tag on the server (the name dialog's submit).
    QCoro::Task<ContactTag> create(QString name);
    // Takes a created tag into the list, ticked; false for the reserved name or no id.
    bool takeCreated(const ContactTag &tag);
    // The ticked ids of the loaded tags, in list order.
    QList<qint64> chosenIds() const;
    // Hands the choice to the save action; true once it is saved. Nothing (false) while it
    // cannot save.
    QCoro::Task<bool> save();

    const QList<ContactTag> &tags() const { return tags_; }
    bool isSelected(qint64 tagId) const { return selected_.contains(tagId); }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::optional<QString> &error() const { return error_; }
    bool canSave() const { return loaded_ && !loading_ && !saving_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    QSet<qint64> selected_;
    ContactTagAssignSave save_;
    QList<ContactTag> tags_;
    bool loading_ = true;
    bool loaded_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
};

} // namespace orvane

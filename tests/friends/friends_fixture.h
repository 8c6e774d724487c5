/*
 * Gives the friends page tests helpers that pump the event loop and send input, and a fixture
 * joining a loopback HTTP server, a real client and a window with a page stack. The constructor
 * registers route handlers that answer from the fixture's own fields when a request arrives, so a
 * test can change tags, friends or a canned reply at run time and the next request sees it. Pages
 * reach those handlers through the client, and a test reads the outcome through find(), toasts()
 * and requests(). Queued work moves only while the event loop runs, which is why the input helpers
 * end by pumping it.
 */
#pragma once

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "friends/friend_screens.h"
#include "run_task.h"
#include "shot_font.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {

inline void friendsPump()
{
    // Handling one event can post another, so a single pass may stop halfway through a chain;
    // eight passes let short chains settle. Nothing here waits for time to pass, so a server reply
    // still needs a wait on a condition.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        // What went with deleteLater() goes now, as the program's loop would take it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sends the click straight to the widget, whatever may lie over it. The assertion leaves only this
// helper: after a null widget the calling test records a failure and carries on.
inline void friendsClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    friendsPump();
}

// Two clicks as the window system delivers them: press, release, press (a double click),
// release, each routed by where it lands.
inline void friendsDoubleClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    // The events go to the native window and need its coordinates, so the widget's centre is
    // mapped to the top-level widget. The native handle is there because the fixture shows the
    // window in its constructor.
    QWidget *top = widget->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, widget->rect().center()));
    friendsPump();
}

// Types the text into the field as one key press carrying it, as an input method commits.
inline void friendsType(QWidget *field, const QString &text)
{
    // A line edit inserts the event's text whatever the key code is, so characters without a key
    // of their own, such as 小王, arrive together.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
    friendsPump();
}

// QJsonDocument takes an array or an object, hence the two branches. A value that is neither, such
// as a string or null, comes out as {}.
inline QByteArray friendsJson(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The friends list and the members of a tag share this shape.
inline QJsonObject friendJson(const QString &accid, const QString &nickname)
{
    return QJsonObject{{QStringLiteral("accid"), accid}, {QStringLiteral("nickname"), nickname}};
}

// A loopback product server that keeps contact tags as the real one does (own tags, friends
// as members, ids from 10 up), a window with a page stack to push the pages on, and the
// client and session the pages are given.
class FriendsFixture : public ::testing::Test
{
protected:
    // One tag in the server's memory. The member count in replies is derived from the list and not
    // stored.
    struct ServerTag
    {
        qint64 id = 0;
        QString name;
        QStringList members; // account ids
    };

    // Leaves ids 1 to 9 for tags that a test puts into the list itself, so that a created tag does
    // not collide with them.
    static constexpr qint64 kFirstNewId = 10;

    FriendsFixture()
    {
        // The stack gets a plain root page first, so the page under test sits at depth 2 and
        // popping it brings the depth back to 1.
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        window.show();
        server.on(QStringLiteral("GET /api/v1/friends/tags"),
                  [this](const RecordedRequest &) { return tagsFail ? failure() : FakeReply::ok(tagsJson()); });
        server.on(QStringLiteral("POST /api/v1/friends/tags"), [this](const RecordedRequest &request) {
            // A canned reply stands in for the whole creation: no tag is stored and no id is used
            // up.
            if (createReply)
                return *createReply;
            ServerTag tag{nextId++, nameOf(request), {}};
            tags.append(tag);
            return FakeReply::ok(friendsJson(tagJson(tag)));
        });
        server.on(QStringLiteral("GET /api/v1/friends"), [this](const RecordedRequest &) {
            QJsonArray items;
            for (const auto &[accid, nickname] : std::as_const(friends))
                items.append(friendJson(accid, nickname));
            // The query is ignored and has_more is false, so the whole list goes out as a single
            // page.
            return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("items"), items},
                                                          {QStringLiteral("has_more"), false}}));
        });
        // Routes are matched by full path, so each id needs its own. Ids 1 to 19 are served, which
        // leaves room for ten created tags, 10 to 19; a test that creates more must raise the
        // bound.
        for (qint64 id = 1; id < 20; ++id)
            serveTag(id);
    }

    ~FriendsFixture() override
    {
        // A call still held answers now, so that no frame outlives the test.
        server.answerHeld(FakeReply::json(503, "{}"));
        friendsPump();
        // The stack goes while the window, client and server still exist. A derived fixture that
        // deletes it earlier must set the pointer to null, which turns this delete into a no-op;
        // otherwise the stack would be deleted twice.
        delete stack;
        friendsPump();
    }

    // The msg text shows up in the page's load error, so tests that compare that wording depend on
    // it.
    static FakeReply failure() { return FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"); }

    // Handlers look the tag up by id on each request, so the routes can be registered before the
    // tag exists. An unknown id gets a 404 from GET, PUT and PATCH, while DELETE still answers ok.
    void serveTag(qint64 id)
    {
        const QString path = QStringLiteral("/api/v1/friends/tags/") + QString::number(id);
        server.on(QStringLiteral("GET ") + path + QStringLiteral("/members"), [this, id](const RecordedRequest &) {
            if (membersFail)
                return failure();
            ServerTag *tag = serverTag(id);
            return tag ? FakeReply::ok(friendsJson(membersJson(*tag))) : FakeReply::json(404, "{}");
        });
        server.on(QStringLiteral("PUT ") + path + QStringLiteral("/members"), [this, id](const RecordedRequest &request) {
            ServerTag *tag = serverTag(id);
            if (!tag)
                return FakeReply::json(404, "{}");
            // A PUT replaces the whole member list, so ids absent from the body are dropped.
            tag->members.clear();
            const QJsonArray ids = QJsonDocument::fromJson(request.body).object().value("friend_ids").toArray();
            // The request carries numeric ids while the fixture keeps account ids: 7 becomes
            // "ov7".
            for (const QJsonValue &userId : ids)
                tag->members.append(QStringLiteral("ov") + QString::number(userId.toInteger()));
            return FakeReply::ok(friendsJson(membersJson(*tag)));
        });
        server.on(QStringLiteral("PATCH ") + path, [this, id](const RecordedRequest &request) {
            ServerTag *tag = serverTag(id);
            if (!tag)
                return FakeReply::json(404, "{}");
            // Checked after the lookup, so a missing tag is a 404 even with a canned reply set,
            // and the canned reply leaves the stored name as it was.
            if (renameReply)
                return *renameReply;
            tag->name = nameOf(request);
            return FakeReply::ok(friendsJson(tagJson(*tag)));
        });
        server.on(QStringLiteral("DELETE ") + path, [this, id](const RecordedRequest &) {
            tags.removeIf([id](const ServerTag &tag) { return tag.id == id; });
            return FakeReply::ok();
        });
    }

    // The pointer leads into the tags list and holds only until a tag is added or removed, so look
    // it up again after either.
    ServerTag *serverTag(qint64 id)
    {
        for (ServerTag &tag : tags)
            if (tag.id == id)
                return &tag;
        return nullptr;
    }

    // A body that is not JSON, or has no name string, gives an empty name.
    static QString nameOf(const RecordedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object().value("name").toString();
    }

    static QJsonObject tagJson(const ServerTag &tag)
    {
        return QJsonObject{{QStringLiteral("id"), tag.id},
                           {QStringLiteral("name"), tag.name},
                           {QStringLiteral("member_count"), int(tag.members.size())}};
    }

    QByteArray tagsJson() const
    {
        QJsonArray list;
        for (const ServerTag &tag : tags)
            list.append(tagJson(tag));
        return friendsJson(list);
    }

    QJsonArray membersJson(const ServerTag &tag) const
    {
        QJsonArray list;
        for (const QString &accid : tag.members)
            list.append(friendJson(accid, nicknameOf(accid)));
        return list;
    }

    // Nicknames come from the friends list at reply time. A member who is not in it appears under
    // the account id.
    QString nicknameOf(const QString &accid) const
    {
        for (const auto &[id, nickname] : friends)
            if (id == accid)
                return nickname;
        return accid;
    }

    // No login takes place: the session is written by hand, and the handlers in this fixture do
    // not look at the token.
    FriendScreens screens() const
    {
        FriendScreens screens;
        screens.client = client;
        screens.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        screens.collation = QStringLiteral("zh");
        return screens;
    }

    // Pushes the page and lets it load.
    template<typename Page>
    Page *push(Page *page)
    {
        // The new page is pushed before the previous push's handle is replaced, so a test may call
        // this again after popping the first page.
        pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("page")}));
        friendsPump();
        return page;
    }

    // Searches the whole window, not just the top page, and gives null when no child has both the
    // name and the type.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    QWidget *top() const { return stack->top() ? stack->top()->page() : nullptr; }

    // The texts of the toasts on the window.
    QStringList toasts() const
    {
        QStringList texts;
        // The toast has no meta-object of its own: findChildren would take any widget for one.
        for (const QWidget *shown : window.findChildren<QWidget *>()) {
            const auto *toast = dynamic_cast<const OvixToast *>(shown);
            // A toast already on its way out is skipped, so a test sees just the messages still
            // standing.
            if (toast && !toast->leaving())
                texts.append(toast->text());
        }
        return texts;
    }

    // Types into the open name dialog and presses its save button.
    void submitName(const QString &name)
    {
        auto *field = find<QLineEdit>(QStringLiteral("tagName-input"));
        ASSERT_TRUE(field);
        // Selecting first makes the typed text replace what the field holds instead of adding to
        // it.
        field->selectAll();
        friendsType(field, name);
        friendsClick(find(QStringLiteral("tagName-save")));
    }

    // The route is written as for server.on(), method, space and path. Query strings play no part,
    // so calls that differ only there are counted together.
    int requests(const QString &route) const { return server.count(route); }

    // Must stay declared before the client, whose initializer asks for the server's address.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    QList<ServerTag> tags;
    QList<std::pair<QString, QString>> friends;
    qint64 nextId = kFirstNewId;
    bool tagsFail = false;
    bool membersFail = false;
    // Copied and not consumed: once set, it answers every creation until the test resets it. The
    // rename reply works the same way.
    std::optional<FakeReply> createReply;
    std::optional<FakeReply> renameReply;
    QWidget window;
    PageStack *stack = nullptr;
    std::unique_ptr<Started<QVariant>> pushed;
};

} // namespace orvane::test

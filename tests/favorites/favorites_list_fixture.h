/*
 * Gives the favourites tests a scripted list server, a window with a page stack and helpers that
 * click and read like a user. A test sets count or pageReplies, calls open(), acts through click()
 * or clickRow(), and then checks the page state, the request log or toasts(). The list route looks
 * at those two fields on each request, so changing them between loads changes the next reply. The
 * helpers that act end with favoritesPump(), so that effects passing through the event queue have
 * happened when they return.
 */
#pragma once

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "favorites/list/favorite_list_model.h"
#include "favorites/list/favorites_list_state.h"
#include "favorites/list/favorites_page.h"
#include "run_task.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {

// Runs several rounds because handling one event may post another. It waits for no condition, so
// anything that needs a certain outcome goes through spinUntil().
inline void favoritesPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions queued when no event loop is running, so they
        // are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A loopback product server holding `count` favourites (ids from 1, kinds in turn) that it
// pages by offset cursor, 20 at a time; a window with a page stack the list is pushed on.
class FavoritesListFixture : public ::testing::Test
{
protected:
    FavoritesListFixture()
    {
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        window.show();
        server.on(QStringLiteral("GET /api/v1/favorites"), [this](const RecordedRequest &request) {
            // Scripted replies go out first, one for each request; once they are used up the
            // generated list takes over again.
            if (!pageReplies.isEmpty())
                return pageReplies.takeFirst();
            const QString kind = request.query.queryItemValue(QStringLiteral("fav_type"));
            QList<int> ids;
            for (int id = 1; id <= count; ++id)
                if (kind.isEmpty() || kindOf(id) == kind)
                    ids.append(id);
            // A missing cursor reads as 0, which is the first page.
            const int from = request.query.queryItemValue(QStringLiteral("cursor")).toInt();
            QJsonArray items;
            for (int i = from; i < qMin(int(ids.size()), from + 20); ++i)
                items.append(itemJson(ids[i]));
            QJsonObject reply{{QStringLiteral("items"), items}};
            // With 45 favourites, cursor 0 gives ids 1 to 20 and next_cursor 20, cursor 20 gives
            // 21 to 40 and next_cursor 40, and cursor 40 gives 41 to 45 with no cursor, since 60
            // is not below 45.
            if (from + 20 < ids.size())
                reply.insert(QStringLiteral("next_cursor"), from + 20);
            return FakeReply::ok(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        });
    }

    ~FavoritesListFixture() override
    {
        // Answers what a test left hanging, so the calls waiting for it can end before the stack
        // goes. The stack is deleted by hand while client, server and pushed still exist.
        server.answerHeld(FakeReply::json(503, "{}"));
        favoritesPump();
        delete stack;
        favoritesPump();
    }

    static QString kindOf(int id)
    {
        static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("link"), QStringLiteral("image"),
                                          QStringLiteral("file")};
        // Ids 1 to 4 are text, link, image and file, and 5 is text again. Ids must start at 1, or
        // the index turns negative.
        return kinds[(id - 1) % kinds.size()];
    }

    static QJsonObject itemJson(int id)
    {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("fav_type"), kindOf(id)},
                           {QStringLiteral("title"), QStringLiteral("收藏 %1").arg(id)},
                           {QStringLiteral("content"), QStringLiteral("内容 %1").arg(id)},
                           {QStringLiteral("url"), QStringLiteral("https://example.com/%1").arg(id)},
                           {QStringLiteral("created_at"), QStringLiteral("2026-05-04T08:09:10Z")}};
    }

    // With wait, returns once the first load has ended, whether it succeeded or failed. Without
    // it, the caller gets the page possibly still loading.
    FavoritesPage *open(FavoritesPageSeams seams = {}, bool wait = true)
    {
        page = new FavoritesPage(client, SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")}, std::move(seams));
        // Kept in a member so that the started push outlives this function.
        pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("favorites")}));
        favoritesPump();
        if (wait) {
            EXPECT_TRUE(spinUntil([this] { return !page->state()->loading(); }));
            favoritesPump();
        }
        return page;
    }

    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests())
            if (request.method == "GET" && request.path == QStringLiteral("/api/v1/favorites"))
                found.append(request);
        return found;
    }

    // Returns void because ASSERT_TRUE can only be used in a void function; a failure leaves this
    // helper, not the calling test.
    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        favoritesPump();
    }

    // A click on the row of the favourite, at `where` inside it (its middle when none).
    void clickRow(qint64 id, std::optional<QPoint> where = std::nullopt)
    {
        const QRect rect = page->rowRect(id);
        ASSERT_FALSE(rect.isEmpty()) << id;
        // An item view takes its mouse events on the viewport, so a click sent to the list itself
        // would miss the row.
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, where.value_or(rect.center()));
        favoritesPump();
    }

    // Null means either that no widget has this name or that it is of another type.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        // Painted controls carry no meta-object of their own: found as widgets, then cast.
        return dynamic_cast<T *>(window.findChild<QWidget *>(key));
    }

    QStringList toasts() const
    {
        QStringList texts;
        for (const QWidget *shown : window.findChildren<QWidget *>()) {
            const auto *toast = dynamic_cast<const OvixToast *>(shown);
            // A toast on its way out is skipped, so that an old message is not taken for a current
            // one.
            if (toast && !toast->leaving())
                texts.append(toast->text());
        }
        return texts;
    }

    FakeServer server;
    // Needs the address of server, which therefore has to be declared above it.
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    int count = 0;
    QList<FakeReply> pageReplies;
    QWidget window;
    PageStack *stack = nullptr;
    FavoritesPage *page = nullptr;
    std::unique_ptr<Started<QVariant>> pushed;
};

} // namespace orvane::test

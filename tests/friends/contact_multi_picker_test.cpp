/*
 * Drives the multi-select friend picker inside a small host page, mostly with mouse and key
 * events, and compares what it lists, ticks and reports with the friends and replies a test sets
 * up. The picker reports a whole new selection through a callback; the host records it and, unless
 * told otherwise, hands it straight back, which is what moves the ticks. Friends and prepared
 * replies have to be in place before the picker is opened, because opening starts the load. The
 * last test deletes the picker while its request is held, so the host reaches it only through a
 * guarded pointer.
 */
#include "friends_fixture.h"

#include "friends/contact_multi_picker.h"
#include "friends/contact_multi_picker_list.h"
#include "shot.h"

#include <QListView>
#include <QVBoxLayout>

namespace orvane::test {
namespace {

// The picker embedded in a page that keeps the selection, as the create-team page does: every
// reported change is stored and handed back.
class ContactMultiPickerTest : public FriendsFixture
{
protected:
    // Returns once the load has ended, in a list or in an error. A test that holds the first reply
    // passes wait = false, since the wait could not succeed while the picker is still loading.
    ContactMultiPicker *open(QStringList selected = {}, bool enabled = true, bool wait = true)
    {
        ContactMultiPickerArgs args;
        args.client = client;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.selected = std::move(selected);
        args.enabled = enabled;
        args.changed = [this](const QList<FriendInfo> &picked) {
            QStringList ids;
            for (const FriendInfo &person : picked)
                ids.append(person.accid);
            reports.append(ids);
            // With keepSelection off the report is only recorded, so the picker goes on showing
            // the selection it was given. The guarded pointer is null until the constructor has
            // returned and again once the picker is deleted.
            if (keepSelection && picker)
                picker->setSelected(ids);
        };
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        picker = new ContactMultiPicker(std::move(args));
        column->addWidget(picker);
        column->addStretch(1);
        push(page);
        // EXPECT and not ASSERT: a fatal gtest assertion returns no value, and this method has to
        // return a pointer.
        if (wait)
            EXPECT_TRUE(spinUntil([this] { return picker && !picker->state()->loading(); }));
        friendsPump();
        return picker;
    }

    // Reads through the model in row order, so a comparison covers order and filtering too, even
    // for rows scrolled out of view.
    QStringList rowIds() const
    {
        QStringList ids;
        for (int i = 0; i < picker->model()->rowCount(); ++i)
            ids.append(picker->model()->index(i).data(ContactPickModel::AccidRole).toString());
        return ids;
    }

    // An id without a row also reads as false, because its index is invalid and holds no data.
    // False therefore means "unticked" only for an id that is listed.
    bool checked(const QString &accid) const
    {
        return picker->model()->index(picker->model()->rowOf(accid)).data(ContactPickModel::CheckedRole).toBool();
    }

    void clickRow(const QString &accid)
    {
        const int row = picker->model()->rowOf(accid);
        ASSERT_GE(row, 0) << accid.toStdString();
        QListView *list = picker->list();
        // visualRect is in viewport coordinates, so the row has to be scrolled into view first or
        // the click would land outside the list.
        list->scrollTo(picker->model()->index(row));
        friendsPump();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(picker->model()->index(row)).center());
        friendsPump();
    }

    QPointer<ContactMultiPicker> picker;
    QList<QStringList> reports;
    bool keepSelection = true;
};

TEST_F(ContactMultiPickerTest, EachFriendIsListedOnceAndTheSignedInAccountNever)
{
    // Six entries make three rows. ov1 is the session's own account, the second ov2 repeats the
    // first, and an id of blanks names no account. The first ov2 wins with its name as well, as
    // the display text below shows.
    friends = {{QStringLiteral("ov2"), QStringLiteral("阿明")}, {QStringLiteral("ov1"), QStringLiteral("我自己")},
               {QStringLiteral("ov3"), QStringLiteral("Bella")}, {QStringLiteral("ov2"), QStringLiteral("阿明又来")},
               {QStringLiteral("  "), QStringLiteral("空账号")},  {QStringLiteral("ov45"), QStringLiteral("小红")}};
    open({QStringLiteral("ov3")});
    // This picker sends no collation, unlike the contacts directory, whose reads carry one.
    EXPECT_FALSE(server.last().query.hasQueryItem(QStringLiteral("collation")));
    EXPECT_EQ(rowIds(), (QStringList{QStringLiteral("ov2"), QStringLiteral("ov3"), QStringLiteral("ov45")}));
    EXPECT_EQ(picker->model()->index(0).data(Qt::DisplayRole).toString(), QStringLiteral("阿明"));
    EXPECT_EQ(picker->model()->index(0).data(ContactPickModel::KeyRole).toString(), QStringLiteral("contactPick-ov2"));
    EXPECT_EQ(picker->model()->index(0).data(ContactPickModel::CheckKeyRole).toString(),
              QStringLiteral("contactPickCheck-ov2"));
    EXPECT_TRUE(checked(QStringLiteral("ov3")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-title"))->text(), QStringLiteral("选择群聊中的朋友"));
    EXPECT_EQ(picker->list()->height(), ContactMultiPicker::kListHeight);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_contact_multi_picker.png")));

    // The filter matches the name or the account id, in any case; it never reads again.
    const int reads = requests(QStringLiteral("GET /api/v1/friends"));
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("bel"), {QStringLiteral("ov3")}},
        {QStringLiteral(" OV4 "), {QStringLiteral("ov45")}},
        {QStringLiteral("阿明又"), {}}, // the repeat is not listed, not even by its own name
        {QStringLiteral("我自己"), {}},
        {QString(), {QStringLiteral("ov2"), QStringLiteral("ov3"), QStringLiteral("ov45")}},
    };
    for (const auto &[filter, ids] : cases) {
        picker->filterField()->setText(filter);
        friendsPump();
        EXPECT_EQ(rowIds(), ids) << filter.toStdString();
        EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-empty"))->isVisible(), ids.isEmpty());
    }
    picker->filterField()->setText(QStringLiteral("nobody"));
    friendsPump();
    EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-empty"))->text(), QStringLiteral("没有匹配的联络人"));
    EXPECT_EQ(requests(QStringLiteral("GET /api/v1/friends")), reads);
}

TEST_F(ContactMultiPickerTest, AToggleReportsTheFriendsOfTheCopiedSelectionInItsOrder)
{
    friends = {{QStringLiteral("ov2"), QStringLiteral("阿明")}, {QStringLiteral("ov3"), QStringLiteral("Bella")},
               {QStringLiteral("ov4"), QStringLiteral("小红")}};
    keepSelection = false;
    const QStringList given = {QStringLiteral("ov4"), QStringLiteral("ov99"), QStringLiteral("ov2")};
    open(given);

    // From the given ov4, ov99, ov2, ticking ov3 drops ov99 and appends ov3. Unticking ov4 then
    // starts from the same three ids again and leaves ov2 alone; had the first click been kept,
    // ov3 would be in that report too.
    clickRow(QStringLiteral("ov3"));
    clickRow(QStringLiteral("ov4"));
    // Each click starts from the selection the page gave; ids of no loaded friend are dropped.
    EXPECT_EQ(reports, (QList<QStringList>{{QStringLiteral("ov4"), QStringLiteral("ov2"), QStringLiteral("ov3")},
                                           {QStringLiteral("ov2")}}));
    EXPECT_EQ(picker->state()->selected(), given) << "the picker keeps no selection of its own";
    EXPECT_TRUE(checked(QStringLiteral("ov4")));

    // Once the page stores what it was told, the ticks follow it.
    keepSelection = true;
    reports.clear();
    // The first of these clicks still starts from the given selection and stores ov4, ov2, ov3.
    // The second starts from that stored list and takes ov2 out.
    clickRow(QStringLiteral("ov3"));
    clickRow(QStringLiteral("ov2"));
    EXPECT_EQ(reports, (QList<QStringList>{{QStringLiteral("ov4"), QStringLiteral("ov2"), QStringLiteral("ov3")},
                                           {QStringLiteral("ov4"), QStringLiteral("ov3")}}));
    EXPECT_FALSE(checked(QStringLiteral("ov2")));
    EXPECT_TRUE(checked(QStringLiteral("ov3")));
}

TEST_F(ContactMultiPickerTest, ADisabledPickerIgnoresClicksAndTheFilter)
{
    friends = {{QStringLiteral("ov2"), QStringLiteral("阿明")}, {QStringLiteral("ov3"), QStringLiteral("Bella")}};
    open({}, false);
    clickRow(QStringLiteral("ov2"));
    friendsType(picker->filterField(), QStringLiteral("Bel"));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(picker->filterField()->text().isEmpty());
    EXPECT_EQ(rowIds().size(), 2);
    // Goes past the widgets, so the refusal does not rest on disabled widgets swallowing the
    // input.
    picker->state()->click(QStringLiteral("ov2"));
    EXPECT_TRUE(reports.isEmpty()) << "the state refuses too";

    picker->setPickerEnabled(true);
    friendsPump();
    friendsType(picker->filterField(), QStringLiteral("Bel"));
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("ov3")});
    clickRow(QStringLiteral("ov3"));
    EXPECT_EQ(reports, QList<QStringList>{{QStringLiteral("ov3")}});
}

TEST_F(ContactMultiPickerTest, AFailedLoadOffersRetryAndTheFilterWaitsForTheLoad)
{
    // Replies are used in order: the first load fails, and the retry is held so that the loading
    // state can be looked at before answerHeld ends it.
    server.on(QStringLiteral("GET /api/v1/friends"),
              QList<FakeReply>{failure(), FakeReply::never(), FakeReply::ok(R"({"items":[],"has_more":false})")});
    open();
    EXPECT_EQ(picker->state()->body(), ContactMultiPickerState::Body::failed);
    EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-error"))->text(), QStringLiteral("联络人加载失败"));
    EXPECT_TRUE(picker->filterField()->isEnabled());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_contact_multi_picker_failed.png")));

    friendsClick(find(QStringLiteral("contactPicker-retry")));
    EXPECT_TRUE(picker->state()->loading());
    EXPECT_FALSE(picker->filterField()->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("contactPicker-loading"))->isVisible());
    server.answerHeld(FakeReply::ok(R"({"items":[],"has_more":false})"));
    ASSERT_TRUE(spinUntil([this] { return !picker->state()->loading(); }));
    friendsPump();
    // Having no friends at all gives a different text from a filter that matches nobody.
    EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-empty"))->text(), QStringLiteral("没有可邀请的联络人"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("contactPicker-empty"))->height(), ContactMultiPicker::kEmptyHeight);
}

TEST_F(ContactMultiPickerTest, APickerGoneWhileItLoadsDropsTheAnswer)
{
    server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::never());
    open({}, true, false);
    // The request has to be out before the picker is deleted, or there would be no late answer to
    // drop.
    ASSERT_TRUE(spinUntil([this] { return requests(QStringLiteral("GET /api/v1/friends")) == 1; }));
    delete picker.data();
    friendsPump();
    // The answer carries a real friend, so a picker that was still listening would have something
    // to apply.
    server.answerHeld(FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"阿明"}],"has_more":false})"));
    friendsPump();
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
} // namespace orvane::test

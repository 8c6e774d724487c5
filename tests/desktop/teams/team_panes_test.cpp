/*
 * Checks the pieces around the team pane: turning a profile into a snapshot, role and file name
 * helpers, saving speaking windows against a fake server, and the invite and owner send dialogs.
 * Plain helpers are called directly, the send form is driven through its methods with fake
 * dependencies, and the dialogs are opened in a real window and operated by clicks. TeamDialogTest
 * finds widgets by key inside the route that is showing, so a dialog must be open before its
 * widgets are looked up. Times and ids come from a manual clock, which makes keys predictable.
 */
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "core/records/client_msg_id.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "core/records/team_profile.h"
#include "desktop/panes/teams/dsk_owner_send_dialog.h"
#include "desktop/panes/teams/dsk_team_image_check.h"
#include "desktop/panes/teams/dsk_team_invite.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"
#include "desktop/panes/teams/dsk_team_speak_commit.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "manual_time.h"
#include "run_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Nicknames left out stay nullopt, which lets a test tell a missing name from one that is present
// but unusable.
TeamMemberInfo teamPanesMember(const QString &accid, const QString &role, std::optional<QString> nickname = std::nullopt,
                        std::optional<QString> teamNick = std::nullopt)
{
    TeamMemberInfo member;
    member.accid = accid;
    member.role = role;
    member.nickname = std::move(nickname);
    member.teamNick = std::move(teamNick);
    return member;
}

// An empty label leaves the field at its default instead of storing an empty string, so the
// fallback to the role or the plain member label can be tested.
DskPerson teamPanesPerson(const QString &accid, const QString &name, const QString &roleLabel = QString())
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    if (!roleLabel.isEmpty())
        person.roleLabel = roleLabel;
    return person;
}

TEST(TeamSnapshot, RolesFlagsNamesAndFaces)
{
    // The profile is untidy on purpose: ids with spaces around them, an owner listed as a plain
    // member, the viewer listed twice, and a nickname equal to its id.
    TeamProfile profile;
    profile.teamId = QStringLiteral("55");
    profile.name = QStringLiteral(" 周末 ");
    profile.ownerAccid = QStringLiteral(" u1 ");
    profile.announcement = QStringLiteral("  周六见  ");
    profile.avatarUrl = QStringLiteral("/icon.png");
    // A single start and end pair, with no list of windows, becomes a list of one window in the
    // snapshot.
    profile.speakWindowStart = 540;
    profile.speakWindowEnd = 1080;
    profile.members = {teamPanesMember(QStringLiteral("u1"), QStringLiteral("member"), QStringLiteral("一")),
                       teamPanesMember(QStringLiteral("me"), QStringLiteral("manager"), QStringLiteral("我"),
                                QStringLiteral("群里的我")),
                       teamPanesMember(QStringLiteral("me"), QStringLiteral("member")),
                       teamPanesMember(QStringLiteral("u3"), QStringLiteral("member"), QStringLiteral("u3"))};
    const DskFaceResolver face = [](const std::optional<QString> &path) -> std::optional<QString> {
        if (!path)
            return std::nullopt;
        return QStringLiteral("https://cdn") + *path;
    };
    // The viewer's id is given with spaces and still matches the entries for "me", because ids are
    // trimmed before comparing.
    const DskTeamSnapshot team = dskTeamSnapshotFrom(profile, face, QStringLiteral(" me "));
    // The repeated entry for the viewer is kept, so four entries in give four members out.
    ASSERT_EQ(team.members.size(), 4);
    EXPECT_EQ(team.members.at(0).role, QStringLiteral("owner")); // the owner whatever its entry says
    EXPECT_EQ(team.members.at(0).roleLabel, QStringLiteral("群主"));
    EXPECT_EQ(team.members.at(1).name, QStringLiteral("群里的我")); // team nickname over nickname
    EXPECT_EQ(team.members.at(3).name, QStringLiteral("用户"));     // a nickname that repeats the id
    EXPECT_TRUE(team.viewerIsManager); // a later plain entry does not clear it
    EXPECT_FALSE(team.viewerIsOwner);
    // The team name keeps its spaces, while the announcement checked next is trimmed.
    EXPECT_EQ(team.name, QStringLiteral(" 周末 "));
    EXPECT_EQ(team.announcement, QStringLiteral("周六见"));
    EXPECT_EQ(team.avatarUrl, QStringLiteral("https://cdn/icon.png"));
    EXPECT_EQ(team.selfAccid, QStringLiteral("me"));
    EXPECT_EQ(team.ownerAccid, QStringLiteral("u1"));
    EXPECT_EQ(team.speakWindows, (QList<SpeakSpan>{{540, 1080}}));

    // A blank viewer id matches nobody, so neither flag is set even though the same profile made
    // "me" a manager.
    const DskTeamSnapshot blank = dskTeamSnapshotFrom(profile, face, QStringLiteral("  "));
    EXPECT_FALSE(blank.viewerIsManager);
    EXPECT_FALSE(blank.viewerIsOwner);
    EXPECT_TRUE(dskTeamSnapshotFrom(profile, face, QStringLiteral("u1")).viewerIsOwner);
}

TEST(TeamSnapshot, RoleOfAndLabelAndPersonCopies)
{
    struct Case
    {
        QString role;
        QString label;
        QString expected;
    };
    // A known role wins after trimming. An empty or unknown role falls back to the label, so
    // "boss" with the owner's label gives owner.
    const QList<Case> cases = {{QString(), QStringLiteral("管理员"), QStringLiteral("manager")},
                               {QStringLiteral(" owner "), QString(), QStringLiteral("owner")},
                               {QStringLiteral("boss"), QStringLiteral("群主"), QStringLiteral("owner")},
                               {QString(), QStringLiteral("成员"), QStringLiteral("member")}};
    for (const Case &c : cases) {
        DskPerson person = teamPanesPerson(QStringLiteral("a"), QStringLiteral("A"), c.label);
        person.role = c.role;
        EXPECT_EQ(dskTeamRoleOf(person), c.expected) << c.role.toStdString();
    }
    // The role is matched without regard to case and "ADMIN" gets the manager's label. An unknown
    // role gets the plain member's label.
    EXPECT_EQ(dskTeamRoleLabel(QStringLiteral("ADMIN")), QStringLiteral("管理员"));
    EXPECT_EQ(dskTeamRoleLabel(QStringLiteral("x")), QStringLiteral("成员"));

    DskPerson person = teamPanesPerson(QStringLiteral("a"), QStringLiteral("A"));
    person.remark = QStringLiteral("老A");
    // The named fields are the changes. Those left out keep the old value, so the remark survives
    // the copy.
    const DskPerson copy = person.copyWith({.name = QStringLiteral("B"), .hasSession = true});
    EXPECT_EQ(copy.remark, QStringLiteral("老A"));
    EXPECT_EQ(copy.name, QStringLiteral("B"));
    EXPECT_TRUE(copy.hasSession);
}

TEST(TeamImageCheck, ExtensionsAndClientIds)
{
    // The extension is what follows the last dot, in lower case: "a.b.webp" gives "webp". A name
    // without a dot, or with nothing after it, gives an empty result.
    const QList<std::pair<QString, QString>> exts = {{QStringLiteral("a.JPG"), QStringLiteral("jpg")},
                                                     {QStringLiteral("a.b.webp"), QStringLiteral("webp")},
                                                     {QStringLiteral("png"), QString()},
                                                     {QStringLiteral("a."), QString()}};
    for (const auto &[name, ext] : exts)
        EXPECT_EQ(dskFileExt(name), ext) << name.toStdString();
    ManualTime time;
    // The id is a "c", the clock's start value and six digits. The pattern leaves those digits
    // open and pins the rest, which works because the manual clock has not moved.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^c1700000000000000\\d{6}$")).match(newClientMsgId(time)).hasMatch());
}

TEST(TeamSpeakCommit, SendsTheWholeListThenAnswersTheTeamReadBack)
{
    FakeServer server;
    ManualTime time;
    // The reply to the update carries no windows, so the returned list has to come from the GET
    // that follows.
    server.on(QStringLiteral("PATCH /api/v1/teams/55/speak-window"), FakeReply::ok(R"({"team_id":"55"})"));
    server.on(QStringLiteral("GET /api/v1/teams/55"),
              FakeReply::ok(R"({"team_id":"55","speak_windows":[{"start":1320,"end":360}]})"));
    auto client = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    // Two windows are sent but the server's team holds one. The result has that one, which shows
    // that the answer is read back and not echoed from the argument.
    const QList<SpeakSpan> stored = runTask(dskCommitSpeakWindows(
        QStringLiteral("tok"), client, QStringLiteral("55"), QList<SpeakSpan>{{1320, 360}, {540, 600}}));
    EXPECT_EQ(stored, (QList<SpeakSpan>{{1320, 360}}));
    ASSERT_EQ(server.requests().size(), 2);
    // The first request is the update. Its body is compared byte for byte, so the order of
    // windows, the order of keys and the compact form all count.
    EXPECT_EQ(server.requests().at(0).body, QByteArray(R"({"windows":[{"start":1320,"end":360},{"start":540,"end":600}]})"));
}

// Dialogs over a window of their own, with the Chinese font the pictures need.
class TeamDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application font is shared by the whole test process, so it is saved here and put
        // back in TearDown.
        oldFont_ = QApplication::font();
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(14);
        QApplication::setFont(font);
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 640);
        // The page is a child of the window, which deletes it, so page_ is a plain pointer. The
        // dialogs are opened from this page and their routes are searched for under the window.
        page_ = new QWidget(window_.get());
        auto *column = new QVBoxLayout(window_.get());
        column->addWidget(page_);
        // Shown and given one round of events so the layout has run before a dialog opens over it
        // and before pictures are taken.
        window_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { QApplication::setFont(oldFont_); }

    // Searches from the last child back, so the most recently added route that is not hidden wins
    // when several exist. Gives null when no dialog is open.
    TwinShowerRoute *route() const
    {
        const QList<TwinShowerRoute *> routes = window_->findChildren<TwinShowerRoute *>();
        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
            if (!(*it)->isHidden())
                return *it;
        return nullptr;
    }
    template <typename W>
    W *find(const QString &key) const
    {
        // Searches inside the current route and not the whole window, so a widget of a hidden
        // dialog or of the page is not picked up. Without a route it gives null, and tests assert
        // on that before using the first widget.
        return route() ? route()->findChild<W *>(key) : nullptr;
    }
    void shoot(const QString &name)
    {
        // Past the opening motion, then into the build folder.
        for (int i = 0; i < 40 && route() && route()->animating(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        window_->grab().save(QDir(QDir::currentPath()).filePath(name));
    }

    std::unique_ptr<QWidget> window_;
    QWidget *page_ = nullptr;
    QFont oldFont_;
};

TEST_F(TeamDialogTest, InviteWithoutCandidatesShowsTheEmptyLineAndCannotConfirm)
{
    Started<std::optional<QStringList>> shown(showDskTeamInvite(page_, {}));
    ASSERT_NE(route(), nullptr);
    ASSERT_NE(find<QLabel>(QStringLiteral("dsk-team-invite-empty")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-team-invite-empty"))->text(), QStringLiteral("没有可邀请的好友"));
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("dsk-team-invite-confirm"))->hasAction());
    shoot(QStringLiteral("team-invite-empty.png"));
    // Closing the route without confirming finishes the task with no answer, which differs from an
    // answer with an empty list.
    route()->pop();
    ASSERT_TRUE(shown.waitDone());
    // There are two levels here: the outer value is the finished task's result, the inner one is
    // the user's answer.
    EXPECT_FALSE(shown.value()->has_value());
}

TEST_F(TeamDialogTest, InviteAnswersTheTickedIdsInTickingOrder)
{
    const QList<DskPerson> candidates = {teamPanesPerson(QStringLiteral("a"), QStringLiteral("阿甲")),
                                         teamPanesPerson(QStringLiteral("b"), QStringLiteral("一个名字非常非常非常非常非常非常长的好友")),
                                         teamPanesPerson(QStringLiteral("c"), QStringLiteral("<b>丙</b>"))};
    Started<std::optional<QStringList>> shown(showDskTeamInvite(page_, candidates));
    auto *confirm = find<OvixButton>(QStringLiteral("dsk-team-invite-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->hasAction());
    find<QCheckBox>(QStringLiteral("dsk-team-invite-friend-b"))->setChecked(true);
    find<QCheckBox>(QStringLiteral("dsk-team-invite-friend-a"))->setChecked(true);
    // Unticking takes b out of the order, so ticking it again puts it after a. The expected answer
    // is a, b although b was ticked first. Confirm stays available in between because a is still
    // ticked.
    find<QCheckBox>(QStringLiteral("dsk-team-invite-friend-b"))->setChecked(false);
    EXPECT_TRUE(confirm->hasAction());
    find<QCheckBox>(QStringLiteral("dsk-team-invite-friend-b"))->setChecked(true);
    // A name that looks like markup is shown as written, in its tooltip too.
    const QString tip = find<QCheckBox>(QStringLiteral("dsk-team-invite-friend-c"))->toolTip();
    // Qt decides by this same test whether to render a tooltip as rich text. It must hold here, or
    // the conversion below would not show what the user sees.
    ASSERT_TRUE(Qt::mightBeRichText(tip));
    QTextDocument tipShown;
    tipShown.setHtml(tip);
    EXPECT_EQ(tipShown.toPlainText(), QStringLiteral("<b>丙</b>"));
    shoot(QStringLiteral("team-invite.png"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(shown.waitDone());
    EXPECT_EQ(shown.value()->value(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// An uploader that fails once when told to, else answers a measured picture.
class FormUploader final : public NimUploader
{
public:
    // The key and file name are logged before the failure check, so failed attempts are logged
    // too. As this is a coroutine, the exception is stored in the task and reaches the caller when
    // it is awaited.
    QCoro::Task<NimUploadMeta> upload(QByteArray, QString fileName, bool, QString key, NimUploadProgress) override
    {
        keys.append(key + QLatin1Char('|') + fileName);
        if (failNext) {
            // Cleared before throwing, so one setting fails one upload and a retry goes through.
            failNext = false;
            throw CoreException(500, QStringLiteral("上传失败了"));
        }
        NimUploadMeta meta;
        meta.url = QStringLiteral("https://cdn/p.png");
        meta.width = 64;
        meta.height = 48;
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        throw StateError(QStringLiteral("unused"));
        // Not reached, but a co_return makes the function a coroutine. Without one the throw would
        // happen at the call and not inside the task.
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    bool failNext = false;
    QStringList keys;
};

class OwnerSendFormTest : public ::testing::Test
{
protected:
    // Builds fakes that work on the fixture's own fields, so a test can change picked or failNext
    // after the form exists. The clock is passed as a plain pointer, and the fixture has to
    // outlive the form.
    DskOwnerSendDeps deps()
    {
        DskOwnerSendDeps made;
        made.send = [this](DskOwnerSendDraft draft) -> QCoro::Task<void> {
            drafts.append(draft);
            co_return;
        };
        made.uploader = uploader;
        // Copies: QCoro's co_return moves from a member.
        made.pickImage = [this]() -> QCoro::Task<std::optional<DskPickedFile>> {
            co_return std::optional<DskPickedFile>(picked);
        };
        // Gives fixed bytes for whatever path it gets, so the picked files need not exist on disk.
        made.readBytes = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("png"); };
        made.clock = &time;
        return made;
    }
    std::unique_ptr<DskOwnerSendForm> form(const QString &self)
    {
        auto made = std::make_unique<DskOwnerSendForm>(self, members, deps());
        // The form is also the context of the connection, so the connection ends with the form
        // while the fixture keeps the logged names.
        QObject::connect(made.get(), &DskOwnerSendForm::sent, made.get(), [this](const QString &name) { sent.append(name); });
        return made;
    }

    ManualTime time;
    std::shared_ptr<FormUploader> uploader = std::make_shared<FormUploader>();
    QList<DskPerson> members = {teamPanesPerson(QStringLiteral("u1"), QStringLiteral("群主甲"), QStringLiteral("群主")),
                                teamPanesPerson(QStringLiteral("me"), QStringLiteral("我"))};
    std::optional<DskPickedFile> picked;
    QList<DskOwnerSendDraft> drafts;
    QStringList sent;
};

TEST_F(OwnerSendFormTest, PreselectsTheViewerWhenAMemberElseTheFirst)
{
    // The viewer's id is trimmed before it is compared with the members. An id that matches none
    // falls to the first member.
    EXPECT_EQ(form(QStringLiteral(" me "))->target(), QStringLiteral("me"));
    EXPECT_EQ(form(QStringLiteral("stranger"))->target(), QStringLiteral("u1"));
    // This member has no role label, so the text in brackets is the plain member label.
    EXPECT_EQ(DskOwnerSendForm::memberLabel(members.at(1)), QStringLiteral("我（成员）"));
}

TEST_F(OwnerSendFormTest, TextIsTrimmedCheckedAndKeptAcrossModes)
{
    auto f = form(QStringLiteral("me"));
    f->setText(QStringLiteral("   "));
    runTask(f->submit());
    EXPECT_EQ(f->error(), QStringLiteral("正文不能为空"));
    EXPECT_FALSE(f->busy());
    // One character over the limit of 5000. The check fails before sending, as the single draft
    // counted further down confirms.
    f->setText(QString(5001, QLatin1Char('x')));
    runTask(f->submit());
    EXPECT_EQ(f->error(), QStringLiteral("文本消息上限 5000 字符"));

    f->setText(QStringLiteral("  你好  "));
    // Going to picture mode and back must not lose the typed text, which is sent trimmed as a text
    // draft with all three picture fields empty.
    f->setImageMode(true);
    f->setImageMode(false);
    runTask(f->submit());
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.at(0), (DskOwnerSendDraft{QStringLiteral("me"), QStringLiteral("text"), QStringLiteral("你好"),
                                               std::nullopt, std::nullopt, std::nullopt}));
    // The signal carries the chosen member's name and not the id.
    EXPECT_EQ(sent, QStringList{QStringLiteral("我")});
    EXPECT_FALSE(f->error());
}

TEST_F(OwnerSendFormTest, PicturesAreCheckedUploadedAndAFailedUploadCanBeRetried)
{
    auto f = form(QStringLiteral("me"));
    f->setText(QStringLiteral("ignored in picture mode"));
    f->setImageMode(true);
    // The picker answers nullopt, which counts as the user changing their mind, so no error is set
    // and the form can be submitted again.
    runTask(f->submit()); // nothing picked: back to idle without a message
    EXPECT_FALSE(f->error());
    EXPECT_FALSE(f->busy());

    picked = DskPickedFile{QStringLiteral("p.gif"), QStringLiteral("/tmp/p.gif"), 10};
    runTask(f->submit());
    EXPECT_EQ(f->error(), QStringLiteral("图片仅支持 jpg、png、webp"));

    // The capital extension is accepted because the check works on the lower case form, while the
    // file name itself keeps its spelling in the upload key below.
    picked = DskPickedFile{QStringLiteral("p.PNG"), QStringLiteral("/tmp/p.PNG"), 10};
    uploader->failNext = true;
    runTask(f->submit());
    EXPECT_EQ(f->error(), QStringLiteral("上传失败了"));
    EXPECT_FALSE(f->busy());
    // The upload comes before the send, so a failed upload leaves no draft behind.
    EXPECT_TRUE(drafts.isEmpty());

    // Submitting again asks the picker anew, gets the same file and uploads it. The draft then
    // takes its address, width and height from the uploader's answer.
    runTask(f->submit());
    // The error text is read when the expectation fails, which is when there is an error to print,
    // so the dereference does not happen on success.
    EXPECT_FALSE(f->error()) << f->error()->toStdString();
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.at(0), (DskOwnerSendDraft{QStringLiteral("me"), QStringLiteral("image"), std::nullopt,
                                               QStringLiteral("https://cdn/p.png"), 64, 48}));
    // The key joins the target's id and the clock's value, so it can be predicted while the clock
    // stands still.
    EXPECT_EQ(uploader->keys.last(), QStringLiteral("dsk-owner-send-me-1700000000000000|p.PNG"));
}

TEST_F(TeamDialogTest, OwnerSendDialogSendsAndAnswersTheMembersName)
{
    // Captured by reference in the send callback, so it is declared before the dialog is started
    // and lives longer than it.
    QList<DskOwnerSendDraft> drafts;
    // Sending text needs no uploader, picker or clock, so those stay unset. The test switches to
    // picture mode but does not submit there.
    DskOwnerSendDeps deps;
    deps.send = [&drafts](DskOwnerSendDraft draft) -> QCoro::Task<void> {
        drafts.append(draft);
        co_return;
    };
    const QList<DskPerson> members = {teamPanesPerson(QStringLiteral("u1"), QStringLiteral("群主甲"), QStringLiteral("群主")),
                                      teamPanesPerson(QStringLiteral("u2"), QStringLiteral("乙"), QStringLiteral("成员"))};
    Started<std::optional<QString>> shown(showDskOwnerSend(page_, QStringLiteral("u1"), members, deps));
    auto *field = find<QPlainTextEdit>(QStringLiteral("dsk-team-owner-send-text"));
    ASSERT_NE(field, nullptr);
    auto *picker = find<QComboBox>(QStringLiteral("dsk-team-owner-send-member"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("群主甲（群主）"));
    // Changes the target from the preselected owner to the second member, which the draft and the
    // answer below both have to follow.
    picker->setCurrentIndex(1);
    field->setPlainText(QStringLiteral("今晚八点集合"));
    shoot(QStringLiteral("team-owner-send-text.png"));
    QTest::mouseClick(find<OvixButton>(QStringLiteral("dsk-team-owner-send-mode-image")), Qt::LeftButton);
    // The field is hidden and not deleted, so the pointer stays valid and the text is still there
    // after switching back.
    EXPECT_TRUE(field->isHidden());
    shoot(QStringLiteral("team-owner-send-image.png"));
    QTest::mouseClick(find<OvixButton>(QStringLiteral("dsk-team-owner-send-mode-text")), Qt::LeftButton);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("今晚八点集合"));
    QTest::mouseClick(find<OvixButton>(QStringLiteral("dsk-team-owner-send-submit")), Qt::LeftButton);
    ASSERT_TRUE(shown.waitDone());
    EXPECT_EQ(shown.value()->value_or(QString()), QStringLiteral("乙"));
    // Exactly one draft, so a single click sends once, and the dialog closes with the member's
    // name after the send has finished.
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.at(0).targetAccid, QStringLiteral("u2"));
}

} // namespace
} // namespace orvane::test

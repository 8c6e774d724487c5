/*
 * Follows a scanned text through detection and dispatch to the action it causes, and checks the
 * loop that reopens the scan page. The actions are replaced by ones that write a line into a list,
 * so a test compares plain strings. Text that detection rejects leaves the list empty.
 */
#include "core/base/ovix_qr.h"
#include "qr/ovix_scan_dispatch.h"
#include "qr/scan_qr_state.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Records what each code led to.
struct RecordingOpener
{
    QStringList calls;

    // The actions refer to this object, so it must outlive them and every task they start.
    // joinAgain is the answer of joinTeam, with true asking for another scan.
    OvixScanActions actions(bool joinAgain = false)
    {
        OvixScanActions given;
        given.openPerson = [this](const FriendOpening &opening) {
            // The two flags are printed as 0 or 1: "person:ab:0:1" is the id ab, not yet a friend,
            // opened from a shared card.
            calls << QStringLiteral("person:%1:%2:%3")
                         .arg(opening.person.accid)
                         .arg(opening.initiallyFriend)
                         .arg(opening.shareCard);
        };
        given.openWebLogin = [this](QString id) -> QCoro::Task<void> {
            calls << QStringLiteral("web:") + id;
            co_return;
        };
        given.joinTeam = [this, joinAgain](QString id) -> QCoro::Task<bool> {
            calls << QStringLiteral("join:") + id;
            co_return joinAgain;
        };
        return given;
    }
};

// The scanned text through the page's detection and, when accepted, the dispatch.
QStringList scanned(const QString &text)
{
    RecordingOpener opener;
    ScanQrState state;
    state.detect({text});
    // Without an answer nothing is dispatched, so a rejected text and an accepted one can be
    // compared in the same way.
    if (state.answer())
        runTask(actOnOvixScan(*state.answer(), opener.actions()));
    return opener.calls;
}

TEST(OvixScanDispatch, OnlyTheThreeFormsOnOurHostsAct)
{
    const QString h = ovixAddQrCanonicalHost();
    const auto on = [&h](const QString &tail) { return QStringLiteral("https://") + h + tail; };
    // The edges are tested from both sides: a web login id needs 16 to 80 characters, so 15 and 81
    // lead to nothing, and an add id needs at least two. The www host is accepted for the web
    // login but not for an add code. A query, a closing slash or a leading space spoils the code.
    const struct
    {
        QString text;
        QStringList calls;
    } cases[] = {
        {on("/webui/qr/" + QString(15, 'w')), {}},
        {on("/webui/qr/" + QString(16, 'w')), {"web:" + QString(16, 'w')}},
        {on("/webui/qr/" + QString(80, 'w')), {"web:" + QString(80, 'w')}},
        {on("/webui/qr/" + QString(81, 'w')), {}},
        {"https://www." + h + "/webui/qr/" + QString(16, 'w'), {"web:" + QString(16, 'w')}},
        {on("/add/a"), {}},
        {on("/add/ab"), {"person:ab:0:1"}},
        {on("/add/a_b"), {}},
        {on("/add/a-b"), {}},
        {"https://www." + h + "/add/ab", {}},
        {on("/join/7"), {"join:7"}},
        {on("/join/7_1"), {}},
        {on("/join/7-1"), {}},
        {on("/join/7?from=x"), {}},
        {on("/add/ab/"), {}},
        {" " + on("/add/ab"), {}},
        {"file:///etc/passwd", {}},
        {"https://elsewhere.example/add/ab", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scanned(c.text), c.calls) << c.text.toStdString();
}

TEST(OvixScanDispatch, ATeamCodeThatAsksToScanAgainReopensThePageAndAPersonEndsTheLoop)
{
    // The third answer must stay unused; if the loop went on after the person, opened would reach
    // 3.
    QList<std::optional<OvixQr>> answers = {OvixQr{OvixQr::Kind::JoinQr, QStringLiteral("9")},
                                            OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u2")},
                                            OvixQr{OvixQr::Kind::AddQr, QStringLiteral("never")}};
    int opened = 0;
    OvixScanPresent present = [&]() -> QCoro::Task<std::optional<OvixQr>> {
        ++opened;
        co_return answers.takeFirst();
    };
    RecordingOpener opener;
    // Traced: the page gives team 9, joinTeam answers true, the page opens again and gives u2, and
    // the person ends the loop.
    runTask(openOvixScan(present, opener.actions(true), [] { return true; }));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(opener.calls, (QStringList{QStringLiteral("join:9"), QStringLiteral("person:u2:0:1")}));

    // A page closed without a code, or a host gone meanwhile, ends it without any action.
    answers = {std::nullopt};
    opener.calls.clear();
    runTask(openOvixScan(present, opener.actions(true), [] { return true; }));
    answers = {OvixQr{OvixQr::Kind::JoinQr, QStringLiteral("9")}};
    bool mounted = true;
    OvixScanPresent leaving = [&]() -> QCoro::Task<std::optional<OvixQr>> {
        // The host goes away while the page is still open, so the code for team 9 arrives too late
        // and joinTeam is not called.
        mounted = false;
        co_return answers.takeFirst();
    };
    runTask(openOvixScan(leaving, opener.actions(true), [&mounted] { return mounted; }));
    EXPECT_TRUE(opener.calls.isEmpty());
}

} // namespace
} // namespace orvane::test

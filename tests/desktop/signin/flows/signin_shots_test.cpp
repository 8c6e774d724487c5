/*
 * Renders the sign-in field rows, the code panel and the QR view offscreen in chosen states and
 * saves a picture of each. Every test builds a piece, sets it on a ShotPanel, brings it to a state
 * through typed keys, fake server answers or a hand-driven clock, then calls saveShot. The checks
 * are light: the picture must show content, and some shots must also show given texts. Time moves
 * only when a test advances it, so countdowns and expiry look the same on each run.
 */
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "desktop/signin/flows/qr_login_view.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/ovix_theme.h"
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The sign-in pieces on the sign-in window's grey panel, as shown (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye).
const QColor kFormPanel = QColor::fromRgba(0xFFF5F6F7);

// The grey form panel (or a dark page) with a 320-wide column in its middle.
class ShotPanel : public QWidget
{
public:
    // Adding the content to the layout makes this panel its parent, so the panel deletes it. That
    // is why the tests create the content with `new` and keep the panel itself on the stack.
    explicit ShotPanel(QWidget *content, QColor background = kFormPanel) : background_(std::move(background))
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(40, 32, 40, 32);
        content->setFixedWidth(320);
        outer->addWidget(content, 0, Qt::AlignHCenter | Qt::AlignTop);
        // The stretch takes up spare height below, so the content stays at the top when saveShot
        // makes the panel taller than it needs to be.
        outer->addStretch();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), background_); }

private:
    QColor background_;
};

// The white card of the password form.
class ShotCard : public QWidget
{
public:
    // The side margins leave 320 - 2 * 16 = 288 pixels for each row, and zero spacing makes the
    // rows touch.
    ShotCard()
    {
        auto *rows = new QVBoxLayout(this);
        rows->setContentsMargins(16, 0, 16, 0);
        rows->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(0xFFE3E5E8), 1));
        painter.setBrush(Qt::white);
        // A pen one pixel wide is centred on its path. The half-pixel inset puts the border on
        // whole pixels and keeps its outer half from being clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A label or button inside `widget` that shows `text`.
bool signinShotShows(const QWidget &widget, const QString &text)
{
    // isVisibleTo ignores whether the top widget is on screen but still skips children that were
    // hidden on purpose, so a text in a hidden label does not count. A partial match is enough.
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (label->isVisibleTo(&widget) && label->text().contains(text))
            return true;
    for (const QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        if (button->isVisibleTo(&widget) && button->text().contains(text))
            return true;
    return false;
}

// The width of 400 is the 320 column plus its two side margins of 40. Pending events are processed
// after show() so that layout and queued updates are done before the picture is taken.
void saveShot(QWidget &widget, const QString &name, const QStringList &texts = {})
{
    widget.resize(400, widget.sizeHint().height() + 64);
    widget.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(widget, name)) << name.toStdString();
    for (const QString &text : texts)
        EXPECT_TRUE(signinShotShows(widget, text)) << name.toStdString() << ": " << text.toStdString();
}

TEST(SigninShots, FieldRowsAndCodePanel)
{
    const OvixTheme theme = ovixSnowTheme();
    auto *card = new ShotCard;
    AuthFieldSpec email;
    email.key = QStringLiteral("authFieldRowEmail");
    email.label = QStringLiteral("邮箱");
    email.hint = QStringLiteral("请填写邮箱");
    email.keyboardType = AuthKeyboard::email;
    email.sensitive = true;
    auto *emailRow = new AuthFieldRow(theme, email);
    emailRow->setText(QStringLiteral("li.ming@example.com"));
    AuthFieldSpec password;
    password.key = QStringLiteral("authFieldRowPassword");
    password.label = QStringLiteral("密码");
    password.hint = QStringLiteral("请填写密码");
    password.obscure = true;
    password.sensitive = true;
    auto *passwordRow = new AuthFieldRow(theme, password);
    passwordRow->setText(QStringLiteral("Passw0rd!"));
    // Copied from the password spec, so it stays marked sensitive; only the key, the texts and
    // `obscure` are changed. The row gets no text and therefore shows its hint.
    AuthFieldSpec empty = password;
    empty.key = QStringLiteral("authFieldRowEmpty");
    empty.label = QStringLiteral("昵称");
    empty.hint = QStringLiteral("请填写昵称");
    empty.obscure = false;
    card->layout()->addWidget(emailRow);
    card->layout()->addWidget(passwordRow);
    card->layout()->addWidget(new AuthFieldRow(theme, empty));
    ShotPanel rows(card);
    saveShot(rows, QStringLiteral("signin-field-rows.png"), {QStringLiteral("邮箱"), QStringLiteral("密码"), QStringLiteral("昵称")});

    // Declared before the panels that use it, so it is destroyed after them. Both code panel shots
    // share this clock.
    test::ManualTime time;
    VerifyCodeCalls calls;
    auto *panel = new VerifyCodePanel(theme, VerifyCodeSetup{42, QStringLiteral("li.ming@example.com"), 600, false, true},
                                      calls, time);
    ShotPanel counting(panel);
    // One digit short of the six-digit code, which shows the row partly filled.
    QTest::keyClicks(panel->codeRow()->input(), QStringLiteral("12345"));
    time.advance(12s);
    saveShot(counting, QStringLiteral("signin-code-panel.png"));

    VerifyCodeCalls refusing;
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // kept in the task and comes out where the task is awaited; without it the throw would leave
    // the call itself.
    refusing.verify = [](QString) -> QCoro::Task<void> {
        throw CoreException(400, QStringLiteral("验证码不正确"));
        co_return;
    };
    for (const OvixTheme &skin : {theme, ovixDarkTheme()}) {
        auto *expired = new VerifyCodePanel(skin, VerifyCodeSetup{1234567, QStringLiteral("li.ming@example.com"), 2, false, false},
                                            refusing, time);
        ShotPanel late(expired, skin.isDark() ? skin.pageBg : kFormPanel);
        QTest::keyClicks(expired->codeRow()->input(), QStringLiteral("123456"));
        // The refusal has to come first, while the code is still alive. The jump of 99 s then goes
        // far past its 2 s, so the shot shows the panel after both.
        test::runTask(expired->controller().verify());
        time.advance(99s);
        saveShot(late, skin.isDark() ? QStringLiteral("signin-code-panel-expired-dark.png")
                                     : QStringLiteral("signin-code-panel-expired.png"));
    }
}

TEST(SigninShots, QrView)
{
    test::FakeServer server;
    server.on(QStringLiteral("POST /api/v1/auth/qr-session"),
              test::FakeReply::ok(R"({"qr_id":"qr_0123456789abcdef","qr_url":"","poll_token":"p"})"));
    server.on(QStringLiteral("GET /api/v1/auth/qr-session/qr_0123456789abcdef"),
              QList<test::FakeReply>{test::FakeReply::ok(R"({"status":"pending"})")});
    auto client = std::make_shared<IoCoreClient>(server.baseUrl());
    test::ManualTime time;
    const OvixTheme theme = ovixSnowTheme();

    // The same manual clock is given for both time arguments, so one advance() moves everything in
    // the view that depends on time.
    auto *view = new QrLoginView(theme, client, [](const SessionInfo &) {}, qrLoginDesktopOptions(), time, time);
    ShotPanel waiting(view);
    saveShot(waiting, QStringLiteral("signin-qr-creating.png"));
    // Waits for a ticket and for the first poll to finish, so that the clock is not moved while a
    // request is still under way.
    ASSERT_TRUE(test::spinUntil([&] { return view->controller().ticket() && !view->controller().polling(); }));
    saveShot(waiting, QStringLiteral("signin-qr-waiting.png"));
    // The two steps add up to 118.5 + 1.5 = 120 s. Stopping just short lets a poll started by the
    // first step get its answer before the last stretch brings the expiry.
    time.advance(118500ms);
    ASSERT_TRUE(test::spinUntil([&] { return !view->controller().polling(); }));
    time.advance(1500ms);
    saveShot(waiting, QStringLiteral("signin-qr-expired.png"));

    // The route is changed before the next view is built, so that view finds the approval when it
    // polls.
    server.on(QStringLiteral("GET /api/v1/auth/qr-session/qr_0123456789abcdef"),
              test::FakeReply::ok(R"({"status":"approved","token":"t","accid":"ov1"})"));
    auto *approved = new QrLoginView(theme, client, [](const SessionInfo &) {}, QrLoginViewOptions{}, time, time);
    ShotPanel done(approved);
    ASSERT_TRUE(test::spinUntil([&] { return approved->controller().approved(); }));
    saveShot(done, QStringLiteral("signin-qr-approved.png"));

    // Now creating the session itself fails. The shot must show the server's own message, which is
    // why this is the one QR shot with a text to look for.
    server.on(QStringLiteral("POST /api/v1/auth/qr-session"),
              test::FakeReply::json(503, R"({"code":503,"msg":"二维码服务暂不可用"})"));
    auto *failed = new QrLoginView(theme, client, [](const SessionInfo &) {}, qrLoginDesktopOptions(), time, time);
    ShotPanel broken(failed);
    ASSERT_TRUE(test::spinUntil([&] { return failed->controller().error().has_value(); }));
    saveShot(broken, QStringLiteral("signin-qr-failed.png"), {QStringLiteral("二维码服务暂不可用")});
}

} // namespace
} // namespace orvane

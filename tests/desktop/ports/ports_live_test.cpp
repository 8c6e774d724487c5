/*
 * Checks the ports that touch the real desktop: file drops on a widget, the file picker and the
 * lock that keeps one program instance per user. Drops are sent straight to the widget, dialogs
 * are replaced by small coroutines except in the last test, and locks are real files in temporary
 * folders. Picker tests that need a dialog unset ORVANE_TEST_HARNESS when it could be set, because
 * under the harness the picker answers with an empty list and opens none.
 */
#include "core/transport/errors.h"
#include "desktop/ports/dsk_drop_service.h"
#include "desktop/ports/dsk_file_picker.h"
#include "desktop/ports/dsk_single_instance.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Drops the URLs on the widget (straight to its handler: without a drag in progress the
// application would not route a drop).
bool dropUrlsOn(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected while QObject::event is public; the call is virtual, so it still
    // ends in the widget's own handler. It returns when the drop is handled, so data may live on
    // the stack.
    static_cast<QObject *>(target)->event(&drop);
    return drop.isAccepted();
}

// Takes the list by value, so the coroutine owns its copy however long it runs.
QCoro::Task<QStringList> yieldPaths(QStringList paths)
{
    co_return paths;
}

QCoro::Task<QStringList> failDialog()
{
    throw std::runtime_error("no display");
    // Not reached, but it makes this function a coroutine: the exception is kept in the task and
    // thrown to whoever awaits it, not at the call.
    co_return QStringList{};
}

TEST(DskDropServiceTest, ReportsDropsWithPathsUntilDisposed)
{
    DskPluginDropService drops;
    QList<DskDrop> reported;
    QObject::connect(&drops, &IDropService::dropped, [&reported](const DskDrop &drop) { reported << drop; });
    std::unique_ptr<QWidget> host(drops.host(new QWidget, QStringLiteral("Alice")));

    // The remote address among the three is left out of the report, and the space in the second
    // file name survives.
    EXPECT_TRUE(dropUrlsOn(host.get(), {QUrl::fromLocalFile(QStringLiteral("/home/u/a.txt")),
                                    QUrl(QStringLiteral("https://example.invalid/b")),
                                    QUrl::fromLocalFile(QStringLiteral("/home/u/c d.png"))}));
    // Neither a drop without a local file nor an empty DskDrop is reported.
    dropUrlsOn(host.get(), {QUrl(QStringLiteral("https://example.invalid/only-remote"))});
    drops.report(DskDrop{});
    drops.dispose();
    // The widget still exists after dispose(), but its drops no longer lead to a report.
    dropUrlsOn(host.get(), {QUrl::fromLocalFile(QStringLiteral("/home/u/late.txt"))});

    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().paths, (QStringList{QStringLiteral("/home/u/a.txt"), QStringLiteral("/home/u/c d.png")}));
}

TEST(DskFilePickerTest, KeepsExistingNonEmptyFilesWithTheirBaseNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto make = [&folder](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The file is closed as the lambda returns, so its content is on disk before the picker
        // looks at the size.
        return file.fileName();
    };
    const QString photo = make(QStringLiteral("照片.jpg"), "jpeg!");
    const QString empty = make(QStringLiteral("empty.txt"), {});
    // Only the photo may survive: the others are an empty file, a missing one and a folder.
    const QStringList chosen{photo, empty, folder.filePath(QStringLiteral("gone.bin")), folder.path()};

    DskDesktopFilePicker picker([chosen](bool) { return yieldPaths(chosen); });
    const QList<DskPickedFile> picked = test::runTask(picker.pick());
    // The size is that of "jpeg!", five bytes, and the name is the last part of the path.
    EXPECT_EQ(picked, (QList<DskPickedFile>{{QStringLiteral("照片.jpg"), photo, 5}}));
    EXPECT_EQ(picker.pickCount(), 1);
    EXPECT_EQ(dskPickedFiles({QStringLiteral("C:\\Users\\u\\missing.doc")}), QList<DskPickedFile>{});
}

TEST(DskFilePickerTest, OffTheDesktopHostNothingIsPickedAndAFailedDialogSaysSo)
{
    int dialogs = 0;
    DskDesktopFilePicker failing([&dialogs](bool) {
        ++dialogs;
        return failDialog();
    });
    {
        test::ScopedEnv harness("ORVANE_TEST_HARNESS", QByteArray("true"));
        // Under the harness the result is empty and the dialog function is not even called, which
        // the counter shows.
        EXPECT_TRUE(test::runTask(failing.pick(false)).isEmpty());
        EXPECT_EQ(dialogs, 0);
    }
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    // The dialog's runtime_error must arrive as a StateError with a text for the user; any other
    // type would pass this catch and fail the test.
    try {
        test::runTask(failing.pick());
        ADD_FAILURE() << "the pick should fail";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法选择文件"));
    }
    // Both calls count, including the one that opened no dialog.
    EXPECT_EQ(failing.pickCount(), 2);
}

TEST(DskLockedSingleInstanceTest, OnlyOneHolderOfTheUsersLockAtATime)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Held by pointer so that the test can give the lock up midway by destroying its holder.
    auto first = std::make_unique<DskLockedSingleInstance>(runtime.path());
    DskLockedSingleInstance second(runtime.path());
    EXPECT_TRUE(test::runTask(first->acquire()));
    // Asking again is refused even to the holder, which keeps the lock all the same.
    EXPECT_FALSE(test::runTask(first->acquire()));
    EXPECT_FALSE(test::runTask(second.acquire())); // held by the first
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(second.held()) << "a start that did not get the lock holds nothing";
    EXPECT_TRUE(second.heldElsewhere());
    EXPECT_FALSE(first->heldElsewhere());
    EXPECT_TRUE(first->lockPath().startsWith(runtime.path()));

    // Destroying the holder frees the lock, so a new instance on the same folder can take it.
    first.reset();
    DskLockedSingleInstance third(runtime.path());
    EXPECT_TRUE(test::runTask(third.acquire()));
}

TEST(DskLockedSingleInstanceTest, ALaterStartHandsOverToTheHolderAndOneWithoutALockRuns)
{
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    auto first = std::make_shared<DskLockedSingleInstance>(runtime.path());
    int raised = 0;
    first->onRaise([&raised] { ++raised; });
    EXPECT_TRUE(test::runTask(dskClaimProgramInstance(first)));
    // The later start is told not to run, and the holder's raise callback has been called once by
    // the time the claim is finished.
    EXPECT_FALSE(test::runTask(dskClaimProgramInstance(std::make_shared<DskLockedSingleInstance>(runtime.path()))));
    EXPECT_EQ(raised, 1);

    // A lock that cannot be made (its folder lies under a file) guards nothing, and stops nothing.
    QFile plain(runtime.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder cannot be made beneath a regular file, so no lock can exist there; the claim still
    // answers true, or the program could not start at all.
    EXPECT_TRUE(test::runTask(dskClaimProgramInstance(std::make_shared<DskLockedSingleInstance>(plain.fileName() + "/run"))));
}

TEST(DskLockedSingleInstanceTest, TheLockLivesInTheUsersRuntimeFolder)
{
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray("/run/user/4242"));
    // Only the path is asked for, so the folder need not exist.
    EXPECT_EQ(DskLockedSingleInstance().lockPath(), QStringLiteral("/run/user/4242/orvane.instance.lock"));
}

// The platform's dialog is opened, not run in a loop of its own: the asking page may be deleted
// while it is up, and the call must not return into it.
TEST(DskFilePickerTest, TheDialogIsAwaitedNotRunInANestedLoop)
{
    test::ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    DskDesktopFilePicker picker;
    bool returned = false;
    bool returnedWhileOpen = false;
    bool dialogSeen = false;
    // The timer fires at the first turn of an event loop. If pick() ran a loop of its own, that
    // would happen inside the call, before returned is set, and returnedWhileOpen would stay
    // false.
    QTimer::singleShot(0, [&] {
        returnedWhileOpen = returned;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible()) {
                dialogSeen = true;
                // Cancels the dialog; without this the awaited pick below would not finish.
                dialog->reject();
            }
    });
    // Runs up to its first wait and returns with the dialog still up. The loop that fires the
    // timer starts only in runTask.
    QCoro::Task<QList<DskPickedFile>> picking = picker.pick(false);
    returned = true;
    EXPECT_TRUE(test::runTask(std::move(picking)).isEmpty()) << "a cancel picks nothing";
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(returnedWhileOpen);
}

} // namespace
} // namespace orvane

#include "chat/composer/dsk_local_read_io.h"
#include "chat/composer/dsk_save_io.h"
#include "chat/composer/win_composer_pick_io.h"
#include "core/transport/errors.h"
#include "run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Answers from its public fields and records what it was asked. The fields stay set between calls,
// so a test that reuses the object must change them before the next run.
class FakeDialogs final : public FileDialogPort
{
public:
    QStringList chosen;
    std::optional<QString> saveTo;
    bool fail = false;
    QList<FileDialogRequest> opens;
    QStringList suggestions;

    // The request is recorded before the failure check, so a dialog that fails still counts as
    // opened. The exception is raised inside the coroutine and reaches the caller when the task is
    // awaited.
    QCoro::Task<QStringList> open(FileDialogRequest request) override
    {
        opens.append(request);
        if (fail)
            throw StateError(QStringLiteral("no dialog"));
        co_return QStringList(chosen); // an explicit copy: QCoro moves from a returned member
    }

    // An empty saveTo plays the user cancelling. The suggested name is recorded either way, so the
    // length of suggestions equals the number of save dialogs shown.
    QCoro::Task<std::optional<QString>> save(QString title, QString suggestedName) override
    {
        Q_UNUSED(title);
        suggestions.append(suggestedName);
        co_return std::optional<QString>(saveTo);
    }
};

class ChatComposerDialogs : public ::testing::Test
{
protected:
    // Overwrites a file of that name if there is one. The local QFile closes on return, so the
    // bytes are on disk before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    }

    static QByteArray pngBytes()
    {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QTemporaryDir dir;
    // Shared because the functions under test take the port as a shared pointer; the test keeps
    // its own handle to script answers and read the records.
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
};

TEST_F(ChatComposerDialogs, ImagePickerTakesTheFirstNineImages)
{
    const QByteArray png = pngBytes();
    // The two unusable files come first to show that they do not use up places: of 13 chosen
    // paths, 0.PNG to 8.PNG are returned and 9.PNG and 10.PNG fall past the limit. The upper-case
    // suffix must not matter.
    dialogs->chosen.append(writeFile(QStringLiteral("empty.png"), QByteArray()));
    dialogs->chosen.append(writeFile(QStringLiteral("doc.pdf"), QByteArray("%PDF-1.7 document")));
    for (int i = 0; i < 11; ++i)
        dialogs->chosen.append(writeFile(QStringLiteral("%1.PNG").arg(i), png));
    const QList<WinComposerImage> images = runTask(pickWinComposerImages(dialogs));
    ASSERT_EQ(images.size(), 9);
    EXPECT_EQ(images.first().name, QStringLiteral("0.PNG"));
    EXPECT_EQ(images.first().bytes, png);
    // Index 2 because empty.png and doc.pdf hold 0 and 1, which proves the path stays paired with
    // its own image after the skipping.
    EXPECT_EQ(images.first().sourcePath, dialogs->chosen[2]);
    EXPECT_EQ(images.last().name, QStringLiteral("8.PNG"));
    ASSERT_EQ(dialogs->opens.size(), 1);
    EXPECT_EQ(dialogs->opens[0].title, QStringLiteral("选择图片"));
    EXPECT_TRUE(dialogs->opens[0].allowMultiple);
}

TEST_F(ChatComposerDialogs, ImagePickerOutcomes)
{
    dialogs->chosen.clear();
    EXPECT_TRUE(runTask(pickWinComposerImages(dialogs)).isEmpty()) << "cancelled";
    EXPECT_TRUE(runTask(pickWinComposerImages(nullptr)).isEmpty()) << "no dialogs off the desktop";

    // The name says PNG and the bytes say PDF, so the refusal has to come from the content.
    // Choosing files of which none is usable is an error, unlike choosing nothing, which gives an
    // empty list.
    dialogs->chosen = {writeFile(QStringLiteral("doc.png"), QByteArray("%PDF-1.7 document"))};
    try {
        runTask(pickWinComposerImages(dialogs));
        ADD_FAILURE() << "no chosen file is an image";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法读取图片"));
    }
    dialogs->fail = true;
    try {
        runTask(pickWinComposerImages(dialogs));
        ADD_FAILURE() << "the dialog failed";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法选择图片"));
    }
}

TEST_F(ChatComposerDialogs, SaveSuggestionIsABaseNameWithoutControlCharacters)
{
    struct Case
    {
        QString given;
        QString offered;
    };
    const Case cases[] = {
        {QStringLiteral("报告.pdf"), QStringLiteral("报告.pdf")},
        // A peer's file title is data: quotes and script syntax pass through untouched.
        {QStringLiteral("a'; Remove-Item -Recurse ~ ;'.txt"), QStringLiteral("a'; Remove-Item -Recurse ~ ;'.txt")},
        {QStringLiteral("line\nbreak\r.txt"), QStringLiteral("linebreak.txt")},
        {QStringLiteral("../../.ssh/authorized_keys"), QStringLiteral("authorized_keys")},
        {QStringLiteral("C:\\Windows\\evil.dll"), QStringLiteral("evil.dll")},
        {QStringLiteral("\n\r"), QStringLiteral("file")},
        {QStringLiteral(".."), QStringLiteral("file")},
        {QStringLiteral("dir/"), QStringLiteral("file")},
        {QString(), QStringLiteral("file")},
    };
    // The folder part is cut at either slash before the fallback applies: "dir/" leaves an empty
    // name and ".." is no usable one, so both become "file", as does a name made of control
    // characters alone.
    for (const Case &c : cases)
        EXPECT_EQ(dskSaveSuggestion(c.given), c.offered) << c.given.toStdString();
}

TEST_F(ChatComposerDialogs, TheSaveDialogGetsTheNameAsData)
{
    QFileDialog dialog;
    // Qt's own widget dialog can be inspected without being shown, so the selected file can be
    // read back here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    const QString name = QStringLiteral("季度 '报告' $(whoami).pdf");
    prepareSaveDialog(dialog, QStringLiteral("另存为"), name);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("另存为"));
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().first()).fileName(), name);
}

TEST_F(ChatComposerDialogs, SaveAsCopiesTheLocalCopy)
{
    const QString source = writeFile(QStringLiteral("cached.bin"), QByteArray("payload"));
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    // The target already exists, so this also covers replacing an old file.
    writeFile(QStringLiteral("saved.bin"), QByteArray("old"));
    dialogs->saveTo = target;
    QStringList asked;
    // Captures by reference, which holds because runTask finishes the coroutine before asked and
    // source go out of scope.
    const ChatFileLocalCopy localCopy = [&](QString localPath, QString url) -> QCoro::Task<QString> {
        asked << localPath << url;
        co_return source;
    };
    runTask(dskSaveChatFileAs(dialogs, localCopy, QStringLiteral("/nowhere/x"), QStringLiteral("../x/合同.bin"),
                              QStringLiteral("https://files.example/a")));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("/nowhere/x"), QStringLiteral("https://files.example/a")}));
    EXPECT_EQ(dialogs->suggestions, QStringList{QStringLiteral("合同.bin")});
    EXPECT_EQ(dskReadLocal(target), QByteArray("payload"));

    dialogs->saveTo.reset();
    runTask(dskSaveChatFileAs(dialogs, localCopy, QString(), QStringLiteral("a.bin"), QString()));
    EXPECT_EQ(dskReadLocal(target), QByteArray("payload")) << "cancelled: nothing saved";

    // Source and target are now one file. Opening the target for writing first would empty the
    // source, so the payload must still be there afterwards.
    dialogs->saveTo = source;
    runTask(dskSaveChatFileAs(dialogs, localCopy, QString(), QStringLiteral("a.bin"), QString()));
    EXPECT_EQ(dskReadLocal(source), QByteArray("payload")) << "saving over the copy itself does nothing";

    // Three is the count from the earlier calls: the save, the cancel and the save onto itself. A
    // null port adds none and returns without an error.
    runTask(dskSaveChatFileAs(nullptr, localCopy, QString(), QStringLiteral("a.bin"), QString()));
    EXPECT_EQ(dialogs->suggestions.size(), 3) << "no dialogs off the desktop";
}

TEST_F(ChatComposerDialogs, SaveAsKeepsTheOldFileWhenTheCopyFails)
{
    const QString target = writeFile(QStringLiteral("saved.bin"), QByteArray("old"));
    dialogs->saveTo = target;
    // A local copy that vanished, and one that cannot be read as a file.
    for (const QString &source : {dir.filePath(QStringLiteral("gone.bin")), dir.path()}) {
        // The path is captured by value, and the closure outlives the coroutine because runTask
        // completes within the same iteration.
        const ChatFileLocalCopy localCopy = [source](QString, QString) -> QCoro::Task<QString> { co_return source; };
        EXPECT_THROW(runTask(dskSaveChatFileAs(dialogs, localCopy, QString(), QStringLiteral("a.bin"), QString())),
                     StateError);
        EXPECT_EQ(dskReadLocal(target), QByteArray("old")) << source.toStdString();
    }
    // The folder began with saved.bin alone and gone.bin was never created, so another entry here
    // would be a leftover of a failed copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.bin")})
        << "no temporary file is left";
}

TEST_F(ChatComposerDialogs, LocalReads)
{
    const QString path = writeFile(QStringLiteral("a.bin"), QByteArray("0123456789"));
    // The second argument caps the bytes read: 4 of the 10 bytes gives "0123". A missing file
    // reads as empty and has length 0 instead of throwing.
    EXPECT_EQ(dskReadLocal(path, 4), QByteArray("0123"));
    EXPECT_EQ(dskReadLocal(path), QByteArray("0123456789"));
    EXPECT_EQ(dskLocalLength(path), 10);
    EXPECT_TRUE(dskReadLocal(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_EQ(dskLocalLength(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(dskLocalLength(dir.path()), 0) << "a folder is no file";
}

} // namespace
} // namespace orvane::test

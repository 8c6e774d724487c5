// The per-account phrase book over its files: the index rules, names, limits, link safety and
// the order of writes.
#include "phrase_test_support.h"

#include "manual_time.h"
#include "phrases/common_phrase_book.h"
#include "platform/secure_storage.h"
#include "run_task.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvane::test {
namespace {

// Covers the three pure name rules: the folder name for an account, the extension for a picked
// picture, and the check a stored file name must pass.
TEST(CommonPhraseNames, AccountSegmentsAndPictureExtensions)
{
    // The account is trimmed, then each character outside the kept set becomes one underscore: "u
    // 1/2" gives u_1_2, and the five characters of "../.." give five underscores. Dots and slashes
    // do not survive, so an account cannot name a folder elsewhere. An empty or blank account
    // becomes guest.
    const struct
    {
        QString account;
        QString segment;
    } segments[] = {
        {QStringLiteral("u 1/2"), QStringLiteral("u_1_2")},
        {QString(), QStringLiteral("guest")},
        {QStringLiteral("   "), QStringLiteral("guest")},
        {QStringLiteral(" a@b-c_9 "), QStringLiteral("a@b-c_9")},
        {QStringLiteral("../.."), QStringLiteral("_____")},
        {QStringLiteral("张三"), QStringLiteral("__")},
    };
    for (const auto &c : segments)
        EXPECT_EQ(commonPhraseAccountSegment(c.account), c.segment) << c.account.toStdString();

    // The extension is lowercased, and jpg stands in when there is none to use: no dot, a
    // character such as "!", or the nine characters of jpeg2000x. In "dir.d/x" the dot belongs to
    // the folder, so that is jpg as well.
    const struct
    {
        std::optional<QString> picked;
        QString ext;
    } exts[] = {
        {QStringLiteral("IMG_1.HEIC"), QStringLiteral("heic")},
        {QStringLiteral("photo"), QStringLiteral("jpg")},
        {QStringLiteral("a.jpeg2000x"), QStringLiteral("jpg")},
        {QStringLiteral("a.png!"), QStringLiteral("jpg")},
        {QStringLiteral(" b.Png "), QStringLiteral("png")},
        {QStringLiteral("dir.d/x"), QStringLiteral("jpg")},
        {std::nullopt, QStringLiteral("jpg")},
    };
    for (const auto &c : exts)
        EXPECT_EQ(commonPhraseImageExt(c.picked), c.ext) << c.picked.value_or(QStringLiteral("<none>")).toStdString();

    for (const char *good : {"p1_2_3.jpg", "a.b", "A-_9.png1234"})
        EXPECT_TRUE(isCommonPhraseFileName(QString::fromLatin1(good))) << good;
    // Refused are path separators, an empty stem or extension, uppercase in the extension, a
    // second dot, a space, and an extension of nine characters. The accepted png1234 has seven.
    for (const char *bad : {"../x.jpg", "a/b.jpg", ".jpg", "a.", "a.JPG", "a.png.", "phrases.json.", "a.123456789",
                            "x y.jpg"})
        EXPECT_FALSE(isCommonPhraseFileName(QString::fromLatin1(bad))) << bad;
    // Here the length alone is at fault: a stem of 97 characters, 101 with the extension.
    EXPECT_FALSE(isCommonPhraseFileName(QString(97, QLatin1Char('a')) + QStringLiteral(".jpg")));
}

// One bad entry costs only itself: the decoder skips it and keeps the sound ones around it.
TEST(CommonPhraseIndex, KeepsOnlySoundEntriesInTimeThenIdOrder)
{
    // The sound entries stand in the order p9, pB, pA, so neither file order nor a sort by time
    // alone gives the expected list. pA and pB share time 200 and fall back to their ids; p9 at
    // 300 comes last. A time has to be a whole JSON number: missing, quoted and 1.5 are all
    // dropped.
    const QString index = QStringLiteral(R"({"v":1,"items":[
        {"id":"p9","kind":"text","text":"late","at":300},
        {"id":"noAt","kind":"text","text":"x"},
        {"id":"atText","kind":"text","text":"x","at":"100"},
        {"id":"atFloat","kind":"text","text":"x","at":1.5},
        {"id":"video","kind":"video","text":"x","at":1},
        {"id":"blank","kind":"text","text":"  \n ","at":1},
        {"id":"slash","kind":"image","image":"a/b.jpg","at":1},
        {"id":"dots","kind":"image","image":"..","at":1},
        {"id":"","kind":"text","text":"no id","at":1},
        "not an object",
        {"id":"pB","kind":"text","text":" same time, kept untrimmed ","at":200},
        {"id":"pA","kind":"image","image":"pA_1.png","at":200}
    ]})");
    const QList<CommonPhrase> phrases = decodeCommonPhrases(index);
    QStringList ids;
    for (const CommonPhrase &phrase : phrases)
        ids.append(phrase.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("pA"), QStringLiteral("pB"), QStringLiteral("p9")}));
    ASSERT_EQ(phrases.size(), 3);
    // Blankness decides whether an entry is dropped, but a kept text is returned as stored.
    // Trimming belongs to adding and editing.
    EXPECT_EQ(phrases[1].text, QStringLiteral(" same time, kept untrimmed "));
    EXPECT_EQ(phrases[0].imagePath, QStringLiteral("pA_1.png"));

    // An index unusable as a whole gives an empty list and no exception: blank text, a wrong
    // top-level type, items that is not an array, or JSON cut short.
    for (const char *broken : {"", "  ", "[1,2]", "{\"items\":{}}", "{\"items\":", "null"})
        EXPECT_TRUE(decodeCommonPhrases(QString::fromLatin1(broken)).isEmpty()) << broken;
    EXPECT_TRUE(decodeCommonPhrases(std::nullopt).isEmpty());
}

// The book works on the disk's store and holds the clock's address, so both are declared before it
// and outlive it.
class CommonPhraseBookTest : public ::testing::Test
{
protected:
    PhraseDisk disk;
    ManualTime time;
    CommonPhraseBook book{disk.store, QStringLiteral("u 1/2"), &time};
    // The folder name that the account "u 1/2" maps to, used to look at the files behind the
    // book's back.
    const QString segment = QStringLiteral("u_1_2");

    // Goes through the book to the disk on each call, so changes made directly to the files show
    // up in the next list.
    QList<CommonPhrase> listed() { return runTask(book.list()); }
};

TEST_F(CommonPhraseBookTest, TextsAreTrimmedAndHeldToFiveThousandCodeUnits)
{
    // A character outside the BMP counts as two code units.
    const QString exact = QString(4998, QChar(u'话')) + QStringLiteral("😀");
    ASSERT_EQ(exact.size(), 5000);
    // With two spaces and a newline around it the input has 5003 code units, so it is accepted
    // only because trimming comes before the length check.
    const CommonPhrase added = runTask(book.addText(QStringLiteral("  ") + exact + QStringLiteral("\n")));
    EXPECT_EQ(added.text, exact);

    // The first is 5001 units, one over the limit. The second also holds an ideographic space,
    // which has to count as blank, and the null string is treated like an empty one.
    const struct
    {
        QString text;
        QString failure;
    } refused[] = {
        {exact + QStringLiteral("x"), QStringLiteral("话术不能超过 5000 字")},
        {QStringLiteral(" \n\t　"), QStringLiteral("请输入话术内容")},
        {QString(), QStringLiteral("请输入话术内容")},
    };
    // Adding and editing must refuse the same texts with the same messages. The edit aims at an
    // existing text phrase, so its refusal can only come from the content.
    for (const auto &c : refused) {
        try {
            runTask(book.addText(c.text));
            ADD_FAILURE() << "accepted a text of " << c.text.size();
        } catch (const CommonPhraseException &failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
        try {
            runTask(book.updateText(added.id, c.text));
            ADD_FAILURE() << "accepted an edit of " << c.text.size();
        } catch (const CommonPhraseException &failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
    }
    // After three refused adds and three refused edits, the one phrase is still there with its
    // first text.
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(listed().first().text, exact);
}

TEST_F(CommonPhraseBookTest, TheIndexOnDiskStartsWithTheVersionAndListsEarliestFirst)
{
    const CommonPhrase first = runTask(book.addText(QStringLiteral("一")));
    time.advance(std::chrono::milliseconds(5));
    const CommonPhrase second = runTask(book.addImage(phrasePng(), QStringLiteral("IMG_1.HEIC")));
    // The clock has moved 5 ms, which is 5000 microseconds, since the first phrase, so subtracting
    // that gives its creation time. The id carries microseconds, while created is cut to
    // milliseconds.
    EXPECT_TRUE(first.id.startsWith(QStringLiteral("p") + QString::number(time.nowMicros() - 5000) + QLatin1Char('_')));
    EXPECT_EQ(first.created, (time.nowMicros() - 5000) / 1000);
    // A picture's file name is built from its phrase's id and the picked extension, lowercased,
    // and has to pass the same name rule that reading the index applies.
    EXPECT_TRUE(second.imagePath->startsWith(second.id + QLatin1Char('_')));
    EXPECT_TRUE(second.imagePath->endsWith(QStringLiteral(".heic")));
    EXPECT_TRUE(isCommonPhraseFileName(*second.imagePath));

    const QByteArray index = disk.read(segment, QStringLiteral("phrases.json"));
    // Compares the raw bytes, so the key order counts: v before items, then id, kind and text.
    // QJsonObject would sort its keys and put items first.
    EXPECT_TRUE(index.startsWith("{\"v\":1,\"items\":[{\"id\":\"" + first.id.toUtf8() + "\",\"kind\":\"text\",\"text\":"))
        << index.toStdString();
    EXPECT_LT(index.indexOf(first.id.toUtf8()), index.indexOf(second.id.toUtf8()));
    EXPECT_EQ(disk.read(segment, *second.imagePath), phrasePng());
    EXPECT_EQ(runTask(book.imageBytes(second)), phrasePng());

    // Private on disk: the folders 0700, the files 0600.
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(disk.accountFolder(segment)).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(disk.accountFolder(segment) + QStringLiteral("/phrases.json")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CommonPhraseBookTest, ChangesAimedAtTheWrongKindWriteNothing)
{
    const CommonPhrase text = runTask(book.addText(QStringLiteral("文字")));
    const CommonPhrase picture = runTask(book.addImage(phrasePng(), QStringLiteral("a.png")));
    const QByteArray before = disk.read(segment, QStringLiteral("phrases.json"));
    const QStringList filesBefore = disk.filesOf(segment);

    // A change that finds no phrase of its kind returns nothing and does not throw. An unknown id
    // is handled the same way, and removing one is silently accepted.
    EXPECT_EQ(runTask(book.updateText(picture.id, QStringLiteral("新"))), std::nullopt);
    EXPECT_EQ(runTask(book.updateImage(text.id, phrasePng(), QStringLiteral("b.png"))), std::nullopt);
    EXPECT_EQ(runTask(book.updateText(QStringLiteral("p404"), QStringLiteral("新"))), std::nullopt);
    runTask(book.remove(QStringLiteral("p404")));
    EXPECT_EQ(runTask(book.imageBytes(text)), std::nullopt);

    // Comparing the index byte for byte and the folder's file names also catches a picture that
    // the refused updateImage might have left behind.
    EXPECT_EQ(disk.read(segment, QStringLiteral("phrases.json")), before);
    EXPECT_EQ(disk.filesOf(segment), filesBefore);
}

TEST_F(CommonPhraseBookTest, ReplacingAPictureWritesANewFileAndRemovesTheOld)
{
    const CommonPhrase picture = runTask(book.addImage(phrasePng(QSize(10, 10), Qt::red), QStringLiteral("a.png")));
    const std::optional<CommonPhrase> replaced =
        runTask(book.updateImage(picture.id, phrasePng(QSize(10, 10), Qt::blue), QStringLiteral("b.gif")));
    ASSERT_TRUE(replaced);
    // The id and the creation time survive the replacement, so the phrase keeps its place in the
    // list.
    EXPECT_EQ(replaced->id, picture.id);
    EXPECT_EQ(replaced->created, picture.created);
    // The new picture gets a new name, so the old file is not overwritten while the index still
    // points to it.
    EXPECT_NE(replaced->imagePath, picture.imagePath);
    EXPECT_TRUE(replaced->imagePath->endsWith(QStringLiteral(".gif")));
    EXPECT_EQ(disk.filesOf(segment), (QStringList{*replaced->imagePath, QStringLiteral("phrases.json")}));
    EXPECT_EQ(runTask(book.imageBytes(*replaced)), phrasePng(QSize(10, 10), Qt::blue));
    EXPECT_EQ(listed(), (QList<CommonPhrase>{*replaced}));

    // Removing a picture phrase deletes its file too; the index stays, now with no entries.
    runTask(book.remove(picture.id));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(disk.filesOf(segment), (QStringList{QStringLiteral("phrases.json")}));
}

TEST_F(CommonPhraseBookTest, AMissingPictureStaysListedAndReadsAsNone)
{
    const CommonPhrase picture = runTask(book.addImage(phrasePng(), QStringLiteral("a.png")));
    // The file is deleted behind the book's back. The index still names it, so the phrase stays
    // listed and only its bytes are missing, which lets the user see it and choose another
    // picture.
    ASSERT_TRUE(QFile::remove(disk.accountFolder(segment) + QLatin1Char('/') + *picture.imagePath));
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(runTask(book.imageBytes(listed().first())), std::nullopt);
    try {
        runTask(book.addImage(QByteArray(), QStringLiteral("a.png")));
        ADD_FAILURE() << "an empty picture was added";
    } catch (const CommonPhraseException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("图片无效"));
    }
}

TEST_F(CommonPhraseBookTest, PlantedLinksAreNeverFollowed)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.txt"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file outside is a valid index with one phrase, so following the link would list
        // "planted" and show up at once.
        file.write(R"({"v":1,"items":[{"id":"pX","kind":"text","text":"planted","at":1}]})");
    }
    // Adding a picture first creates the account folder, the index and the picture file that are
    // swapped for links below.
    const CommonPhrase picture = runTask(book.addImage(phrasePng(), QStringLiteral("a.png")));
    const QString folder = disk.accountFolder(segment);
    // The index and the picture are both replaced by links to the file outside.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/phrases.json")));
    ASSERT_TRUE(QFile::link(secret, folder + QStringLiteral("/phrases.json")));
    ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + *picture.imagePath));
    ASSERT_TRUE(QFile::link(secret, folder + QLatin1Char('/') + *picture.imagePath));

    EXPECT_TRUE(listed().isEmpty()) << "a linked index is not read";
    EXPECT_EQ(runTask(book.imageBytes(picture)), std::nullopt) << "a linked picture is not read";
    // The write puts a regular file where the link stood, so the new phrase does not go through
    // the link into the file outside.
    runTask(book.addText(QStringLiteral("mine")));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/phrases.json")).isSymLink()) << "the link itself was replaced";
    QFile check(secret);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_TRUE(check.readAll().contains("planted")) << "the file outside is untouched";

    // A link in place of the account folder is refused, not walked through.
    QTemporaryDir other;
    // An empty account maps to guest. The shared parent folder already exists thanks to the
    // picture added above, so the link can be created.
    ASSERT_TRUE(QFile::link(other.path(), disk.accountFolder(QStringLiteral("guest"))));
    CommonPhraseBook guest(disk.store, QString(), &time);
    // The refusal is a storage failure, not a CommonPhraseException, since the text itself is
    // acceptable.
    EXPECT_THROW(runTask(guest.addText(QStringLiteral("x"))), SecureStorageFailure);
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Files).isEmpty());
}

// Each change reads the index, alters it and writes it back. If two overlapped, the later write
// would drop the earlier phrase, so changes to one account must queue even when they come from
// different book objects.
TEST_F(CommonPhraseBookTest, TwoChangesStartedTogetherBothLand)
{
    auto slow = std::make_shared<SlowPhraseStore>(disk.store);
    // Two books over the same store, as the page and a chat page hold them.
    CommonPhraseBook one(slow, QStringLiteral("u 1/2"), &time);
    CommonPhraseBook two(slow, QStringLiteral("u 1/2"), &time);
    // All three are started before any is waited for, and the slow store keeps them open long
    // enough to overlap.
    Started<CommonPhrase> first(one.addText(QStringLiteral("甲")));
    Started<CommonPhrase> second(two.addText(QStringLiteral("乙")));
    Started<CommonPhrase> third(two.addImage(phrasePng(), QStringLiteral("b.png")));
    for (auto *started : {&first, &second, &third}) {
        ASSERT_TRUE(started->waitDone());
        ASSERT_FALSE(started->error());
    }
    QStringList texts;
    for (const CommonPhrase &phrase : listed())
        texts.append(phrase.kind == CommonPhraseKind::text ? *phrase.text : QStringLiteral("<picture>"));
    // The clock stands still, so the three share one creation time and list in id order. Sorting
    // the texts makes the check independent of that order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("<picture>"), QStringLiteral("乙"), QStringLiteral("甲")}));
}

} // namespace
} // namespace orvane::test

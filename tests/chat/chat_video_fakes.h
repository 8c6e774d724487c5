#pragma once

// A scripted video player for tests (no sound device there) and a landing that answers when
// the test says so.
#include "core/async/one_shot.h"
#include "media/video/video_player.h"
#include "media/video/video_poster_child.h"

#include <QImage>
#include <QSize>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvane::test {

// What every player made by one factory did, and the loads still waiting for an answer.
struct FakeVideoScript
{
    // Answered at once when set; otherwise the load waits for answer().
    std::optional<bool> answerAtOnce = true;
    qint64 positionMs = 0;
    int made = 0;
    int released = 0;
    QStringList calls;
    struct Pending
    {
        OneShot gate;
        std::shared_ptr<bool> ok = std::make_shared<bool>(false);
    };
    QList<Pending> pending;

    void answer(int i, bool ok)
    {
        *pending[i].ok = ok;
        pending[i].gate.settle();
    }
};

class FakeVideoPlayer final : public media::VideoPlayer
{
public:
    explicit FakeVideoPlayer(std::shared_ptr<FakeVideoScript> script) : script_(std::move(script)) { ++script_->made; }
    ~FakeVideoPlayer() override { release(); }

    QCoro::Task<bool> load(QString path) override
    {
        script_->calls.append(QStringLiteral("load ") + path);
        if (script_->answerAtOnce)
            co_return !released_ && *script_->answerAtOnce;
        FakeVideoScript::Pending pending;
        script_->pending.append(pending);
        waiting_ = pending;
        co_await pending.gate.wait();
        co_return *pending.ok && !released_;
    }
    void play() override
    {
        note(QStringLiteral("play"));
        playing_ = true;
    }
    void pause() override
    {
        note(QStringLiteral("pause"));
        playing_ = false;
    }
    void seek(qint64 positionMs) override
    {
        note(QStringLiteral("seek %1").arg(positionMs));
        script_->positionMs = positionMs;
    }
    qint64 positionMs() const override { return script_->positionMs; }
    bool playing() const override { return playing_; }
    void setVideoOutput(QObject *output) override { note(output ? QStringLiteral("output") : QStringLiteral("no output")); }
    void release() override
    {
        if (released_)
            return;
        released_ = true;
        ++script_->released;
        script_->calls.append(QStringLiteral("release"));
        // A load still waiting ends, as the real player's does.
        if (waiting_)
            waiting_->gate.settle();
    }

private:
    void note(const QString &call)
    {
        if (!released_)
            script_->calls.append(call);
    }
    std::shared_ptr<FakeVideoScript> script_;
    std::optional<FakeVideoScript::Pending> waiting_;
    bool released_ = false;
    bool playing_ = false;
};

inline media::VideoPlayerFactory fakeVideoPlayers(std::shared_ptr<FakeVideoScript> script)
{
    return [script]() -> std::unique_ptr<media::VideoPlayer> { return std::make_unique<FakeVideoPlayer>(script); };
}

// A poster maker that answers as the test says: a red picture or none at once, or when the
// test answers; stopAll() answers every wait with none, as the children's end does.
struct FakePosterMaker final : media::VideoPosterMaker
{
    // Answered at once when set (true: a picture); otherwise the call waits for answer().
    std::optional<bool> atOnce = true;
    QStringList paths;
    QList<QSize> boxes;
    int stops = 0;
    struct Pending
    {
        OneShot gate;
        std::shared_ptr<bool> ok = std::make_shared<bool>(false);
    };
    QList<Pending> pending;

    static QImage picture()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    QCoro::Task<QImage> poster(QString path, QSize box) override
    {
        paths.append(path);
        boxes.append(box);
        if (atOnce)
            co_return *atOnce ? picture() : QImage();
        Pending waiting;
        pending.append(waiting);
        co_await waiting.gate.wait();
        co_return *waiting.ok ? picture() : QImage();
    }
    void stopAll() override
    {
        ++stops;
        for (Pending &p : pending)
            p.gate.settle();
    }
    void answer(int i, bool ok)
    {
        *pending[i].ok = ok;
        pending[i].gate.settle();
    }
};

// Landings that wait until the test answers them, in any order.
struct FakeVideoLandings
{
    struct Pending
    {
        QString url;
        OneShot gate;
        std::shared_ptr<std::optional<QString>> path = std::make_shared<std::optional<QString>>();
    };
    // Answered at once with this when set.
    std::optional<std::optional<QString>> atOnce;
    QList<Pending> pending;
    QStringList urls;

    QCoro::Task<std::optional<QString>> land(QString url)
    {
        urls.append(url);
        if (atOnce) {
            const std::optional<QString> copy = *atOnce; // QCoro moves from what it returns
            co_return copy;
        }
        Pending waiting;
        waiting.url = url;
        pending.append(waiting);
        co_await waiting.gate.wait();
        const std::optional<QString> copy = *waiting.path;
        co_return copy;
    }
    void answer(int i, std::optional<QString> path)
    {
        *pending[i].path = std::move(path);
        pending[i].gate.settle();
    }
    // Ends every wait still open, so no frame outlives the test.
    void answerAll()
    {
        for (Pending &p : pending)
            p.gate.settle();
    }
};

} // namespace orvane::test

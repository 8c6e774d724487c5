#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

// Readies the font set-up beside the UI thread while the program starts. The first text laid
// out otherwise waits for it: fontconfig reading its configuration (some milliseconds, while the
// application object is still connecting to the display), then Qt's font database of every
// installed font. Both are the process's, so the UI thread finds them ready; it loads the faces
// it draws with itself.
//
// Made before the application object; `continueWith` once that exists. The join it returns must
// go before the application object does (declare it after it).
class FontWarmup
{
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup &) = delete;
    FontWarmup &operator=(const FontWarmup &) = delete;

    class [[nodiscard]] Join
    {
    public:
        explicit Join(FontWarmup &warmup) : warmup_(&warmup) {}
        ~Join() { warmup_->finish(); }
        Join(const Join &) = delete;
        Join &operator=(const Join &) = delete;

    private:
        FontWarmup *warmup_;
    };

    // The application object exists: the thread goes on to Qt's database, then runs
    // `afterDatabase` (work that needs the database, such as settling the program's families).
    Join continueWith(std::function<void()> afterDatabase);

private:
    enum class Step { waiting, go, stop };
    void run();
    void finish();

    std::mutex mutex_;
    std::condition_variable changed_;
    Step step_ = Step::waiting;
    std::function<void()> afterDatabase_;
    std::thread thread_;
};

} // namespace orvane

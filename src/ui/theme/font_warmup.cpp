#include "ui/theme/font_warmup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace orvane {

FontWarmup::FontWarmup() : thread_([this] { run(); }) {}

FontWarmup::~FontWarmup() { finish(); }

FontWarmup::Join FontWarmup::continueWith(std::function<void()> afterDatabase)
{
    {
        const std::lock_guard lock(mutex_);
        if (step_ == Step::waiting) {
            afterDatabase_ = std::move(afterDatabase);
            step_ = Step::go;
        }
    }
    changed_.notify_all();
    return Join(*this);
}

void FontWarmup::finish()
{
    {
        const std::lock_guard lock(mutex_);
        if (step_ == Step::waiting)
            step_ = Step::stop;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FontWarmup::run()
{
    // Fontconfig is safe to set up from any thread; Qt's own set-up later finds it done.
    FcInit();
    std::function<void()> afterDatabase;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return step_ != Step::waiting; });
        if (step_ == Step::stop)
            return;
        afterDatabase = std::move(afterDatabase_);
    }
    // Every QFontDatabase function is thread-safe and the database is the process's. No face is
    // loaded here: Qt keeps loaded faces per thread, and a load holds the database's lock, which
    // the UI thread would only wait on.
    QFontDatabase::families();
    if (afterDatabase)
        afterDatabase();
}

} // namespace orvane

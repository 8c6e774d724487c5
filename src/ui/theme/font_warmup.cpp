#include "ui/theme/font_warmup.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

namespace orvane {

FontWarmup::FontWarmup() : thread_([this] { run(); }) {}

FontWarmup::~FontWarmup() { finish(); }

FontWarmup::Join FontWarmup::continueWith(QStringList families)
{
    {
        const std::lock_guard lock(mutex_);
        if (step_ == Step::waiting) {
            families_ = std::move(families);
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
    QStringList families;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return step_ != Step::waiting; });
        if (step_ == Step::stop)
            return;
        families = families_;
    }
    // Every QFontDatabase function is thread-safe: the database and the fallback lists this
    // builds are the process's. The faces measured here stay this thread's and go with it.
    QFontDatabase::families();
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont font;
        font.setFamilies(families);
        font.setPixelSize(14);
        font.setWeight(weight);
        QFontMetrics(font).horizontalAdvance(QStringLiteral("Aa 中文"));
    }
}

} // namespace orvane

/*
 * Loads the multimedia library on the first call and hands the same module to each later caller.
 */
#include "media/qt_media_load.h"

#include "media/program_module.h"

namespace orvane::media {

qtmedia::Module *qtMedia()
{
    // Initialised once, even with several threads calling. A null is kept too, so a failed load is
    // not tried again.
    static qtmedia::Module *const module = [] {
        using Entry = qtmedia::Module *(*)();
        const auto entry = reinterpret_cast<Entry>(programModuleEntry(
            QStringLiteral("liborvane_qtmedia.so"), QStringLiteral(ORVANE_QTMEDIA_BUILT), qtmedia::kEntryName));
        return entry ? entry() : nullptr;
    }();
    return module;
}

} // namespace orvane::media

/*
 * Opens the FFmpeg libraries with dlopen and fills a table of function pointers, one for each name
 * in the header's lists. avLoad() does the work once; avLoaded() keeps the result, good or bad,
 * for the life of the process. The first failure text decides what callers see: avAvailable()
 * turns it into false, avApi() throws it.
 */
#include "media/av/av_api.h"

#include <dlfcn.h>
#include <memory>
#include <string>

namespace orvane::media {
namespace {

// The major version comes from the headers, so that struct layouts match the library: "avcodec"
// with major 61 gives "libavcodec.so.61".
#define ORVANE_AV_SONAME(library, major) ("lib" library ".so." AV_STRINGIFY(major))

struct AvLoad
{
    AvApi api;
    std::string failure;
};

// Loads one library (kept for the life of the process) and the functions listed for it.
void *avOpen(const char *soname, std::string &failure)
{
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle && failure.empty())
        failure = std::string("cannot load ") + soname;
    return handle;
}

std::unique_ptr<AvLoad> avLoad()
{
    auto load = std::make_unique<AvLoad>();
    std::string &failure = load->failure;
    AvApi &api = load->api;
    // Dependencies first, so each library finds what it needs already loaded.
    void *util = avOpen(ORVANE_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), failure);
    void *resample = avOpen(ORVANE_AV_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR), failure);
    void *scale = avOpen(ORVANE_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), failure);
    void *codec = avOpen(ORVANE_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), failure);
    void *format = avOpen(ORVANE_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), failure);
    // With glibc a null handle makes dlsym search the program's global scope, so no lookup runs
    // after a failed load.
    if (!failure.empty())
        return load;
// Keeps the first missing name; later lookups still run, but the table is then never handed out.
#define ORVANE_AV_FIND(handle, name)                                                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name));                                             \
    if (!api.name && failure.empty())                                                                                  \
        failure = "no " #name;
#define ORVANE_AV_FORMAT(name) ORVANE_AV_FIND(format, name)
#define ORVANE_AV_CODEC(name) ORVANE_AV_FIND(codec, name)
#define ORVANE_AV_UTIL(name) ORVANE_AV_FIND(util, name)
#define ORVANE_AV_RESAMPLE(name) ORVANE_AV_FIND(resample, name)
#define ORVANE_AV_SCALE(name) ORVANE_AV_FIND(scale, name)
    ORVANE_AVFORMAT_FUNCTIONS(ORVANE_AV_FORMAT)
    ORVANE_AVCODEC_FUNCTIONS(ORVANE_AV_CODEC)
    ORVANE_AVUTIL_FUNCTIONS(ORVANE_AV_UTIL)
    ORVANE_SWRESAMPLE_FUNCTIONS(ORVANE_AV_RESAMPLE)
    ORVANE_SWSCALE_FUNCTIONS(ORVANE_AV_SCALE)
#undef ORVANE_AV_FORMAT
#undef ORVANE_AV_CODEC
#undef ORVANE_AV_UTIL
#undef ORVANE_AV_RESAMPLE
#undef ORVANE_AV_SCALE
#undef ORVANE_AV_FIND
    if (failure.empty())
        api.av_max_alloc(kAvMaxAllocation);
    return load;
}

const AvLoad &avLoaded()
{
    // A function-local static: loaded once, whichever thread (encoders run on their own) asks first.
    static const std::unique_ptr<AvLoad> load = avLoad();
    return *load;
}

} // namespace

bool avAvailable() { return avLoaded().failure.empty(); }

const AvApi &avApi()
{
    // A failed load is not retried, so each call throws the same text.
    const AvLoad *load = &avLoaded();
    if (!load->failure.empty())
        throw AvMissing("FFmpeg: " + load->failure);
    return load->api;
}

} // namespace orvane::media

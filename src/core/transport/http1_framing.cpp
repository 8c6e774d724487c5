#include "core/transport/http1_framing.h"

#include <algorithm>
#include <optional>

namespace orvane {

namespace {

// A chunk-size line with extensions, and the trailer section, are short in any real reply.
constexpr qsizetype kMaxChunkLine = 4096;
constexpr qint64 kMaxTrailerBytes = 64 * 1024;

// Hex digits up to an extension (";") or the end, with optional spaces; none for anything
// else or a size past 2^60.
std::optional<qint64> http1ChunkSize(const QByteArray &line)
{
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    qint64 size = 0;
    for (const char c : digits) {
        int value = -1;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        if (value < 0)
            return std::nullopt;
        size = size * 16 + value;
    }
    return size;
}

} // namespace

Http1Framing::Http1Framing(Mode mode, qint64 length) : mode_(mode), remaining_(length)
{
    switch (mode) {
    case Mode::Empty: state_ = State::Done; break;
    case Mode::Length: state_ = length > 0 ? State::Data : State::Done; break;
    case Mode::Chunked: state_ = State::SizeLine; break;
    case Mode::UntilClose: state_ = State::Data; break;
    }
}

void Http1Framing::closed()
{
    if (mode_ == Mode::UntilClose && state_ == State::Data)
        state_ = State::Done;
}

bool Http1Framing::feed(QByteArray &in, QByteArray &out)
{
    while (!in.isEmpty()) {
        switch (state_) {
        case State::Done:
            return true; // what follows is not this body's
        case State::Broken:
            return false;
        case State::Data: {
            const qint64 take = mode_ == Mode::UntilClose ? in.size() : std::min<qint64>(remaining_, in.size());
            out.append(in.constData(), take);
            in.remove(0, take);
            if (mode_ == Mode::UntilClose)
                break;
            remaining_ -= take;
            if (remaining_ == 0)
                state_ = mode_ == Mode::Chunked ? State::DataEnd : State::Done;
            break;
        }
        case State::DataEnd:
            if (in.size() < 2) {
                if (in == "\r")
                    return true;
                state_ = State::Broken;
                return false;
            }
            if (!in.startsWith("\r\n")) {
                state_ = State::Broken;
                return false;
            }
            in.remove(0, 2);
            state_ = State::SizeLine;
            break;
        case State::SizeLine:
            if (!readSizeLine(in))
                return state_ != State::Broken;
            break;
        case State::Trailers:
            if (!readTrailers(in))
                return state_ != State::Broken;
            break;
        }
    }
    return state_ != State::Broken;
}

// Reads one chunk-size line; false when it is not all there yet or broken.
bool Http1Framing::readSizeLine(QByteArray &in)
{
    const qsizetype end = in.indexOf("\r\n");
    if (end < 0) {
        if (in.size() > kMaxChunkLine)
            state_ = State::Broken;
        return false;
    }
    const std::optional<qint64> size = http1ChunkSize(in.left(end));
    if (!size) {
        state_ = State::Broken;
        return false;
    }
    in.remove(0, end + 2);
    remaining_ = *size;
    state_ = remaining_ == 0 ? State::Trailers : State::Data;
    return true;
}

// Reads trailer lines up to the empty one that ends the body; false when not all there yet.
bool Http1Framing::readTrailers(QByteArray &in)
{
    const qsizetype end = in.indexOf("\r\n");
    if (end < 0) {
        if (trailerBytes_ + in.size() > kMaxTrailerBytes)
            state_ = State::Broken;
        return false;
    }
    trailerBytes_ += end + 2;
    if (trailerBytes_ > kMaxTrailerBytes) {
        state_ = State::Broken;
        return false;
    }
    in.remove(0, end + 2);
    if (end == 0)
        state_ = State::Done;
    return true;
}

} // namespace orvane

#pragma once

#include "core/transport/errors.h"

#include <QtGlobal>
#include <memory>

namespace orvane {

// A search that a newer one overtook; its caller drops it.
class SearchOvertaken : public Failure
{
public:
    SearchOvertaken() : Failure(QStringLiteral("search overtaken")) {}
};

// One search's place in its caller's sequence of searches. A default ticket is never
// overtaken.
class SearchTicket
{
public:
    SearchTicket() = default;
    SearchTicket(std::shared_ptr<const quint64> latest, quint64 mine) : latest_(std::move(latest)), mine_(mine) {}

    bool overtaken() const { return latest_ && *latest_ != mine_; }
    // Fails with SearchOvertaken once a newer search started.
    void ensureCurrent() const
    {
        if (overtaken())
            throw SearchOvertaken();
    }

private:
    std::shared_ptr<const quint64> latest_;
    quint64 mine_ = 0;
};

// The caller's sequence of searches: every next() overtakes the tickets handed out before.
class SearchGeneration
{
public:
    SearchTicket next()
    {
        ++*latest_;
        return SearchTicket(latest_, *latest_);
    }

private:
    std::shared_ptr<quint64> latest_ = std::make_shared<quint64>(0);
};

} // namespace orvane

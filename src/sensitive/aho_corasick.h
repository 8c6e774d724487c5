#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace orvane {

// Multi-word substring matcher behind the sensitive-word check. ASCII letters are folded to
// lower case and nothing else is (no full-width or accented letters, no normalisation); texts
// are read as UTF-16 code units, so there are no word boundaries.
class AhoCorasick
{
public:
    static AhoCorasick build(const QStringList &words);

    // Whether any word occurs in the text; stops at the first match.
    bool contains(const QString &text) const;

    int nodeCount() const { return int(nodes_.size()); }

private:
    // Nodes are numbered breadth first, so the shallow nodes that most steps touch sit
    // together; a target carries the terminal flag of the node it leads to, so a step reads
    // no node record to learn whether a word ended.
    static constexpr quint32 kTerminalBit = 0x8000'0000u;
    static constexpr quint32 kNoTarget = 0xFFFF'FFFFu;

    struct Node
    {
        int firstEdge = 0;
        int edgeCount = 0;
        int failure = 0;
    };

    quint32 edgeTarget(int node, char16_t unit) const;

    std::vector<Node> nodes_;
    // Each node's edges as one run, sorted by unit; units and targets apart, since a step
    // mostly scans units and misses.
    std::vector<char16_t> edgeUnits_;
    std::vector<quint32> edgeTargets_;
    std::vector<quint32> rootNext_;  // the root's target for every folded unit; 0: stay at the root
};

} // namespace orvane

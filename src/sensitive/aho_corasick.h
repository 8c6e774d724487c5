#pragma once

#include <QString>
#include <QStringList>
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
    // Children sit in one sorted run of `edges_` per node: a binary search per step keeps
    // matching linear in the text without a hash map per node.
    struct Edge
    {
        char16_t unit;
        int target;
    };
    struct Node
    {
        int firstEdge = 0;
        int edgeCount = 0;
        int failure = 0;
        bool terminal = false;
    };

    int next(int node, char16_t unit) const;

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    // The root's child for every folded unit (0 for none): most steps start back at the root.
    std::vector<int> rootNext_;
};

} // namespace orvane

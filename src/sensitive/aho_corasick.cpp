#include "sensitive/aho_corasick.h"

#include <algorithm>
#include <deque>

namespace orvane {
namespace {

constexpr int kNoNode = -1;
constexpr int kUnitCount = 0x10000;

char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

// The trie as it grows: children in insertion order, flattened once it is complete.
struct TrieDraft
{
    std::vector<std::vector<std::pair<char16_t, int>>> children{1};
    std::vector<bool> terminal{false};

    int childOf(int node, char16_t unit) const
    {
        for (const auto &[u, target] : children[node]) {
            if (u == unit)
                return target;
        }
        return kNoNode;
    }
};

} // namespace

AhoCorasick AhoCorasick::build(const QStringList &words)
{
    TrieDraft draft;
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        int node = 0;
        for (const QChar ch : word) {
            const char16_t unit = foldAscii(ch.unicode());
            int child = draft.childOf(node, unit);
            if (child == kNoNode) {
                child = int(draft.children.size());
                draft.children.emplace_back();
                draft.terminal.push_back(false);
                draft.children[node].emplace_back(unit, child);
            }
            node = child;
        }
        draft.terminal[node] = true;
    }

    AhoCorasick automaton;
    automaton.nodes_.resize(draft.children.size());
    for (std::size_t n = 0; n < draft.children.size(); ++n) {
        auto sorted = draft.children[n];
        std::sort(sorted.begin(), sorted.end());
        Node &node = automaton.nodes_[n];
        node.firstEdge = int(automaton.edges_.size());
        node.edgeCount = int(sorted.size());
        node.terminal = draft.terminal[n];
        for (const auto &[unit, target] : sorted)
            automaton.edges_.push_back({unit, target});
    }
    automaton.rootNext_.assign(kUnitCount, 0);
    for (const auto &[unit, target] : draft.children[0])
        automaton.rootNext_[unit] = target;

    // Failure links breadth first: a node's failure is decided before any deeper node's.
    std::deque<int> queue;
    for (const auto &[unit, child] : draft.children[0]) {
        automaton.nodes_[child].failure = 0;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (const auto &[unit, child] : draft.children[node]) {
            queue.push_back(child);
            int c = automaton.nodes_[node].failure;
            while (c != 0 && draft.childOf(c, unit) == kNoNode)
                c = automaton.nodes_[c].failure;
            const int target = draft.childOf(c, unit);
            const int failure = target != kNoNode && target != child ? target : 0;
            automaton.nodes_[child].failure = failure;
            automaton.nodes_[child].terminal = automaton.nodes_[child].terminal || automaton.nodes_[failure].terminal;
        }
    }
    return automaton;
}

int AhoCorasick::next(int node, char16_t unit) const
{
    if (node == 0)
        return rootNext_[unit];
    const Node &n = nodes_[node];
    const auto first = edges_.begin() + n.firstEdge;
    const auto last = first + n.edgeCount;
    const auto found = std::lower_bound(first, last, unit, [](const Edge &e, char16_t u) { return e.unit < u; });
    return found != last && found->unit == unit ? found->target : kNoNode;
}

bool AhoCorasick::contains(const QString &text) const
{
    if (text.isEmpty() || nodes_.size() <= 1)
        return false;
    int state = 0;
    for (const QChar ch : text) {
        const char16_t unit = foldAscii(ch.unicode());
        int target = next(state, unit);
        while (target == kNoNode) {
            state = nodes_[state].failure;
            target = next(state, unit);
        }
        state = target;
        if (nodes_[state].terminal)
            return true;
    }
    return false;
}

} // namespace orvane

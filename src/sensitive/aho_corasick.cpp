/*
 * Builds an Aho-Corasick automaton from a word list and scans a text with it in one pass. build()
 * grows a TrieDraft, has link() add the failure links, then copies the result into flat arrays in
 * breadth-first order. contains() only reads those arrays: edgeTarget() finds the next node,
 * failure links are followed on a miss, and the root's step comes from a table over all 65536
 * units. Words and text pass through the same foldAscii, which is what makes the match ignore
 * ASCII case.
 */
#include "sensitive/aho_corasick.h"

#include <algorithm>
#include <bit>
#include <deque>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvane {
namespace {

constexpr int kNoNode = -1;
constexpr int kUnitCount = 0x10000;
constexpr int kLinearSearchEdges = 8;

char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

// The trie as it grows: children in insertion order, flattened once it is complete.
struct TrieDraft
{
    // The three vectors are indexed by node number and must grow together; node 0 is the root.
    std::vector<std::vector<std::pair<char16_t, int>>> children{1};
    std::vector<bool> terminal{false};
    std::vector<int> failure{0};

    int childOf(int node, char16_t unit) const
    {
        for (const auto &[u, target] : children[node]) {
            if (u == unit)
                return target;
        }
        return kNoNode;
    }

    void add(const QString &word)
    {
        int node = 0;
        for (const QChar ch : word) {
            const char16_t unit = foldAscii(ch.unicode());
            int child = childOf(node, unit);
            if (child == kNoNode) {
                child = int(children.size());
                children.emplace_back();
                terminal.push_back(false);
                failure.push_back(0);
                // Looks children[node] up again by index, since the emplace_back above may have
                // moved the inner vectors.
                children[node].emplace_back(unit, child);
            }
            node = child;
        }
        terminal[node] = true;
    }

    // Failure links breadth first (a node's failure is settled before any deeper node's);
    // answers the nodes in that order, the root first.
    std::vector<int> link()
    {
        std::vector<int> order{0};
        std::deque<int> queue;
        for (const auto &[unit, child] : children[0]) {
            failure[child] = 0;
            queue.push_back(child);
        }
        while (!queue.empty()) {
            const int node = queue.front();
            queue.pop_front();
            order.push_back(node);
            for (const auto &[unit, child] : children[node]) {
                queue.push_back(child);
                // Looks for the longest proper suffix that is also in the trie. With "he" and
                // "she", the node for "sh" fails to "h", and from there the unit 'e' leads to
                // "he", which becomes the failure of "she".
                int c = failure[node];
                while (c != 0 && childOf(c, unit) == kNoNode)
                    c = failure[c];
                const int target = childOf(c, unit);
                failure[child] = target != kNoNode && target != child ? target : 0;
                // A node also counts as terminal when a shorter word ends there, as "he" does
                // inside "she". This lets contains() stop without walking failure links after a
                // hit. The failure node is shallower, so its flag is already final.
                terminal[child] = terminal[child] || terminal[failure[child]];
            }
        }
        return order;
    }
};

} // namespace

AhoCorasick AhoCorasick::build(const QStringList &words)
{
    TrieDraft draft;
    for (const QString &word : words) {
        if (!word.isEmpty())
            draft.add(word);
    }
    const std::vector<int> order = draft.link();
    // Maps a draft node number to its breadth-first position; the root stays 0.
    std::vector<int> renumbered(order.size());
    for (std::size_t n = 0; n < order.size(); ++n)
        renumbered[order[n]] = int(n);
    const auto targetOf = [&](int draftNode) {
        return quint32(renumbered[draftNode]) | (draft.terminal[draftNode] ? kTerminalBit : 0u);
    };

    AhoCorasick automaton;
    automaton.nodes_.resize(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int draftNode = order[n];
        auto sorted = draft.children[draftNode];
        std::sort(sorted.begin(), sorted.end());
        Node &node = automaton.nodes_[n];
        node.firstEdge = int(automaton.edgeUnits_.size());
        node.edgeCount = int(sorted.size());
        node.failure = renumbered[draft.failure[draftNode]];
        for (const auto &[unit, child] : sorted) {
            automaton.edgeUnits_.push_back(unit);
            automaton.edgeTargets_.push_back(targetOf(child));
        }
    }
    // The last node may have no edges and a firstEdge at the very end, so a full eight spare units
    // are needed. edgeTargets_ needs none, as the mask keeps indexes within the node's own edges.
    automaton.edgeUnits_.resize(automaton.edgeUnits_.size() + kLinearSearchEdges, 0); // see edgeTarget
    automaton.rootNext_.assign(kUnitCount, 0);
    for (const auto &[unit, child] : draft.children[0])
        automaton.rootNext_[unit] = targetOf(child);
    return automaton;
}

quint32 AhoCorasick::edgeTarget(int node, char16_t unit) const
{
    const Node &n = nodes_[node];
    const char16_t *first = edgeUnits_.data() + n.firstEdge;
    if (n.edgeCount <= kLinearSearchEdges) {
#ifdef __SSE2__
        // Eight units in one compare: no branch per unit on a scan that almost always misses.
        // The unit array is padded, so reading eight is safe at its end.
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first));
        // Each matching unit sets two mask bits: a match at index 2 sets bits 4 and 5, and 4 / 2
        // gives 2 again.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_set1_epi16(short(unit)))));
        // Drops matches in the units of later nodes or in the padding. Three edges keep the low 6
        // bits, eight keep all 16, none keeps nothing.
        mask &= (1u << (2 * n.edgeCount)) - 1u;
        return mask == 0 ? kNoTarget : edgeTargets_[std::size_t(n.firstEdge + std::countr_zero(mask) / 2)];
#else
        for (int i = 0; i < n.edgeCount; ++i) {
            if (first[i] == unit)
                return edgeTargets_[std::size_t(n.firstEdge + i)];
        }
        return kNoTarget;
#endif
    }
    const char16_t *last = first + n.edgeCount;
    const char16_t *found = std::lower_bound(first, last, unit);
    return found == last || *found != unit ? kNoTarget : edgeTargets_[std::size_t(found - edgeUnits_.data())];
}

bool AhoCorasick::contains(const QString &text) const
{
    // A default-constructed automaton has no rootNext_ table to index, and one with only the root
    // has no words.
    if (text.isEmpty() || nodes_.size() <= 1)
        return false;
    int state = 0;
    const char16_t *unit = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = unit + text.size();
    for (; unit != end; ++unit) {
        const char16_t folded = foldAscii(*unit);
        quint32 target = kNoTarget;
        // Ends either with a target found or at the root, where the table below replaces
        // kNoTarget. That matters because kNoTarget has the terminal bit set too and would read as
        // a match.
        while (state != 0 && (target = edgeTarget(state, folded)) == kNoTarget)
            state = nodes_[state].failure;
        if (state == 0)
            target = rootNext_[folded];
        if (target & kTerminalBit)
            return true;
        state = int(target);
    }
    return false;
}

} // namespace orvane

/*
 * Finds include cycles between top-level folders and reports each tangle through its shortest
 * cycle. Includes become a graph whose edges hold the lines behind them. Allowed pairs that still
 * include each other tie folders into groups, and the graph is then split in two: edges inside a
 * group, minus the allowed pairs' own, and edges between groups, with each group shrunk to one
 * node. Both graphs go through the same search, and allowed pairs that no longer cycle are
 * failures too.
 */
#include "include_check/cycle_check.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <deque>
#include <functional>

namespace orvane {

namespace {

using FolderEdges = QMap<QString, QMap<QString, std::vector<const FolderInclude *>>>;

bool includesEachOther(const FolderEdges &edges, const QString &a, const QString &b)
{
    return edges.value(a).contains(b) && edges.value(b).contains(a);
}

// Strongly connected components with more than one folder (Tarjan), in name order.
std::vector<QStringList> tangledGroups(const FolderEdges &edges)
{
    // A folder that is only included has no outer key in edges, so targets are gathered as well.
    // Sorting the nodes keeps the visiting order independent of the set's hash order.
    QSet<QString> nodeSet;
    for (auto from = edges.cbegin(); from != edges.cend(); ++from) {
        nodeSet.insert(from.key());
        for (auto to = from->cbegin(); to != from->cend(); ++to)
            nodeSet.insert(to.key());
    }
    QStringList nodes(nodeSet.begin(), nodeSet.end());
    nodes.sort();

    QMap<QString, int> index;
    QMap<QString, int> low;
    QSet<QString> onStack;
    QStringList stack;
    std::vector<QStringList> groups;
    int next = 0;
    std::function<void(const QString &)> visit = [&](const QString &node) {
        // index is the order of discovery; low is the smallest index found reachable through the
        // folders still on the stack.
        index[node] = low[node] = next++;
        stack.append(node);
        onStack.insert(node);
        const auto targets = edges.value(node);
        for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
            const QString &to = it.key();
            if (!index.contains(to)) {
                visit(to);
                low[node] = std::min(low[node], low[to]);
            } else if (onStack.contains(to)) {
                // A target already off the stack belongs to a finished group that can't lead back
                // here, so it must not lower low.
                low[node] = std::min(low[node], index[to]);
            }
        }
        // A lower value means this node can reach an earlier one; it stays on the stack for that
        // group's root to collect.
        if (low[node] != index[node])
            return;
        QStringList group;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            group.append(member);
        } while (member != node);
        // A folder alone in its component lies on no cycle with another folder.
        if (group.size() > 1) {
            group.sort();
            groups.push_back(group);
        }
    };
    for (const QString &node : nodes)
        if (!index.contains(node))
            visit(node);
    std::sort(groups.begin(), groups.end(),
              [](const QStringList &l, const QStringList &r) { return l.first() < r.first(); });
    return groups;
}

// The shortest way from start back to start inside one group, as the folders in order.
QStringList shortestCycle(const FolderEdges &edges, const QStringList &group, const QString &start)
{
    // Breadth-first search, so the first edge back to start closes a shortest cycle. cameFrom
    // doubles as the visited set; start never enters it, which is where the walk back ends.
    QMap<QString, QString> cameFrom;
    std::deque<QString> queue{start};
    while (!queue.empty()) {
        const QString node = queue.front();
        queue.pop_front();
        const auto targets = edges.value(node);
        for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
            const QString &to = it.key();
            // Every folder on a cycle through start is in start's own group, so skipping the
            // others loses no cycle.
            if (!group.contains(to))
                continue;
            if (to == start) {
                // For a -> b -> c -> a, the search meets start from c, and the path grows from {c}
                // to {b, c} to {a, b, c}.
                QStringList path{node};
                while (path.first() != start)
                    path.prepend(cameFrom.value(path.first()));
                return path;
            }
            if (!cameFrom.contains(to)) {
                cameFrom.insert(to, node);
                queue.push_back(to);
            }
        }
    }
    return {};
}

QString includeLines(const std::vector<const FolderInclude *> &lines)
{
    QString text;
    for (const FolderInclude *include : lines)
        text += QStringLiteral("    %1:%2: %3\n").arg(include->file).arg(include->line).arg(include->text);
    return text;
}

// One failure for each group of nodes that reach each other, with its shortest cycle.
QStringList reportCycles(const FolderEdges &edges)
{
    QStringList failures;
    for (const QStringList &group : tangledGroups(edges)) {
        const QStringList cycle = shortestCycle(edges, group, group.first());
        QString message =
            QStringLiteral("include cycle %1 -> %2").arg(cycle.join(QStringLiteral(" -> ")), cycle.first());
        if (group.size() > cycle.size())
            message += QStringLiteral(" (one of several among %1)").arg(group.join(QStringLiteral(", ")));
        message += u'\n';
        for (qsizetype i = 0; i < cycle.size(); ++i) {
            const QString &from = cycle[i];
            // The remainder wraps the last folder round to the first, so the closing edge's
            // includes are listed too.
            const QString &to = cycle[(i + 1) % cycle.size()];
            message += QStringLiteral("  %1 -> %2:\n").arg(from, to) + includeLines(edges.value(from).value(to));
        }
        failures.append(message);
    }
    return failures;
}

// The folders that allowed pairs tie together, each folder mapped to its group's name: the
// folder itself when alone, "{a, b, c}" otherwise.
QMap<QString, QString> allowedGroups(const FolderEdges &edges, const std::vector<FolderPair> &pairs)
{
    QMap<QString, QString> parent;
    // Follows parents up to the folder that is its own parent, the group's root. A folder absent
    // from the map counts as its own root.
    const std::function<QString(const QString &)> find = [&](const QString &folder) -> QString {
        const QString up = parent.value(folder, folder);
        return up == folder ? folder : find(up);
    };
    for (auto from = edges.cbegin(); from != edges.cend(); ++from) {
        parent.insert(from.key(), from.key());
        for (auto to = from->cbegin(); to != from->cend(); ++to)
            parent.insert(to.key(), to.key());
    }
    for (const FolderPair &pair : pairs) {
        const QString a = find(pair.a);
        const QString b = find(pair.b);
        if (a != b)
            parent[a] = b;
    }

    // With pairs a <-> b and b <-> c, a's parent becomes b and b's becomes c, so all three share
    // root c and get the name "{a, b, c}".
    QMap<QString, QStringList> members;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it)
        members[find(it.key())].append(it.key()); // keys come in name order
    QMap<QString, QString> names;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        const QStringList &group = members[find(it.key())];
        names.insert(it.key(), group.size() == 1 ? group.first()
                                                 : QStringLiteral("{%1}").arg(group.join(QStringLiteral(", "))));
    }
    return names;
}

} // namespace

QStringList checkIncludeCycles(const std::vector<FolderInclude> &includes, const std::vector<FolderPair> &allowed)
{
    FolderEdges all;
    // The graph keeps pointers into includes, so that vector must stay unchanged while the graphs
    // are in use.
    for (const FolderInclude &include : includes)
        all[include.fromFolder][include.toFolder].push_back(&include);

    QStringList failures;
    std::vector<FolderPair> cycling;
    // Only pairs that still cycle go on to form groups; a stale pair excuses nothing.
    for (const FolderPair &pair : allowed) {
        if (includesEachOther(all, pair.a, pair.b))
            cycling.push_back(pair);
        else
            failures.append(QStringLiteral("%1 <-> %2 is allowed to cycle but the two folders no longer include "
                                           "each other: remove the line from the allowed list\n")
                                .arg(pair.a, pair.b));
    }

    // Inside a group of allowed pairs, only the pairs' own includes may close a cycle; between
    // groups (a folder outside every pair is a group of its own) nothing may.
    const QMap<QString, QString> group = allowedGroups(all, cycling);
    const auto isAllowedPair = [&](const QString &a, const QString &b) {
        return std::any_of(cycling.begin(), cycling.end(), [&](const FolderPair &pair) {
            return (pair.a == a && pair.b == b) || (pair.a == b && pair.b == a);
        });
    };
    FolderEdges insideGroups;
    FolderEdges betweenGroups;
    for (auto from = all.cbegin(); from != all.cend(); ++from) {
        for (auto to = from->cbegin(); to != from->cend(); ++to) {
            const QString fromGroup = group.value(from.key());
            const QString toGroup = group.value(to.key());
            if (fromGroup != toGroup) {
                // Edges from several folders of a group can merge here: a -> x and b -> x both
                // become {a, b} -> x, so their lines are appended rather than assigned.
                auto &lines = betweenGroups[fromGroup][toGroup];
                lines.insert(lines.end(), to->begin(), to->end());
            } else if (!isAllowedPair(from.key(), to.key())) {
                // With a <-> b and b <-> c allowed, a -> c alone passes, although it closes a
                // cycle through b. Adding c -> a fails, as those two edges form a cycle without
                // any allowed include.
                insideGroups[from.key()][to.key()] = *to;
            }
        }
    }
    failures += reportCycles(insideGroups);
    failures += reportCycles(betweenGroups);
    return failures;
}

} // namespace orvane

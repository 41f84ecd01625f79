/*
 * Holds a heading tree in up to three forms, JSON nodes, JSON text and a flat list of node
 * openings, and makes a missing one from another when it is first asked for. The forms are cached
 * in a state that copies share, so const methods fill it in for every copy. At least one form must
 * be set at any time, since each is derived from the others. Splicing works on the flat list and
 * puts its result into a new state; nesting is worked out again from the levels when the text is
 * written.
 */
#include "document/HeadingTree.h"

#include <iterator>

namespace {

// Lists a node before its children, which gives document order. An element that is not an object
// is skipped, and a level that is absent or not an integer counts as 1.
void flatten(const Json::Value& nodes, std::vector<HeadingTree::Heading>& list) {
    for (const Json::Value& node : nodes) {
        if (!node.is_object())
            continue;
        const auto level = node.find("level");
        list.push_back({level != node.end() && level->is_number_integer() ? level->get<int>() : 1,
                        Json::String(node, "id"), Json::String(node, "text")});
        const auto children = node.find("children");
        if (children != node.end() && children->is_array())
            flatten(*children, list);
    }
}

// The end of the JSON string that starts at `at` (its opening quote), past its closing quote; -1
// when it does not end.
qsizetype stringEnd(const QString& text, qsizetype at) {
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Steps over the escaped character too, so that \" does not end the string.
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('"'))
            return i + 1;
    }
    return -1;
}

bool startsAt(const QString& text, qsizetype at, QLatin1String what) {
    return QStringView(text).mid(at).startsWith(what);
}

} // namespace

HeadingTree::HeadingTree() : HeadingTree(Json::Value::array()) {}

HeadingTree::HeadingTree(Json::Value nodes) : mState(std::make_shared<State>()) {
    mState->nodes = std::move(nodes);
}

HeadingTree HeadingTree::FromText(const QString& text) {
    HeadingTree tree;
    // The default constructor set an empty array, which Nodes() would return instead of reading
    // the text.
    tree.mState->nodes.reset();
    tree.mState->text = text;
    return tree;
}

const Json::Value& HeadingTree::Nodes() const {
    if (!mState->nodes) {
        // For a spliced tree Text() first writes the text from the list. This cannot go round in
        // circles: Text() turns to the nodes only when neither text nor list is set, and then they
        // are there.
        std::optional<Json::Value> read = Json::Parse(Text());
        mState->nodes = read && read->is_array() ? std::move(*read) : Json::Value::array();
    }
    return *mState->nodes;
}

// The nested tree of the list, as the page writes it: each node under the nearest heading before
// it of a smaller level.
const QString& HeadingTree::Text() const {
    if (mState->text)
        return *mState->text;
    if (!mState->list) {
        mState->text = Json::Dump(*mState->nodes);
        return *mState->text;
    }
    const std::vector<Node>& list = *mState->list;
    // Room for the outer brackets and, for each node, its closing "]}" and a comma.
    qsizetype size = 2;
    for (const Node& node : list)
        size += node.opening.size() + 3;
    QString text;
    text.reserve(size);
    text += QLatin1Char('[');
    std::vector<int> open; // the levels of the nodes whose children are still being written
    for (const Node& node : list) {
        bool first = true;
        // Levels 1, 2, 2: the second node closes nothing and follows the first's opening directly;
        // the third closes the second, then takes a comma.
        while (!open.empty() && open.back() >= node.level) {
            text += QLatin1String("]}");
            open.pop_back();
            first = false;
        }
        // The first child of a node follows its "children":[ directly, a sibling after a comma.
        if (!first)
            text += QLatin1Char(',');
        text += node.opening;
        open.push_back(node.level);
    }
    for (std::size_t i = 0; i < open.size(); ++i)
        text += QLatin1String("]}");
    text += QLatin1Char(']');
    mState->text = std::move(text);
    return *mState->text;
}

HeadingTree::Node HeadingTree::nodeOf(const Heading& heading) {
    return {heading.level, QLatin1String("{\"level\":") + QString::number(heading.level) + QLatin1String(",\"id\":") +
                               Json::Quote(heading.id) + QLatin1String(",\"text\":") + Json::Quote(heading.text) +
                               QLatin1String(",\"children\":[")};
}

// A strict scan without a JSON parser: white space, another key order or other nesting gives
// nothing, and list() then reads the nodes instead. "[]" gives an empty list.
std::optional<std::vector<HeadingTree::Node>> HeadingTree::cut(const QString& text) {
    static const QLatin1String levelKey("{\"level\":"), idKey(",\"id\":"), textKey(",\"text\":"),
        childrenKey(",\"children\":["), closing("]}");
    std::vector<Node> list;
    std::vector<int> open;
    if (!text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    qsizetype at = 1;
    for (;;) {
        // Closings, then a comma or the end of the tree; none before the first child of a node.
        qsizetype closed = 0;
        while (startsAt(text, at, closing)) {
            at += closing.size();
            ++closed;
        }
        if (closed > static_cast<qsizetype>(open.size()))
            return std::nullopt;
        // The lone bracket that ends the tree must be the last character, with no node left open.
        if (at == text.size() - 1 && text.at(at) == QLatin1Char(']')) {
            if (closed != static_cast<qsizetype>(open.size()))
                return std::nullopt;
            return list;
        }
        if (at >= text.size())
            return std::nullopt;
        const bool firstChild = text.at(at - 1) == QLatin1Char('[') && closed == 0;
        if (!firstChild) {
            if (text.at(at) != QLatin1Char(','))
                return std::nullopt;
            ++at;
        }
        // A node: its level, its id and text strings, its children's opening.
        const qsizetype start = at;
        if (!startsAt(text, at, levelKey))
            return std::nullopt;
        at += levelKey.size();
        int level = 0;
        // Stopping at 100 keeps the level below 1000, so the int cannot overflow; a digit left
        // over fails the match of idKey.
        while (at < text.size() && text.at(at).isDigit() && level < 100)
            level = level * 10 + text.at(at++).digitValue();
        // The order matters: each test moves `at` past what it matched, and a -1 from stringEnd
        // ends the chain before `at` is used again.
        if (level < 1 || !startsAt(text, at, idKey) || (at += idKey.size()) >= text.size() ||
            text.at(at) != QLatin1Char('"') || (at = stringEnd(text, at)) < 0 || !startsAt(text, at, textKey) ||
            (at += textKey.size()) >= text.size() || text.at(at) != QLatin1Char('"') ||
            (at = stringEnd(text, at)) < 0 || !startsAt(text, at, childrenKey))
            return std::nullopt;
        at += childrenKey.size();
        // Nested as the level rule nests it: the nodes closed before it are those of its level or deeper.
        qsizetype closes = 0;
        // With levels 1, 2, 3 open, a node of level 2 must come after exactly two closings.
        while (closes < static_cast<qsizetype>(open.size()) && open[open.size() - 1 - closes] >= level)
            ++closes;
        if (closes != closed)
            return std::nullopt;
        open.resize(open.size() - closed);
        open.push_back(level);
        list.push_back({level, text.mid(start, at - start)});
    }
}

const std::vector<HeadingTree::Node>& HeadingTree::list() const {
    if (!mState->list) {
        if (mState->text)
            if (std::optional<std::vector<Node>> cutOut = cut(*mState->text))
                mState->list = std::move(*cutOut);
        // Reached when there is no text or it could not be cut.
        if (!mState->list) {
            std::vector<Heading> headings;
            flatten(Nodes(), headings);
            std::vector<Node>& made = mState->list.emplace();
            made.reserve(headings.size());
            for (const Heading& heading : headings)
                made.push_back(nodeOf(heading));
        }
    }
    return *mState->list;
}

std::optional<HeadingTree> HeadingTree::Spliced(qsizetype at, qsizetype removed, const std::vector<Heading>& added) const {
    const std::vector<Node>& nodes = list();
    const auto count = static_cast<qsizetype>(nodes.size());
    // Compared with count - at, so that no sum can overflow. With 5 headings, at 3 allows removing
    // up to 2, and at 5 with none removed appends.
    if (at < 0 || removed < 0 || at > count || removed > count - at)
        return std::nullopt;
    HeadingTree tree;
    tree.mState->nodes.reset();
    std::vector<Node>& fresh = tree.mState->list.emplace();
    fresh.reserve(nodes.size() - removed + added.size());
    fresh.insert(fresh.end(), nodes.begin(), nodes.begin() + at);
    for (const Heading& heading : added)
        fresh.push_back(nodeOf(heading));
    // The kept openings are copied unchanged although their parents may differ now: taking the
    // first of levels 1, 2, 2 away leaves two top-level nodes once Text() nests them.
    fresh.insert(fresh.end(), nodes.begin() + at + removed, nodes.end());
    return tree;
}

// Stricter than flatten: one element without an integer level rejects the whole list, and children
// are not looked at. An empty array gives an empty list, not nothing, so a stretch can be removed
// without a replacement.
std::optional<std::vector<HeadingTree::Heading>> HeadingTree::ListFromText(const QString& text) {
    const std::optional<Json::Value> read = Json::Parse(text);
    if (!read || !read->is_array())
        return std::nullopt;
    std::vector<Heading> list;
    for (const Json::Value& node : *read) {
        const auto level = node.is_object() ? node.find("level") : node.end();
        if (!node.is_object() || level == node.end() || !level->is_number_integer())
            return std::nullopt;
        list.push_back({level->get<int>(), Json::String(node, "id"), Json::String(node, "text")});
    }
    return list;
}

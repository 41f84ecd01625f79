#include "document/HeadingTree.h"

#include <algorithm>
#include <iterator>

namespace {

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

// The nested tree of a list, written as the page writes it: each node {"level","id","text",
// "children"}, under the nearest heading before it of a smaller level.
QString write(const std::vector<HeadingTree::Heading>& list) {
    QString text;
    qsizetype size = 2;
    for (const HeadingTree::Heading& heading : list)
        size += heading.id.size() + heading.text.size() + 48;
    text.reserve(size);
    text += QLatin1Char('[');
    std::vector<int> open; // the levels of the nodes whose children are still being written
    for (const HeadingTree::Heading& heading : list) {
        bool first = true;
        while (!open.empty() && open.back() >= heading.level) {
            text += QLatin1String("]}");
            open.pop_back();
            first = false;
        }
        // The first child of a node follows its "children":[ directly, a sibling after a comma.
        if (!first)
            text += QLatin1Char(',');
        text += QLatin1String("{\"level\":") + QString::number(heading.level) + QLatin1String(",\"id\":") +
                Json::Quote(heading.id) + QLatin1String(",\"text\":") + Json::Quote(heading.text) +
                QLatin1String(",\"children\":[");
        open.push_back(heading.level);
    }
    for (std::size_t i = 0; i < open.size(); ++i)
        text += QLatin1String("]}");
    text += QLatin1Char(']');
    return text;
}

} // namespace

HeadingTree::HeadingTree() : HeadingTree(Json::Value::array()) {}

HeadingTree::HeadingTree(Json::Value nodes) : mState(std::make_shared<State>()) {
    mState->nodes = std::move(nodes);
}

HeadingTree HeadingTree::FromText(const QString& text) {
    HeadingTree tree;
    tree.mState->nodes.reset();
    tree.mState->text = text;
    return tree;
}

const Json::Value& HeadingTree::Nodes() const {
    if (!mState->nodes) {
        std::optional<Json::Value> read = Json::Parse(Text());
        mState->nodes = read && read->is_array() ? std::move(*read) : Json::Value::array();
    }
    return *mState->nodes;
}

const QString& HeadingTree::Text() const {
    if (!mState->text)
        mState->text = mState->list ? write(*mState->list) : Json::Dump(*mState->nodes);
    return *mState->text;
}

const std::vector<HeadingTree::Heading>& HeadingTree::List() const {
    if (!mState->list) {
        mState->list.emplace();
        flatten(Nodes(), *mState->list);
    }
    return *mState->list;
}

std::optional<HeadingTree> HeadingTree::Spliced(qsizetype at, qsizetype removed, std::vector<Heading> added) const {
    const std::vector<Heading>& list = List();
    const auto count = static_cast<qsizetype>(list.size());
    if (at < 0 || removed < 0 || at > count || removed > count - at)
        return std::nullopt;
    HeadingTree tree;
    tree.mState->nodes.reset();
    std::vector<Heading>& fresh = tree.mState->list.emplace();
    fresh.reserve(list.size() - removed + added.size());
    fresh.insert(fresh.end(), list.begin(), list.begin() + at);
    std::move(added.begin(), added.end(), std::back_inserter(fresh));
    fresh.insert(fresh.end(), list.begin() + at + removed, list.end());
    return tree;
}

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

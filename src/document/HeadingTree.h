#pragma once

#include "platform/Json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The headings of a rendered page as HeadingsAvailable carries them: a JSON array of nodes in
// document order, each {"level", "id", "text", "children"} in that key order. A heading nests
// under the nearest preceding heading of a smaller level. (Wrapped so that Qt's signal machinery
// never looks into the JSON type.)
//
// A tree the page sent is kept as the JSON text it came in, and its nodes are read from it only
// when asked for: a long document's 8,000 headings (half a megabyte) read into nodes, and written
// out again to see whether they changed, cost the window tens of milliseconds at each update that
// changed a heading, and the explorer needs only the text. Copies share the text and the nodes.
//
// After an edit the page sends only the stretch of headings that changed (Spliced): the tree then
// keeps its headings as a list in document order, each as the JSON text of its node up to its
// children, cut from the page's text, and writes its text from that list when asked: half a
// megabyte read into nodes at the first change, and written out from nodes at each, cost the
// window tens of milliseconds under load.
class HeadingTree {
public:
    struct Heading {
        int level = 1;
        QString id;
        QString text;
        bool operator==(const Heading&) const = default;
    };

    HeadingTree();
    explicit HeadingTree(Json::Value nodes);
    // The tree of a JSON text; a text that is not a JSON array gives no nodes.
    static HeadingTree FromText(const QString& text);

    const Json::Value& Nodes() const;
    // The tree as JSON text: the text it was made from, or its nodes written out.
    const QString& Text() const;

    // This tree with `removed` headings from index `at` on (in document order) replaced by `added`;
    // nothing when that stretch is not within the tree. This tree is left as it is.
    std::optional<HeadingTree> Spliced(qsizetype at, qsizetype removed, const std::vector<Heading>& added) const;
    // The headings of a JSON array of {"level", "id", "text"} objects, as the page sends a changed
    // stretch; nothing when the text is not such an array.
    static std::optional<std::vector<Heading>> ListFromText(const QString& text);

private:
    // A heading as its node's JSON text up to its children: {"level":L,"id":"…","text":"…","children":[
    struct Node {
        int level = 1;
        QString opening;
    };
    static Node nodeOf(const Heading& heading);
    // The nodes of the text, each cut from it, when it is written as the page writes a tree (each
    // node's keys in order, nested by the level rule); nothing otherwise.
    static std::optional<std::vector<Node>> cut(const QString& text);
    const std::vector<Node>& list() const;

    struct State {
        std::optional<Json::Value> nodes;
        std::optional<QString> text;
        std::optional<std::vector<Node>> list;
    };
    std::shared_ptr<State> mState;
};

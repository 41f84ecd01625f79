#pragma once

#include "platform/Json.h"

#include <QString>

#include <memory>

// The headings of a rendered page as HeadingsAvailable carries them: a JSON array of nodes in
// document order, each {"level", "id", "text", "children"} in that key order. A heading nests
// under the nearest preceding heading of a smaller level. (Wrapped so that Qt's signal machinery
// never looks into the JSON type.)
//
// A tree the page sent is kept as the JSON text it came in, and its nodes are read from it only
// when asked for: a long document's 8,000 headings (half a megabyte) read into nodes, and written
// out again to see whether they changed, cost the window tens of milliseconds at each update that
// changed a heading, and the explorer needs only the text. Copies share the text and the nodes.
class HeadingTree {
public:
    HeadingTree();
    explicit HeadingTree(Json::Value nodes);
    // The tree of a JSON text; a text that is not a JSON array gives no nodes.
    static HeadingTree FromText(const QString& text);

    const Json::Value& Nodes() const;
    // The tree as JSON text: the text it was made from, or its nodes written out.
    const QString& Text() const;

private:
    struct State {
        std::optional<Json::Value> nodes;
        std::optional<QString> text;
    };
    std::shared_ptr<State> mState;
};

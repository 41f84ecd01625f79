#pragma once

#include "platform/Json.h"

#include <QString>

// The headings of a rendered page as HeadingsAvailable carries them: a JSON array of nodes in
// document order, each {"level", "id", "text", "children"} in that key order. A heading nests
// under the nearest preceding heading of a smaller level. (Wrapped so that Qt's signal machinery
// never looks into the JSON type.) Text is the JSON text the nodes were read from, when known:
// a long document's tree written out again (half a megabyte for 8,000 headings) at each update,
// to see whether it changed, cost the window tens of milliseconds per keystroke under load.
struct HeadingTree {
    Json::Value Nodes = Json::Value::array();
    QString Text;
};

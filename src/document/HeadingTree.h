#pragma once

#include "platform/Json.h"

// The headings of a rendered page as HeadingsAvailable carries them: a JSON array of nodes in
// document order, each {"level", "id", "text", "children"} in that key order. A heading nests
// under the nearest preceding heading of a smaller level. (Wrapped so that Qt's signal machinery
// never looks into the JSON type.)
struct HeadingTree {
    Json::Value Nodes = Json::Value::array();
};

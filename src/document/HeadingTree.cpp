#include "document/HeadingTree.h"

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
        std::optional<Json::Value> read = Json::Parse(*mState->text);
        mState->nodes = read && read->is_array() ? std::move(*read) : Json::Value::array();
    }
    return *mState->nodes;
}

const QString& HeadingTree::Text() const {
    if (!mState->text)
        mState->text = Json::Dump(*mState->nodes);
    return *mState->text;
}

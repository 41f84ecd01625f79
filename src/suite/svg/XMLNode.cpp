/*
 * Answers attribute and text queries on a node by scanning its lists in document order.
 */
#include "suite/svg/XMLNode.h"

QString XMLNode::GetAttribute(const QString& name) const {
    // Should a name have been appended twice, the first one wins.
    for (const Attribute& attribute : mAttributes)
        if (attribute.name == name)
            return attribute.value;
    // An attribute with an empty value gives the same result; HasAttribute tells the two apart.
    return {};
}

bool XMLNode::HasAttribute(const QString& name) const {
    for (const Attribute& attribute : mAttributes)
        if (attribute.name == name)
            return true;
    return false;
}

QString XMLNode::Text() const {
    QString text;
    for (const auto& child : mChildren)
        if (child->kind() == Kind::Text || child->kind() == Kind::CData)
            text += child->Value();
    return text;
}

void XMLNode::AppendAttribute(QString name, QString value) {
    mAttributes.append(Attribute{std::move(name), std::move(value)});
}

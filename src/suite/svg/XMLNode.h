#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One node of a parsed XML tree: an element with its attributes in document order, or a text,
// CDATA, comment or processing-instruction node. Nodes are shared, so a table that keeps an
// element keeps its subtree alive after the document that held it is gone.
class XMLNode : public std::enable_shared_from_this<XMLNode> {
public:
    enum class Kind { Document, Element, Text, CData, Comment, ProcessingInstruction };

    struct Attribute {
        QString name;
        QString value;
    };

    XMLNode(Kind kind, QString name, QString value = {})
        : mKind(kind), mName(std::move(name)), mValue(std::move(value)) {}

    Kind kind() const { return mKind; }
    bool IsElement() const { return mKind == Kind::Element; }
    // The element's qualified name as written ("svg", "xlink:href" style prefixes kept); "#text",
    // "#cdata-section", "#comment" and "#document" for the other kinds, a processing
    // instruction's target for those.
    const QString& Name() const { return mName; }
    // The text of a text, CDATA or comment node, the data of a processing instruction; empty for
    // elements.
    const QString& Value() const { return mValue; }

    // The attribute's value, exactly as written; the empty text when the element has none of that
    // name (names compare exactly).
    QString GetAttribute(const QString& name) const;
    bool HasAttribute(const QString& name) const;
    const QList<Attribute>& Attributes() const { return mAttributes; }
    int AttributeCount() const { return int(mAttributes.size()); }

    int ChildCount() const { return int(mChildren.size()); }
    const XMLNode& Child(int index) const { return *mChildren.at(std::size_t(index)); }
    std::shared_ptr<const XMLNode> ChildPointer(int index) const { return mChildren.at(std::size_t(index)); }
    // The joined text of the node's direct text and CDATA children.
    QString Text() const;

    // Building (used by the parser and by tests that make trees by hand).
    void AppendAttribute(QString name, QString value);
    void AppendChild(std::shared_ptr<XMLNode> child) { mChildren.push_back(std::move(child)); }
    void AppendValue(const QString& text) { mValue += text; }
    XMLNode& LastChild() { return *mChildren.back(); }

private:
    Kind mKind;
    QString mName;
    QString mValue;
    QList<Attribute> mAttributes;
    std::vector<std::shared_ptr<XMLNode>> mChildren;
};

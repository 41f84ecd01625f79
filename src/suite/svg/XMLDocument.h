#pragma once

#include "suite/svg/XMLNode.h"

#include <QString>
#include <memory>

// A parsed XML text: its top-level nodes (comments, processing instructions and the root
// element) in document order. Built with a streaming reader, so attributes keep their written
// order. The document type declaration is not kept.
class XMLDocument {
public:
    // The deepest nesting of elements a document may have.
    static constexpr int MaxDepth = 1024;

    // Raises XMLException when the text is not well-formed or nests deeper than MaxDepth.
    explicit XMLDocument(const QString& text);

    int ChildCount() const { return mRoot->ChildCount(); }
    const XMLNode& Child(int index) const { return mRoot->Child(index); }
    std::shared_ptr<const XMLNode> ChildPointer(int index) const { return mRoot->ChildPointer(index); }

private:
    std::shared_ptr<XMLNode> mRoot;
};

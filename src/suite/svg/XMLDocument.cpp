#include "suite/svg/XMLDocument.h"

#include "suite/svg/XMLException.h"

#include <QXmlStreamReader>
#include <vector>

namespace {

// Adjacent character tokens of the same kind (the reader may split one run) become one node.
void appendText(XMLNode& parent, XMLNode::Kind kind, const QString& text) {
    if (parent.ChildCount() > 0) {
        XMLNode& last = parent.LastChild();
        if (last.kind() == kind) {
            last.AppendValue(text);
            return;
        }
    }
    parent.AppendChild(std::make_shared<XMLNode>(
        kind, kind == XMLNode::Kind::CData ? QStringLiteral("#cdata-section") : QStringLiteral("#text"),
        text));
}

} // namespace

XMLDocument::XMLDocument(const QString& text)
    : mRoot(std::make_shared<XMLNode>(XMLNode::Kind::Document, QStringLiteral("#document"))) {
    QXmlStreamReader reader(text);
    // Names stay as written ("xlink:href"), and an undeclared prefix is no error.
    reader.setNamespaceProcessing(false);
    std::vector<XMLNode*> open{mRoot.get()};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto element =
                std::make_shared<XMLNode>(XMLNode::Kind::Element, reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->AppendAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            // Deeper trees are no picture anyone draws, and tearing one down recursively could
            // exhaust the stack.
            if (open.size() > size_t(MaxDepth))
                throw XMLException(QStringLiteral("Elements nested deeper than %1 levels").arg(MaxDepth));
            XMLNode* raw = element.get();
            open.back()->AppendChild(std::move(element));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // White space outside the root element is not part of the tree.
            if (open.size() > 1)
                appendText(*open.back(), reader.isCDATA() ? XMLNode::Kind::CData : XMLNode::Kind::Text,
                           reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            open.back()->AppendChild(std::make_shared<XMLNode>(
                XMLNode::Kind::Comment, QStringLiteral("#comment"), reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.back()->AppendChild(std::make_shared<XMLNode>(
                XMLNode::Kind::ProcessingInstruction, reader.processingInstructionTarget().toString(),
                reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw XMLException(QStringLiteral("%1 (line %2, column %3)")
                               .arg(reader.errorString())
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber()));
}

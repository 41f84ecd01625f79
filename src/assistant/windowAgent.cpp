#include "assistant/windowAgent.h"

#include "document/MarkdownFile.h"

windowAgent::windowAgent(MarkdownFile* document) : lsWindow(nullptr), mDocument(document) {
    setAttribute(Qt::WA_DeleteOnClose);
    const QString name = document && document->path ? document->path->Name() : QStringLiteral("Untitled Document");
    setWindowTitle(QStringLiteral("Assistant - %1").arg(name));
}

#pragma once

#include "controls/lsWindow.h"

#include <QPointer>

class MarkdownFile;

// The assistant window of one document. The document opens it and closes the one it opened last
// when the document itself closes.
class windowAgent : public lsWindow {
    Q_OBJECT

public:
    explicit windowAgent(MarkdownFile* document);

    MarkdownFile* Document() const { return mDocument; }

private:
    QPointer<MarkdownFile> mDocument;
};

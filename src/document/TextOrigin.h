#pragma once

#include <QtGlobal>

// Where a text given to the rendered view came from, as the giver knows it: kept with the text and
// handed back with a line counted in it (MarkdownViewer::HeadingLine), so that the giver can follow
// the line to where it now stands. The view does not read it. serial -1: not known.
struct TextOrigin {
    qint64 serial = -1;
    qint64 edits = 0;
    // The lines of the giver's text before the text given (its front matter).
    qint64 linesBefore = 0;
};

#pragma once

#include <QString>

// Markdown documents for benchmarks and snapshots: headings of several levels, paragraphs, lists,
// tables and code blocks.
class SampleDocument {
public:
    // One screenful of every kind of content.
    static QString Showcase();
    // Sections of mixed content (headings, lists, tables, code in a dozen languages, inline and
    // reference links) until the text has at least bytes UTF-8 bytes, then the reference definitions.
    static QString OfSize(qsizetype bytes);
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The key-value entries of a document's front-matter block, in reading order; a later line with
// the same key replaces the earlier value in place.
class FrontMatterEntries {
public:
    void Set(const QString& key, const QString& value);
    bool HasKey(const QString& key) const;
    QString Value(const QString& key, const QString& fallback = {}) const;
    qsizetype Count() const { return mEntries.size(); }
    bool IsEmpty() const { return mEntries.isEmpty(); }
    const QList<QPair<QString, QString>>& Items() const { return mEntries; }
    bool operator==(const FrontMatterEntries& other) const { return mEntries == other.mEntries; }

private:
    QList<QPair<QString, QString>> mEntries;
};

// A text split into its front-matter entries and its body. The block is the run of lines between
// a first line that is "---" and the first later line that is "---" or "..." (blanks and tabs after
// either allowed); the body is the text after the closing line, as written. A text without such a
// block has no entries and its whole text as body.
struct FrontMatter {
    FrontMatterEntries metadata;
    QString content;

    static FrontMatter Extract(const QString& text);
};

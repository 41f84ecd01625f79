#include "document/FrontMatter.h"

#include <QStringView>

void FrontMatterEntries::Set(const QString& key, const QString& value) {
    for (auto& entry : mEntries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    mEntries.append({key, value});
}

bool FrontMatterEntries::HasKey(const QString& key) const {
    for (const auto& entry : mEntries)
        if (entry.first == key)
            return true;
    return false;
}

QString FrontMatterEntries::Value(const QString& key, const QString& fallback) const {
    for (const auto& entry : mEntries)
        if (entry.first == key)
            return entry.second;
    return fallback;
}

namespace {
// One line of a text: where it starts, where its line break (CR LF, CR or LF) or the text ends, and
// where the next line starts.
struct FenceLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

FenceLine lineAt(const QString& text, qsizetype start) {
    FenceLine line{start, start, start};
    while (line.end < text.size() && text.at(line.end) != QLatin1Char('\n') && text.at(line.end) != QLatin1Char('\r'))
        ++line.end;
    line.next = line.end;
    if (line.end < text.size()) {
        line.next = line.end + 1;
        if (text.at(line.end) == QLatin1Char('\r') && line.next < text.size() && text.at(line.next) == QLatin1Char('\n'))
            ++line.next;
    }
    return line;
}

// A line that is exactly the marker, blanks and tabs after it aside.
bool isFence(const QString& text, const FenceLine& line, QLatin1String marker) {
    if (line.end - line.start < marker.size() || QStringView(text).mid(line.start, marker.size()) != marker)
        return false;
    for (qsizetype i = line.start + marker.size(); i < line.end; ++i)
        if (text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('\t'))
            return false;
    return true;
}

void readEntry(QStringView raw, FrontMatterEntries& entries) {
    const QStringView line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString key = line.left(colon).trimmed().toString();
    QStringView value = line.mid(colon + 1).trimmed();
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    entries.Set(key, value.toString());
}
} // namespace

FrontMatter FrontMatter::Extract(const QString& text) {
    FrontMatter result;
    result.content = text;
    const FenceLine opening = lineAt(text, 0);
    // A line of more dashes is a rule or a table's line, and "--- x" is text: only the marker
    // itself opens a block, and only a line that is "---" or "..." closes it.
    if (!isFence(text, opening, QLatin1String("---")) || opening.next == opening.end)
        return result;
    QList<FenceLine> lines;
    for (qsizetype at = opening.next;;) {
        const FenceLine line = lineAt(text, at);
        if (isFence(text, line, QLatin1String("---")) || isFence(text, line, QLatin1String("..."))) {
            for (const FenceLine& entry : lines)
                readEntry(QStringView(text).mid(entry.start, entry.end - entry.start), result.metadata);
            // The body is the document as written from the next line on: its indentation, blank
            // lines and line breaks are part of its Markdown.
            result.content = text.mid(line.next);
            return result;
        }
        if (line.next == line.end)
            return result;
        lines.append(line);
        at = line.next;
    }
}

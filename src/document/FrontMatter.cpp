#include "document/FrontMatter.h"

#include <QStringList>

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

FrontMatter FrontMatter::Extract(const QString& text) {
    FrontMatter result;
    result.content = text;
    if (!text.startsWith(QLatin1String("---")))
        return result;
    QString n = text;
    n.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    n.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype close = n.indexOf(QLatin1String("\n---"));
    if (close < 0)
        return result;
    // The opening line's own characters after its three dashes and line break start the block; a
    // closing line right after the opening line gives an empty block.
    const QString block = close > 4 ? n.mid(4, close - 4).trimmed() : QString();
    const QStringList lines = block.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        QString value = line.mid(colon + 1).trimmed();
        if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                                  (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        result.metadata.Set(key, value);
    }
    QString body = n.mid(close + 4);
    qsizetype start = 0;
    while (start < body.size() && body.at(start).isSpace())
        ++start;
    result.content = body.mid(start);
    return result;
}

#pragma once

#include <QJsonValue>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The program's one JSON helper. Ordered objects keep member order, so files we rewrite keep
// the order their author gave them.
class Json {
public:
    using Value = nlohmann::ordered_json;

    // The deepest nesting of arrays and objects Parse accepts. Text from outside (settings,
    // page messages, sidecars, replies) could otherwise nest deeply enough for the library's
    // recursive copy and destruction to exhaust the stack.
    static constexpr int MaxDepth = 512;

    // Parses text; gives nothing when it is not valid JSON or nests deeper than MaxDepth.
    static std::optional<Value> Parse(const QString& text);
    static std::optional<Value> Parse(const QByteArray& utf8);
    // Parses text; raises JSONException when it is not valid JSON.
    static Value ParseOrThrow(const QString& text);

    // The same value as a Qt JSON value holds it (as the web channel gives a page's values), without
    // writing it as text and parsing it again. Integral numbers become integers, as Parse gives
    // them for the text a page's script writes; nothing when it nests deeper than MaxDepth.
    static std::optional<Value> FromQt(const QJsonValue& value);

    // Serialises compactly (indent < 0) or with that many spaces per level. Invalid UTF-8 in
    // strings is replaced rather than failing.
    static QString Dump(const Value& value, int indent = -1);
    static QByteArray DumpUtf8(const Value& value, int indent = -1);
    // The text as a JSON string literal, quotes included: the same text Dump gives for a string
    // value made with Std (a lone surrogate becomes "?", as Qt's UTF-8 conversion writes it), made
    // straight from UTF-16 in one pass, for texts of many megabytes.
    static QString Quote(const QString& text);
    // Quote, written at the end of an existing text.
    static void QuoteInto(QString& quoted, const QString& text);

    // A member as text: strings as they are, other values as their compact JSON text, null as "".
    static QString ToText(const Value& value);
    static QString String(const Value& object, const char* key, const QString& fallback = {});

    static std::string Std(const QString& text) { return text.toStdString(); }
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
};

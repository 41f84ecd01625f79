/*
 * Brings JSON text and Qt's JSON values into nlohmann values, and writes those values back out as
 * text. Both ways in keep the same nesting limit and report failure as an empty optional, which
 * ParseOrThrow turns into an exception. On the way out, Dump and ToText rest on DumpUtf8, while
 * Quote and QuoteInto escape a plain string without building a value first.
 */
#include "platform/Json.h"

#include "platform/RuntimeException.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <cstdint>

std::optional<Json::Value> Json::Parse(const QByteArray& utf8) {
    // The callback sees the depth of every value as it starts; past the limit the whole text is
    // refused. Discarding that value keeps the tree the parser builds shallow while it skips on.
    bool tooDeep = false;
    // The outermost container starts at depth 0, so exactly MaxDepth levels pass: with a limit of
    // 2, [[1]] would be accepted and [[[1]]] refused.
    const Value::parser_callback_t limitDepth = [&tooDeep](int depth, Value::parse_event_t event, Value&) {
        if ((event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start) &&
            depth >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    // The last argument turns exceptions off: malformed or empty text comes back as a discarded
    // value.
    Value value = Value::parse(utf8.constBegin(), utf8.constEnd(), limitDepth, false);
    // The flag is needed beside the result, because a parse that merely dropped a deep value can
    // still succeed with that part gone.
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json::Value> Json::Parse(const QString& text) {
    return Parse(text.toUtf8());
}

namespace {
// Converts value into out; false when a container lies deeper than the limit.
bool fromQt(const QJsonValue& value, Json::Value& out, int depth) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out = nullptr;
        return true;
    case QJsonValue::Bool:
        out = value.toBool();
        return true;
    // 3.0 becomes the unsigned 3, -2.0 the signed -2, and 2.5 and 1e19 stay doubles. The bound
    // lies just under 2^63, which keeps the cast to qint64 below in range; infinities fail it and
    // NaN fails the comparison with itself.
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Integral numbers as integers, the kind the parser gives for the digits a script writes;
        // toInteger keeps the digits past a double's precision where the value has them.
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            const qint64 integer = value.toInteger(qint64(number));
            if (integer >= 0)
                out = std::uint64_t(integer);
            else
                out = std::int64_t(integer);
        } else {
            out = number;
        }
        return true;
    }
    case QJsonValue::String:
        out = value.toString().toStdString();
        return true;
    case QJsonValue::Array: {
        // Counted from 0 as in Parse, so both ways in refuse the same depth.
        if (depth >= Json::MaxDepth)
            return false;
        const QJsonArray array = value.toArray();
        // Set before the loop, so an empty array stays [] and does not end up as null.
        out = Json::Value::array();
        for (const QJsonValue& element : array) {
            Json::Value converted;
            if (!fromQt(element, converted, depth + 1))
                return false;
            out.push_back(std::move(converted));
        }
        return true;
    }
    case QJsonValue::Object: {
        if (depth >= Json::MaxDepth)
            return false;
        const QJsonObject object = value.toObject();
        out = Json::Value::object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            Json::Value converted;
            if (!fromQt(it.value(), converted, depth + 1))
                return false;
            out[it.key().toStdString()] = std::move(converted);
        }
        return true;
    }
    }
    return false;
}
} // namespace

std::optional<Json::Value> Json::FromQt(const QJsonValue& value) {
    Value out;
    // A failure deep inside leaves out partly filled; it is dropped here and never handed on.
    if (!fromQt(value, out, 0))
        return std::nullopt;
    return out;
}

// Text nested too deeply raises the same exception as malformed text.
Json::Value Json::ParseOrThrow(const QString& text) {
    auto value = Parse(text);
    if (!value)
        throw JSONException(QStringLiteral("Invalid JSON text"), 0);
    return *value;
}

QByteArray Json::DumpUtf8(const Value& value, int indent) {
    // With the replace handler, invalid UTF-8 inside a string is written as U+FFFD where the
    // default handler would throw. Other non-ASCII text stays unescaped, and a negative indent
    // gives a single line.
    const std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString Json::Dump(const Value& value, int indent) {
    return QString::fromUtf8(DumpUtf8(value, indent));
}

QString Json::Quote(const QString& text) {
    QString quoted;
    // Room for the two quotes and an escape in about every eighth character: 80 characters reserve
    // 92. More escapes only make the string grow.
    quoted.reserve(text.size() + text.size() / 8 + 2);
    QuoteInto(quoted, text);
    return quoted;
}

// Appends to what quoted already holds, so a caller can build a longer text in one buffer.
void Json::QuoteInto(QString& quoted, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    quoted += QLatin1Char('"');
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    for (const QChar* at = begin; at < end; ++at) {
        const char16_t c = at->unicode();
        switch (c) {
        case '"':
            quoted += QLatin1String("\\\"");
            continue;
        case '\\':
            quoted += QLatin1String("\\\\");
            continue;
        case '\b':
            quoted += QLatin1String("\\b");
            continue;
        case '\f':
            quoted += QLatin1String("\\f");
            continue;
        case '\n':
            quoted += QLatin1String("\\n");
            continue;
        case '\r':
            quoted += QLatin1String("\\r");
            continue;
        case '\t':
            quoted += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            quoted += QLatin1String(escape, 6);
        } else if (QChar::isHighSurrogate(c) && at + 1 < end && at[1].isLowSurrogate()) {
            // Both halves of a pair are copied together and the second is stepped over; seen alone
            // on the next round, it would become a question mark.
            quoted += *at;
            quoted += *++at;
        } else if (QChar::isSurrogate(c)) {
            // Half a pair has no valid UTF-8 form, so it must not reach the output.
            quoted += QLatin1Char('?');
        } else {
            quoted += *at;
        }
    }
    quoted += QLatin1Char('"');
}

// A string comes out bare, without quotes or escapes, so the string "5" and the number 5 give the
// same text.
QString Json::ToText(const Value& value) {
    if (value.is_string())
        return Q(value.get<std::string>());
    if (value.is_null())
        return {};
    return Dump(value);
}

QString Json::String(const Value& object, const char* key, const QString& fallback) {
    if (!object.is_object())
        return fallback;
    auto it = object.find(key);
    // The fallback stands in for a missing key only; a key that holds null gives an empty string.
    if (it == object.end())
        return fallback;
    return ToText(*it);
}

#include "platform/Json.h"

#include "platform/RuntimeException.h"

std::optional<Json::Value> Json::Parse(const QByteArray& utf8) {
    Value value = Value::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json::Value> Json::Parse(const QString& text) {
    return Parse(text.toUtf8());
}

Json::Value Json::ParseOrThrow(const QString& text) {
    auto value = Parse(text);
    if (!value)
        throw JSONException(QStringLiteral("Invalid JSON text"), 0);
    return *value;
}

QByteArray Json::DumpUtf8(const Value& value, int indent) {
    const std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString Json::Dump(const Value& value, int indent) {
    return QString::fromUtf8(DumpUtf8(value, indent));
}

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
    if (it == object.end())
        return fallback;
    return ToText(*it);
}

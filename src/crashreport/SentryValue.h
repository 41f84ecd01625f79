#pragma once

#include "platform/Json.h"

#include <QVariant>
#include <optional>

// The JSON form of the values callers attach to reports (tags, extra values, breadcrumb data).
// Texts, numbers, Booleans, nothing, and maps and lists of these have one; anything else (an
// object pointer, a date, a picture) has none, and the client then leaves the value out.
class SentryValue {
public:
    static std::optional<Json::Value> ToJson(const QVariant& value);
    // Whether the value has a text form short enough to be a tag: texts, numbers and Booleans
    // of at most maxLength characters, or nothing.
    static bool IsTagValue(const QVariant& value, int maxLength);
};

/*
 * Converts loosely typed values to JSON and checks whether a value may serve as a tag. ToJson
 * calls itself for the members of maps and lists, and a failure at any depth makes the whole
 * conversion fail. IsTagValue accepts single values only.
 */
#include "crashreport/SentryValue.h"

#include <cmath>

std::optional<Json::Value> SentryValue::ToJson(const QVariant& value) {
    // Nothing converts to a JSON null, which is a success; nullopt means that there is no JSON
    // form.
    if (!value.isValid() || value.isNull())
        return Json::Value(nullptr);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Json::Value(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Json::Value(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // Kept apart from the signed types, since the upper half of the unsigned 64-bit range does
        // not fit a qint64.
        return Json::Value(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no way to write NaN or an infinity.
        if (!std::isfinite(number))
            return std::nullopt;
        return Json::Value(number);
    }
    case QMetaType::QString:
        return Json::Value(Json::Std(value.toString()));
    case QMetaType::QVariantMap: {
        Json::Value object = Json::Value::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto member = ToJson(it.value());
            // A map holding 1 and a date therefore gives nothing, not a map with just the 1.
            if (!member)
                return std::nullopt;
            object[Json::Std(it.key())] = std::move(*member);
        }
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json::Value array = Json::Value::array();
        for (const QVariant& element : value.toList()) {
            auto member = ToJson(element);
            if (!member)
                return std::nullopt;
            array.push_back(std::move(*member));
        }
        return array;
    }
    default:
        return std::nullopt;
    }
}

bool SentryValue::IsTagValue(const QVariant& value, int maxLength) {
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        // The text form is measured: with maxLength 4, true passes and false, at five characters,
        // does not.
        return value.toString().size() <= maxLength;
    default:
        return false;
    }
}

/*
 * Turns the text values of a SettingsLookup into Booleans, numbers and JSON records, and back.
 * Nothing is cached: each typed read or write goes to the store passed in, and the reads supply
 * the default for a missing key.
 */
#include "platform/SettingsValues.h"

#include "platform/SettingsLookup.h"

#include <limits>

namespace {
QString key(const char* name) {
    return QString::fromLatin1(name);
}
} // namespace

QString SettingsValues::BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool SettingsValues::IsTrue(const QString& text) {
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool SettingsValues::IsTrueOrOne(const QString& text) {
    return text == QLatin1String("1") || IsTrue(text);
}

// Reads " -12px" as -12 and "px" as 0.
int SettingsValues::ToInteger(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The bound is one above the int maximum so that "-2147483648" is read in full. Stopping
        // here also keeps the 64-bit value from overflowing: "99999999999" stops at 9999999999 and
        // is clamped to 2147483647.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(
        qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

bool SettingsValues::ShowDiffs(SettingsLookup& store) {
    return IsTrue(store.Lookup(key(ShowDiffsKey), BooleanText(false)));
}

void SettingsValues::setShowDiffs(SettingsLookup& store, bool value) {
    store.setValue(key(ShowDiffsKey), BooleanText(value));
}

int SettingsValues::DefaultView(SettingsLookup& store) {
    return ToInteger(store.Lookup(key(DefaultViewKey), QStringLiteral("0")));
}

void SettingsValues::setDefaultView(SettingsLookup& store, int index) {
    store.setValue(key(DefaultViewKey), QString::number(index));
}

bool SettingsValues::Tooltips(SettingsLookup& store) {
    return IsTrue(store.Lookup(key(TooltipsKey), BooleanText(true)));
}

bool SettingsValues::RememberWindowPosition(SettingsLookup& store) {
    // Accepts "1" as well as "True", unlike the other two Boolean settings here.
    return IsTrueOrOne(store.Lookup(key(RememberWindowPositionKey), BooleanText(true)));
}

QString SettingsValues::WindowPositionKey(const QString& windowName) {
    return key(WindowPositionPrefix) + windowName;
}

std::optional<Json::Value> SettingsValues::WindowRecord(SettingsLookup& store, const QString& windowName) {
    // The default "{}" sends a missing key down the same path as a stored empty object, so both
    // give nothing, as does text that does not parse.
    auto record = Json::Parse(store.Lookup(WindowPositionKey(windowName), QStringLiteral("{}")));
    if (!record || !record->is_object() || record->empty())
        return std::nullopt;
    return record;
}

void SettingsValues::setWindowRecord(SettingsLookup& store, const QString& windowName,
                                     const Json::Value& record) {
    store.setValue(WindowPositionKey(windowName), Json::Dump(record));
}

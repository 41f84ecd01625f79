/*
 * Checks how typed settings are read from and written to a store that holds plain strings. The
 * tests pass an in-memory store to the SettingsValues functions, then either look at the raw text
 * left in its map or plant text there and see what a read makes of it. The first test runs the
 * Boolean reads over a table of texts; the second covers written text, whole numbers and window
 * records kept as JSON.
 */
#include "platform/SettingsValues.h"
#include "platform/SettingsLookup.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {
class MemorySettings : public SettingsLookup {
public:
    QString Lookup(const QString& key, const QString& defaultValue) override {
        // The default stands in for an absent key only. A key stored with empty text gives back
        // that empty text, so Tooltips reads true when absent but false for "".
        return values.value(key, defaultValue);
    }
    void setValue(const QString& key, const QString& value) override { values.insert(key, value); }
    QMap<QString, QString> values;
};
} // namespace

// Each Boolean setting has its own rule: "rememberWindowPosition" also takes "1", the others
// only "True"; every rule ignores letter case, and an absent key takes the setting's default.
TEST(SettingsValuesTest, EachBooleanReadsByItsOwnRule) {
    const struct {
        const char* text; // nullptr: absent
        bool showDiffs, tooltips, remember;
    } cases[] = {
        {nullptr, false, true, true}, {"True", true, true, true},     {"tRUE", true, true, true},
        {"1", false, false, true},    {"False", false, false, false}, {"yes", false, false, false},
        {"", false, false, false},    {" True", false, false, false},
    };
    for (const auto& c : cases) {
        MemorySettings store;
        // A null text leaves the store empty, so the row shows the bare defaults: false, true,
        // true.
        if (c.text)
            for (const char* key : {SettingsValues::ShowDiffsKey, SettingsValues::TooltipsKey,
                                    SettingsValues::RememberWindowPositionKey})
                store.setValue(QString::fromLatin1(key), QString::fromLatin1(c.text));
        const char* what = c.text ? c.text : "(absent)";
        EXPECT_EQ(SettingsValues::ShowDiffs(store), c.showDiffs) << what;
        EXPECT_EQ(SettingsValues::Tooltips(store), c.tooltips) << what;
        EXPECT_EQ(SettingsValues::RememberWindowPosition(store), c.remember) << what;
    }
}

TEST(SettingsValuesTest, WritesTheTextsTheReadsExpect) {
    MemorySettings store;
    SettingsValues::setShowDiffs(store, true);
    EXPECT_EQ(store.values.value(QStringLiteral("showDiffs")), QStringLiteral("True"));
    SettingsValues::setDefaultView(store, 2);
    EXPECT_EQ(SettingsValues::DefaultView(store), 2);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // -7x" gives -7.
    store.setValue(QStringLiteral("defaultView"), QStringLiteral("  -7x"));
    EXPECT_EQ(SettingsValues::DefaultView(store), -7);
    // A number too large for int is held at the maximum; it neither wraps round nor falls back to
    // a default.
    store.setValue(QStringLiteral("defaultView"), QStringLiteral("99999999999"));
    EXPECT_EQ(SettingsValues::DefaultView(store), std::numeric_limits<int>::max());

    EXPECT_EQ(SettingsValues::WindowRecord(store, QStringLiteral("Main")), std::nullopt);
    Json::Value record = Json::Value::object();
    record["left"] = 10;
    SettingsValues::setWindowRecord(store, QStringLiteral("Main"), record);
    EXPECT_EQ(store.values.value(QStringLiteral("windowPositionMain")), QStringLiteral("{\"left\":10}"));
    EXPECT_EQ(SettingsValues::WindowRecord(store, QStringLiteral("Main")), record);
    // An empty object, JSON that is no object and text that does not parse read the same as an
    // absent record.
    for (const char* bad : {"{}", "[1]", "not json"}) {
        store.setValue(QStringLiteral("windowPositionMain"), QString::fromLatin1(bad));
        EXPECT_EQ(SettingsValues::WindowRecord(store, QStringLiteral("Main")), std::nullopt) << bad;
    }
}

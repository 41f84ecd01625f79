#pragma once

#include "platform/Json.h"

#include <QString>
#include <optional>

class SettingsLookup;

// The settings keys and their typed reads and writes, in one place: each Boolean's rule for what
// counts as true, the default view's number, the windows' geometry records.
class SettingsValues {
public:
    static constexpr const char* ShowDiffsKey = "showDiffs";
    static constexpr const char* DefaultViewKey = "defaultView";
    static constexpr const char* RememberWindowPositionKey = "rememberWindowPosition";
    static constexpr const char* WindowPositionPrefix = "windowPosition";
    static constexpr const char* TooltipsKey = "tooltips";
    static constexpr const char* LastUpdateCheckKey = "lastUpdateCheck";
    static constexpr const char* RecentsKey = "recents";
    static constexpr const char* PinnedFilesKey = "pinnedFiles";
    static constexpr const char* AgentModelKey = "AgentModel";
    static constexpr const char* AgentTimeoutKey = "AgentTimeout";

    // The Boolean texts written: "True" and "False".
    static QString BooleanText(bool value);
    // "True", letter case ignored: the rule of "showDiffs" and "tooltips".
    static bool IsTrue(const QString& text);
    // "True" or "1", letter case ignored: the rule of "rememberWindowPosition".
    static bool IsTrueOrOne(const QString& text);
    // The integer at the start of text after leading blanks (an optional sign, then digits), 0
    // when there is none; clamped to the int range.
    static int ToInteger(const QString& text);

    // "showDiffs", default "False".
    static bool ShowDiffs(SettingsLookup& store);
    static void setShowDiffs(SettingsLookup& store, bool value);
    // "defaultView" as its number, default 0 (any number: one that names no view is the caller's).
    static int DefaultView(SettingsLookup& store);
    static void setDefaultView(SettingsLookup& store, int index);
    // "tooltips", default "True".
    static bool Tooltips(SettingsLookup& store);
    // "rememberWindowPosition", default "True".
    static bool RememberWindowPosition(SettingsLookup& store);
    // The key of a window's geometry record: "windowPosition" + the window's name.
    static QString WindowPositionKey(const QString& windowName);
    // A window's record as a JSON object; nothing when it is missing, empty or no object.
    static std::optional<Json::Value> WindowRecord(SettingsLookup& store, const QString& windowName);
    static void setWindowRecord(SettingsLookup& store, const QString& windowName, const Json::Value& record);
};

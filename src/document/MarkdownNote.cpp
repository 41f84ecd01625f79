/*
 * Reads a note from a JSON object, with defaults for absent members, and writes it back under the
 * same three keys.
 */
#include "document/MarkdownNote.h"

#include "platform/RuntimeException.h"
#include "suite/base/TarveshUUID.h"

MarkdownNote::MarkdownNote(const Json::Value& object) {
    if (!object.is_object())
        throw JSONException(QStringLiteral("A note is not a JSON object."));
    ID = object.contains("id") ? Json::ToText(object["id"]) : TarveshUUID::Get();
    // Only an absent member gets its default: a title that is present but empty is not replaced,
    // unlike in the constructor below.
    Title = object.contains("title") ? Json::ToText(object["title"]) : QStringLiteral("Untitled");
    Content = object.contains("content") ? Json::ToText(object["content"]) : QString();
}

MarkdownNote::MarkdownNote(const QString& title, const QString& content)
    : ID(TarveshUUID::Get()), Title(title.isEmpty() ? QStringLiteral("Untitled") : title), Content(content) {}

Json::Value MarkdownNote::ToJSON() const {
    Json::Value object = Json::Value::object();
    object["id"] = Json::Std(ID);
    object["title"] = Json::Std(Title);
    object["content"] = Json::Std(Content);
    return object;
}

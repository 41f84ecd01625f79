#pragma once

#include "platform/Json.h"

#include <QString>

// One note of a document, kept in the document's ".mdnotes" sidecar.
class MarkdownNote {
public:
    // From a sidecar element: missing members take a new identifier, "Untitled" and "".
    explicit MarkdownNote(const Json::Value& object);
    // A new note with a new identifier; an empty title becomes "Untitled".
    MarkdownNote(const QString& title, const QString& content);

    // The members "id", "title" and "content", in that order.
    Json::Value ToJSON() const;

    QString ID;
    QString Title;
    QString Content;
};

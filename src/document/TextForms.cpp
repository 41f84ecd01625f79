/*
 * Finds a kept text by its lines under unified line endings and returns it with its own endings.
 */
#include "document/TextForms.h"

#include "document/DocumentText.h"

void TextForms::Keep(const QString& form) {
    const QString lines = DocumentText::NormaliseLineEndings(form);
    // Dropping the equal entry first keeps lines unique, so Find's first match is the latest.
    mForms.removeIf([&lines](const Form& kept) { return kept.lines == lines; });
    mForms.append({lines, form});
}

std::optional<QString> TextForms::Find(const QString& text) const {
    if (mForms.isEmpty())
        return std::nullopt;
    const QString lines = DocumentText::NormaliseLineEndings(text);
    for (const Form& kept : mForms)
        if (kept.lines == lines)
            return kept.text;
    return std::nullopt;
}

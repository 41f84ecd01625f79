#pragma once

#include <QStringList>

// The solid-style icons the program draws somewhere (besides "git-alt" of the brands and "eye" of
// the regular style), for the tests that the icon set holds and draws every one of them.
inline QStringList ProgramSolidIcons() {
    return {"caret-down",
            "chevron-down",
            "chevron-right",
            "clock-rotate-left",
            "code",
            "code-compare",
            "file-circle-exclamation",
            "file-lines",
            "heading",
            "house-chimney-window",
            "magnifying-glass",
            "note-sticky",
            "plus",
            "print",
            "robot",
            "table-columns",
            "thumbtack",
            "wand-magic",
            "xmark"};
}

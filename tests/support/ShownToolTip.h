#pragma once

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

// What a tooltip shows, read as Qt reads it: as rich text when Qt::mightBeRichText says so, as
// plain text otherwise.
namespace ShownToolTip {

struct Shown {
    // The characters shown, line breaks as "\n".
    QString text;
    // Whether it shows only text: no picture, link, heading, list, table, nor a change of size,
    // weight or slant.
    bool onlyText = true;
};

inline Shown Read(const QString& tooltip) {
    QTextDocument document;
    if (Qt::mightBeRichText(tooltip))
        document.setHtml(tooltip);
    else
        document.setPlainText(tooltip);
    Shown shown{document.toPlainText(), document.rootFrame()->childFrames().isEmpty()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 || block.textList())
            shown.onlyText = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() || format.isAnchor() || format.fontWeight() > QFont::Normal ||
                format.fontItalic() || format.fontUnderline() ||
                format.hasProperty(QTextFormat::FontSizeAdjustment) ||
                format.hasProperty(QTextFormat::FontPointSize) ||
                format.hasProperty(QTextFormat::FontPixelSize))
                shown.onlyText = false;
        }
    }
    return shown;
}

} // namespace ShownToolTip

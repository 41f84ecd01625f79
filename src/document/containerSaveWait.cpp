/*
 * Builds and words the strip that says a save is being waited for. It holds no wait of its own: a
 * click on the button is passed on as the Cancel signal, and ending the wait is left to the
 * listener.
 */
#include "document/containerSaveWait.h"

#include "controls/ThemeColors.h"
#include "platform/PlainText.h"
#include "suite/colours/TarveshColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

containerSaveWait::containerSaveWait(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("containerSaveWait"));
    PaintAsStrip(this);

    labelSaveWait = new QLabel(this);
    labelSaveWait->setObjectName(QStringLiteral("labelSaveWait"));
    // A file's name is shown as it is, never read as markup.
    labelSaveWait->setTextFormat(Qt::PlainText);
    labelSaveWait->setWordWrap(true);
    buttonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    connect(buttonCancel, &QPushButton::clicked, this, &containerSaveWait::Cancel);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    // The stretch of 1 gives the spare width to the label, which keeps the button at the right
    // end.
    layout->addWidget(labelSaveWait, 1);
    layout->addWidget(buttonCancel);
    resize(534, 44);
}

containerSaveWait::~containerSaveWait() = default;

// Static, so that containerExportWait takes the same look without an instance of this class. The
// colours are read at the call: a strip painted before a change of theme keeps the old ones until
// it is painted again.
void containerSaveWait::PaintAsStrip(QWidget* strip) {
    // The find bar's shade of the theme colour: a strip of the document, not a window of its own.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, TarveshColors::Desaturate(ThemeColors::Theme, 15).toQColor());
    palette.setColor(QPalette::WindowText, ThemeColors::Text.toQColor());
    strip->setPalette(palette);
}

void containerSaveWait::setDocumentName(const QString& name) {
    labelSaveWait->setText(
        QStringLiteral("Waiting for the editor to hand over the text of %1 to save it\u2026 The closing goes on "
                       "once it is saved.")
            .arg(PlainText::ShowDirectionMarks(name)));
}

QString containerSaveWait::Text() const {
    return labelSaveWait->text();
}

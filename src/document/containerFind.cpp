#include "document/containerFind.h"

#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"
#include "suite/controls/TarveshSearchField.h"

#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QShortcut>

namespace {

// The bar and its field share one background, a muted shade of the theme colour.
Color barBackground() {
    return TarveshColors::Desaturate(ThemeColors::Theme, 15);
}

} // namespace

containerFind::containerFind(QWidget* parent) : lsContainer(parent) {
    setObjectName(QStringLiteral("containerFind"));
    resize(534, 40);

    field = new TarveshSearchField(this);
    field->setObjectName(QStringLiteral("field"));
    field->setGeometry(0, 0, 534, 40);
    field->setHint(QStringLiteral("Search..."));
    field->setText(QString());
    field->setHasClearButton(true);
    field->setHasHistory(false);
    field->setAddSearchesToHistory(false);
    field->setAutocomplete(false);
    field->setInitialHistory(QString());
    field->setHistoryClearText(QStringLiteral("Clear..."));
    field->setBorderRadius(0);
    field->setTextFont(QStringLiteral("System"));
    field->setTextSize(0);
    field->setTextBold(false);
    field->setTextItalic(false);
    field->setTextUnderline(false);
    field->setUseCustomColors(false);

    // A request to focus the bar lands in the text entry.
    setFocusProxy(field);

    connect(field, &TarveshSearchField::Opening, this, &containerFind::field_Opening);
    connect(field, &TarveshSearchField::TextChanged, this, &containerFind::field_TextChanged);
    connect(field, &TarveshSearchField::TextCleared, this, &containerFind::field_TextCleared);
    connect(field, &TarveshSearchField::EnterPressed, this, &containerFind::field_EnterPressed);

    // Escape anywhere in the bar asks its owner to close it, as a find bar does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &containerFind::Dismiss);
}

containerFind::~containerFind() = default;

void containerFind::setResultsCount(qint64 value) {
    mResultsCount = value;
    currentIndex = 0;
}

void containerFind::handleOpening() {
    // Replaces the theme background the base has just set.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, barBackground().toQColor());
    setPalette(palette);
    lsContainer::handleOpening();
}

void containerFind::resizeEvent(QResizeEvent* event) {
    lsContainer::resizeEvent(event);
    // The field is locked to all four edges: it always fills the bar.
    field->setGeometry(rect());
}

void containerFind::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void containerFind::field_Opening() {
    field->setBackgroundColor(ColorGroup(barBackground()));
    field->setClearButtonColor(ColorGroup(TarveshColors::Lighten(Color(0x00343A40u), 20)));
    field->setMagnifierColor(ColorGroup(TarveshColors::Darken(ThemeColors::Text, 20)));
    field->setTextColor(ColorGroup(ThemeColors::Text));
    field->setUseCustomColors(true);
}

void containerFind::field_TextChanged() {
    // The count of the old text no longer holds; the index waits for the new count.
    mResultsCount = 0;
    emit Initiate(field->Text());
    currentIndex = 0;
    emit ScrollTo(0);
}

void containerFind::field_TextCleared() {
    emit Clear();
}

void containerFind::field_EnterPressed() {
    currentIndex = currentIndex + 1 < mResultsCount ? currentIndex + 1 : 0;
    emit ScrollTo(currentIndex);
}

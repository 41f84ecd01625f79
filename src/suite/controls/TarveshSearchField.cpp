/*
 * Paints a search box and leaves the typing to a QLineEdit that lives in the nearest window or
 * container, not in the box. onOpening creates that field; it is shown while it has the focus, and
 * otherwise the box draws the text or the hint itself. Each paint works out the icon rectangles,
 * which then place the field and serve the pointer code as hit areas. Keys reach the box through
 * an event filter on the field. The history is kept newest first and feeds both the pop-up menu
 * and the autocompletion.
 */
#include "suite/controls/TarveshSearchField.h"

#include "platform/ControlHost.h"
#include "platform/PopupMenu.h"
#include "platform/RuntimeException.h"
#include "suite/base/SuiteDrawing.h"
#include "suite/colours/TarveshColors.h"
#include "suite/svg/TarveshFontAwesome.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Marks the history menu's clear item; no history entry carries it.
const QString ClearItemTag = QStringLiteral("TarveshSearchField.clear");

// The ASCII codes of the three keys, compared with what KeyCode returns.
constexpr int KeyBackspace = 8;
constexpr int KeyTab = 9;
constexpr int KeyReturn = 13;
} // namespace

TarveshSearchField::TarveshSearchField(QWidget* parent) : TarveshUIControl(parent) {
    // Moves without a held button arrive only with tracking on, and mouseMoveEvent acts on just
    // those.
    setMouseTracking(true);
}

TarveshSearchField::~TarveshSearchField() {
    if (field) {
        // Without its box the field has no owner to show or place it; it goes with the box.
        field->disconnect(this);
        // Taken off before hide(), so that the focus loss hiding may cause does not call back into
        // a box being destroyed.
        field->removeEventFilter(this);
        // deleteLater acts only once control is back in the event loop; until then the field would
        // stay on screen.
        field->hide();
        field->deleteLater();
    }
    emit Closing();
}

// --- properties ---

std::optional<ColorGroup> TarveshSearchField::normalised(const std::optional<ColorGroup>& value) {
    // A missing group throws before the caller assigns anything, so the colour stored earlier
    // survives.
    if (!value)
        throw NilObjectException(QStringLiteral("A colour group is required."));
    // Pure white and pure black are kept off the exact values.
    const Color colour = value->Value();
    // White is stored as 254, 254, 254, so the getter then returns a slightly different colour
    // from the one set.
    if (colour == Color::RGB(255, 255, 255))
        return ColorGroup(Color::RGB(254, 254, 254));
    if (colour == Color::RGB(0, 0, 0))
        return ColorGroup(Color::RGB(1, 1, 1));
    return value;
}

void TarveshSearchField::setAddSearchesToHistory(bool value) {
    mAddSearchesToHistory = value;
}

void TarveshSearchField::setAutocomplete(bool value) {
    mAutocomplete = value;
}

void TarveshSearchField::setBackgroundColor(const std::optional<ColorGroup>& value) {
    mBackgroundColor = normalised(value);
    // Without a field, or with custom colours off, the value is only stored; initializeField or
    // setUseCustomColors applies it later.
    if (mUseCustomColors && field) {
        applyFieldBackground(mBackgroundColor->Value());
        update();
    }
}

void TarveshSearchField::setBorderRadius(qint64 value) {
    mBorderRadius = value;
    update();
}

void TarveshSearchField::setClearButtonColor(const std::optional<ColorGroup>& value) {
    // None is accepted here, yet with custom colours on the clear icon cannot be painted without a
    // group: required throws.
    mClearButtonColor = value;
    update();
}

void TarveshSearchField::setHasClearButton(bool value) {
    mHasClearButton = value;
    update();
}

void TarveshSearchField::setHasHistory(bool value) {
    mHasHistory = value;
}

void TarveshSearchField::setHint(const QString& value) {
    mHint = value;
    update();
}

void TarveshSearchField::setHistoryClearText(const QString& value) {
    mHistoryClearText = value;
}

void TarveshSearchField::setInitialHistory(const QString& value) {
    mInitialHistory = value;
    setHistory(value);
}

void TarveshSearchField::setMagnifierColor(const std::optional<ColorGroup>& value) {
    // With custom colours on, every paint needs this group, and required throws if there is none.
    mMagnifierColor = value;
    update();
}

QString TarveshSearchField::Text() const {
    // Once the field exists it holds the current text. mText is not updated by typing; it supplies
    // the text before that.
    return field ? field->text() : mText;
}

void TarveshSearchField::setText(const QString& value) {
    // A different text makes the field emit textChanged, so onTextChanged runs before mText is
    // stored.
    if (field)
        field->setText(value);
    mText = value;
}

void TarveshSearchField::setTextBold(bool value) {
    mTextBold = value;
    update();
}

void TarveshSearchField::setTextColor(const std::optional<ColorGroup>& value) {
    mTextColor = normalised(value);
    if (mUseCustomColors && field) {
        applyFieldTextColor(mTextColor->Value());
        update();
    }
}

void TarveshSearchField::setTextFont(const QString& value) {
    mTextFont = value;
    update();
}

void TarveshSearchField::setTextItalic(bool value) {
    mTextItalic = value;
    update();
}

void TarveshSearchField::setTextSize(qint64 value) {
    // The repaint also reaches positionField, which fits the field's height to the new line
    // height.
    mTextSize = value;
    update();
}

void TarveshSearchField::setTextUnderline(bool value) {
    mTextUnderline = value;
    update();
}

void TarveshSearchField::setUseCustomColors(bool value) {
    mUseCustomColors = value;
    // The setters are handed their own stored values to push them to the field. They test
    // mUseCustomColors, so it has to be set first, and they throw if a group is missing.
    if (value) {
        setBackgroundColor(mBackgroundColor);
        setTextColor(mTextColor);
    }
    update();
}

// --- history ---

void TarveshSearchField::AddHistory(const QStringList& entries) {
    for (const QString& entry : entries)
        AddHistory(entry);
}

void TarveshSearchField::AddHistory(const QString& entry) {
    // Newest first, with no check for duplicates: callers that want an entry once call
    // RemoveHistory before this.
    historyArray.prepend(entry);
}

void TarveshSearchField::ClearHistory() {
    historyArray.clear();
    update();
}

QString TarveshSearchField::History() const {
    // Entries are told apart by the comma alone, the separator setHistory splits on.
    return historyArray.join(QLatin1Char(','));
}

void TarveshSearchField::setHistory(const QString& value) {
    // An empty string leaves the history as it is; ClearHistory is the way to empty it.
    if (value.isEmpty())
        return;
    // Parts are put in front of what is already there, one after another: "a, b" on an empty
    // history gives b, then a.
    for (const QString& part : value.split(QLatin1Char(',')))
        AddHistory(part.trimmed());
}

void TarveshSearchField::RemoveHistory(const QString& entry) {
    // Removes every entry that matches regardless of case, not just the first.
    historyArray.removeIf([&](const QString& item) { return item.compare(entry, Qt::CaseInsensitive) == 0; });
}

QString TarveshSearchField::findValue(const QString& prefix) const {
    // The newest match wins. An empty prefix would match the first entry whatever it is, so
    // onTextChanged rules that out before calling.
    for (const QString& entry : historyArray) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            return entry;
    }
    return QString();
}

// --- the hosted field ---

QWidget* TarveshSearchField::getTrueParent() const {
    // The nearest window or container: the field lives there, in its coordinates.
    QWidget* current = parentWidget();
    // The search starts at the parent, so the box itself is never the answer. With no parent the
    // result is null, which initializeField turns into an exception.
    while (current && !current->isWindow() && !dynamic_cast<ControlHost*>(current))
        current = current->parentWidget();
    return current;
}

QPoint TarveshSearchField::boxOrigin() const {
    QWidget* host = field ? field->parentWidget() : nullptr;
    if (!host)
        return pos();
    // The field's geometry is in the host's coordinates, so the box's corner has to be mapped
    // there. mapTo requires the host to be an ancestor of the box, which getTrueParent ensures
    // when the field is made.
    return mapTo(host, QPoint(0, 0));
}

void TarveshSearchField::onOpening() {
    // Tab alone gives the focus automatically; for a click, onPointerDown decides whether to take
    // it, so opening the history menu does not.
    setFocusPolicy(Qt::TabFocus);
    initializeField();
}

void TarveshSearchField::initializeField() {
    QWidget* host = getTrueParent();
    if (!host)
        throw NilObjectException(QStringLiteral("The search field lies in no window or container."));
    field = new QLineEdit(host);
    field->setFrame(false);
    if (!mUseCustomColors) {
        applyFieldBackground(Color::fromQColor(palette().color(QPalette::Window)));
    } else {
        setBackgroundColor(mBackgroundColor);
        setTextColor(mTextColor);
    }
    // Set before textChanged is connected, so the starting text causes neither autocompletion nor
    // a TextChanged signal.
    field->setText(mText);
    field->hide();
    // Tab moves on from the field only when the box leaves it alone.
    setTabOrder(this, field);

    connect(field, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
    field->installEventFilter(this);
    // Comes last, so a slot of Opening finds the field filled, connected and filtered.
    emit Opening();
}

void TarveshSearchField::applyFieldBackground(Color colour) {
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour.toQColor());
    palette.setColor(QPalette::Window, colour.toQColor());
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    // Remembered so that positionField can skip the palette work on paints where the colour is
    // unchanged.
    mFieldBackground = colour;
}

void TarveshSearchField::applyFieldTextColor(Color colour) {
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour.toQColor());
    field->setPalette(palette);
}

double TarveshSearchField::lineHeight() const {
    // The same font as onPaint uses for the text, so the field's place follows the text drawn
    // while it is hidden.
    const QFont font =
        SuiteDrawing::Font(mTextFont, double(mTextSize), mTextBold, mTextItalic, mTextUnderline);
    return QFontMetricsF(font, this).height();
}

int TarveshSearchField::calculateFieldHeight() const {
    return int(lineHeight() + 8);
}

int TarveshSearchField::calculateFieldTop() const {
    return int(boxOrigin().y() + (height() - lineHeight()) / 2);
}

void TarveshSearchField::positionField() {
    if (!field)
        return;
    // The space the icons take comes from the rectangles of the current paint, so this has to run
    // after the icons are drawn. In a box 200 wide with a magnifier ending at 23, the inset is 31
    // and the field gets 165; a clear icon 12 wide reduces that to 149.
    const int inset = boundsMagnifier ? int(boundsMagnifier->right() + 8) : 4;
    int fieldWidth = width() - inset - 4;
    if (boundsClear)
        fieldWidth = int(fieldWidth - boundsClear->width() - 4);
    // On a box too narrow for its icons the field has no room at all.
    fieldWidth = std::max(fieldWidth, 0);
    const QRect wanted(boxOrigin().x() + inset, calculateFieldTop(), fieldWidth, calculateFieldHeight());
    // Every paint comes here: the field moves only when its place changes.
    if (field->geometry() != wanted)
        field->setGeometry(wanted);
    if (mFieldBackground != calculatedBackgroundColor)
        applyFieldBackground(calculatedBackgroundColor);
}

QString TarveshSearchField::fieldText() const {
    return field ? field->text() : mText;
}

bool TarveshSearchField::fieldVisible() const {
    // Asks whether the field was itself hidden, not whether it is on screen: inside a window that
    // is not shown it still counts as visible after onFocusReceived.
    return field && !field->isHidden();
}

// --- focus and keys ---

void TarveshSearchField::focusInEvent(QFocusEvent* event) {
    // The box comes just before the field in the tab order, so Shift+Tab from the field lands
    // here. Without this branch the focus would be handed straight back to the field and could not
    // leave backwards.
    if (event->reason() == Qt::BacktabFocusReason && mLeavingBackwards) {
        // Shift+Tab out of the field: go on to the control before the box.
        mLeavingBackwards = false;
        focusPreviousChild();
        return;
    }
    // Focus arriving in another way drops a leftover mark, so a later Backtab into the box is not
    // mistaken for one out of the field.
    mLeavingBackwards = false;
    if (!isEnabled() || !field)
        return;
    // The field is shown before it is given the focus, because a hidden widget does not receive
    // keyboard input.
    onFocusReceived();
    field->setFocus(event->reason());
}

void TarveshSearchField::onFocusReceived() {
    if (!field)
        return;
    // The field is not a child of the box, so it has to be lifted above it in the host to be seen.
    field->raise();
    field->show();
    update();
    emit FocusReceived();
}

void TarveshSearchField::onFocusLost() {
    if (!field)
        return;
    field->hide();
    update();
    emit FocusLost();
}

bool TarveshSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field)
        return TarveshUIControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // A pop-up menu borrows the focus for a while and gives it back; the field stays as it is.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            onFocusReceived();
        break;
    case QEvent::FocusOut: {
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() == Qt::PopupFocusReason)
            break;
        // Noted while the focus is leaving, because focusInEvent of the box reads it next.
        mLeavingBackwards = focus->reason() == Qt::BacktabFocusReason;
        onFocusLost();
        break;
    }
    case QEvent::KeyPress:
        // True keeps the key from the field; the other events watched here still reach it, as the
        // filter ends with false.
        if (onKeyDown(KeyCode(static_cast<QKeyEvent*>(event))))
            return true;
        break;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its release too; skipping those gives one EnterPressed per real
        // release of Return.
        if (!key->isAutoRepeat())
            onKeyUp(KeyCode(key));
        break;
    }
    default:
        break;
    }
    return false;
}

bool TarveshSearchField::onKeyDown(int key) {
    // Kept for onTextChanged, which runs after the key has changed the text and must know whether
    // it was Backspace.
    lastKey = key;
    // Return is withheld from the field and acted on at its release, in onKeyUp.
    if (key == KeyReturn)
        return true;
    if (mAutocomplete)
        return key == KeyTab;
    return false;
}

void TarveshSearchField::onKeyUp(int key) {
    if (!field)
        return;
    if (key == KeyReturn) {
        const QString text = field->text();
        if (mAddSearchesToHistory && !text.isEmpty()) {
            // Removing first moves a repeated search to the front: with b, a in the history,
            // entering "A" gives A, b.
            RemoveHistory(text);
            AddHistory(text);
        }
        emit EnterPressed();
    } else if (key == KeyTab) {
        if (autocompleteActive && mAutocomplete && field->hasSelectedText()) {
            // Moving the cursor to the end of the selection drops the selection and so keeps the
            // suggested letters.
            field->setCursorPosition(field->selectionEnd());
            autocompleteActive = false;
        }
    }
    update();
}

void TarveshSearchField::onTextChanged() {
    const QString text = field->text();
    // Backspace is left out because deleting the suggested rest would otherwise bring it back at
    // once.
    if (lastKey != KeyBackspace && mAutocomplete && !text.isEmpty()) {
        const QString entry = findValue(text);
        if (!entry.isEmpty()) {
            autocompleteActive = true;
            // Read before setText, which moves the cursor to the end. Typing "ap" with "apple" in
            // the history gives p = 2; the field then holds "apple" with the last 3 letters
            // selected, so the next key typed replaces them.
            const int p = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
            // Calls this method again through textChanged. That inner call finds the same entry,
            // and setting an equal text emits nothing, so it goes no deeper.
            field->setText(entry);
            field->setSelection(p, int(entry.length()) - p);
        }
    }
    update();
    emit TextChanged();
}

// --- painting ---

QImage TarveshSearchField::drawMaginifierIcon(double size, Color colour) const {
    const QString name =
        hasHistoryToShow() ? QStringLiteral("clock-rotate-left") : QStringLiteral("magnifying-glass");
    // Rendered in device pixels to stay sharp: at a ratio of 2, a size of 15 asks for 30. onPaint
    // divides the image's size by the same ratio.
    const double scale = devicePixelRatioF();
    return TarveshFontAwesome::Render(TarveshFontAwesome::IconTypes::Solid, name, ColorGroup(colour),
                                      size * scale, size * scale);
}

QImage TarveshSearchField::drawSuggestionIcon(double size, Color colour) const {
    const double scale = devicePixelRatioF();
    return TarveshFontAwesome::Render(TarveshFontAwesome::IconTypes::Solid, QStringLiteral("caret-down"),
                                      ColorGroup(colour), size * scale, size * scale);
}

QImage TarveshSearchField::drawClearIcon(double size, Color colour) const {
    // The clear icon is asked for at 0.8 of its height in width: a size of 15 gives 12 by 15.
    const double scale = devicePixelRatioF();
    return TarveshFontAwesome::Render(TarveshFontAwesome::IconTypes::Solid, QStringLiteral("xmark"),
                                      ColorGroup(colour), size * scale * 0.8, size * scale);
}

namespace {
Color required(const std::optional<ColorGroup>& group) {
    if (!group)
        throw NilObjectException(QStringLiteral("A colour group is required."));
    return group->Value();
}
} // namespace

void TarveshSearchField::onPaint(QPainter& g) {
    const double w = width();
    const double h = height();
    const double r = double(mBorderRadius);
    // Icons are half the shorter side, so a box of 200 by 30 gives 15. The minimum of 1 keeps the
    // size above zero in a tiny or empty box.
    const double s = std::max(std::min(w, h) / 2, 1.0);
    const double scale = devicePixelRatioF();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // 1. Background.
    if (mUseCustomColors) {
        const Color background = required(mBackgroundColor);
        calculatedBackgroundColor = isEnabled() ? background : TarveshColors::Darken(background, 10);
    } else {
        calculatedBackgroundColor = isEnabled() ? Color::fromQColor(palette().color(QPalette::Window))
                                                : TarveshColors::SystemAware::BackgroundControlDisabled();
    }
    g.setPen(Qt::NoPen);
    g.setBrush(calculatedBackgroundColor.toQColor());
    // The corner arcs are r wide and r high.
    g.drawRoundedRect(QRectF(0, 0, w, h), r / 2, r / 2);
    g.setBrush(Qt::NoBrush);

    // 2, 3. Magnifier, or the history clock.
    Color iconColour =
        mUseCustomColors ? required(mMagnifierColor) : TarveshColors::SystemAware::TextControl();
    // Emptied first, so an icon that fails to render leaves no old hit area or inset behind.
    boundsMagnifier.reset();
    const QImage magnifier = drawMaginifierIcon(s, iconColour);
    if (!magnifier.isNull()) {
        boundsMagnifier = QRectF(8, (h - magnifier.height() / scale) / 2, s, s);
        g.drawImage(*boundsMagnifier, magnifier);
    }

    // 4. The history caret.
    if (hasHistoryToShow()) {
        const QImage caret = drawSuggestionIcon(s / 2, iconColour);
        if (!caret.isNull()) {
            const double cw = caret.width() / scale;
            const double ch = caret.height() / scale;
            // The caret shares the magnifier's hit area. Next to a magnifier it widens that by
            // half its own width: a caret 8 wide moves the right edge from 23 to 27, and the
            // field's inset moves with it.
            if (!boundsMagnifier)
                boundsMagnifier = QRectF(8 + s, (h - ch) / 2, cw, ch);
            else
                boundsMagnifier->setWidth(boundsMagnifier->width() + cw / 2);
            g.drawImage(QRectF(8 + s, (h - ch) / 2, cw, ch), caret);
        }
    }

    // 5. The clear icon; its hit area stays as last drawn while it is not shown.
    if (mHasClearButton && !fieldText().isEmpty()) {
        if (mUseCustomColors)
            iconColour = required(mClearButtonColor);
        const QImage clear = drawClearIcon(s, iconColour);
        boundsClear.reset();
        if (!clear.isNull()) {
            const double cw = clear.width() / scale;
            const double ch = clear.height() / scale;
            const double left = boundsMagnifier ? boundsMagnifier->right() + 8 : 8;
            // Sits 8 from the right edge but never closer than 8 to the magnifier. With an icon 12
            // wide and the magnifier ending at 23, a box 200 wide gives 180, and one 40 wide gives
            // 31 instead of 20.
            const double x = std::max(left, w - 8 - cw);
            boundsClear = QRectF(x, (h - ch) / 2, cw, ch);
            g.drawImage(*boundsClear, clear);
        }
    }

    // 6. The hosted field.
    positionField();

    // 7. The text or the hint, while the field is hidden.
    const QString text = fieldText().isEmpty() ? mHint : fieldText();
    // A shown field draws its own text, and painting here as well would double it. The hint is
    // therefore absent while the field is shown, even if it is empty.
    if (!fieldVisible() && !text.isEmpty()) {
        const QFont font =
            SuiteDrawing::Font(mTextFont, double(mTextSize), mTextBold, mTextItalic, mTextUnderline);
        g.setFont(font);
        Color textColour;
        if (mUseCustomColors)
            textColour = required(mTextColor);
        else
            textColour = isEnabled() ? TarveshColors::SystemAware::TextControl()
                                     : TarveshColors::SystemAware::TextControlDisabled();
        g.setPen(textColour.toQColor());
        const QFontMetricsF metrics(font, this);
        const double lh = metrics.height();
        const int fieldWidth = field ? field->width() : 0;
        // The width is the one positionField has just set; without a field, or with no room for
        // it, no text is drawn.
        if (fieldWidth > 0 && lh > 0) {
            // Turns the field's place in the host back into the box's own coordinates.
            const double left = field->x() - boxOrigin().x() + 2;
            SuiteDrawing::DrawTextLine(g, text, left, metrics.ascent() + (h - lh) / 2, fieldWidth);
        }
    }

    // 8. The border, over everything.
    const Color border = Color::IsDarkMode() ? TarveshColors::SystemAware::BevelLight()
                                             : TarveshColors::SystemAware::BevelDark();
    g.setPen(QPen(border.toQColor(), 1));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r / 2, r / 2);
}

// --- pointer ---

void TarveshSearchField::mouseMoveEvent(QMouseEvent* event) {
    TarveshUIControl::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        onMouseMove(event->position());
}

void TarveshSearchField::onMouseMove(const QPointF& point) {
    Qt::CursorShape shape = Qt::IBeamCursor;
    // The hand shows only where a press would do more than take the focus, so these tests have to
    // stay in step with onPointerDown.
    if (boundsMagnifier && boundsMagnifier->contains(point) && hasHistoryToShow())
        shape = Qt::PointingHandCursor;
    else if (boundsClear && boundsClear->contains(point) && !fieldText().isEmpty())
        shape = Qt::PointingHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

bool TarveshSearchField::onPointerDown(const QPointF& point) {
    // boundsClear outlives the drawn icon, so the text is checked as well: an empty box has
    // nothing to clear.
    if (boundsClear && boundsClear->contains(point) && !fieldText().isEmpty()) {
        field->setText(QString());
        setFocus(Qt::MouseFocusReason);
        update();
        emit TextCleared();
        return false;
    }
    if (mHasHistory && boundsMagnifier && boundsMagnifier->contains(point) && !historyArray.isEmpty()) {
        PopupMenu menu;
        for (const QString& entry : historyArray)
            menu.AddItem(entry);
        menu.AddItem(QStringLiteral("-"));
        menu.AddItem(mHistoryClearText, ClearItemTag);
        const std::optional<PopupMenu::Item> chosen = menu.Show(mapToGlobal(point.toPoint()), this);
        // The menu was closed without a choice; text, history and focus stay as they were.
        if (!chosen)
            return false;
        // Compared by tag, not caption, so a search that happens to read like mHistoryClearText is
        // still taken as an entry.
        if (chosen->Tag == QVariant(ClearItemTag)) {
            ClearHistory();
            emit HistoryCleared();
            return false;
        }
        // Moved to the front before the text is set, because setText may run autocompletion. With
        // "apple pie" newer than "apple", picking "apple" would otherwise find "apple pie" first
        // and replace the choice.
        RemoveHistory(chosen->Caption);
        AddHistory(chosen->Caption);
        if (field) {
            field->setText(chosen->Caption);
            // The whole text is selected, so typing replaces the picked search.
            field->setSelection(0, int(chosen->Caption.length()));
        } else {
            mText = chosen->Caption;
        }
        update();
        return false;
    }
    setFocus(Qt::MouseFocusReason);
    return false;
}

// onPointerDown deals with a press in full, so this handler and the pointer handlers after it do
// nothing.
void TarveshSearchField::onPointerDoublePress(const QPointF&) {}

bool TarveshSearchField::onPointerDrag(const QPointF&) {
    return false;
}

void TarveshSearchField::onPointerLongPress(const QPointF&) {}

void TarveshSearchField::onPointerPress(const QPointF&) {}

bool TarveshSearchField::onPointerUp(const QPointF&) {
    return false;
}

// Needs no work of its own: a resize brings a repaint, and onPaint lays out the icons and the
// field from the new size.
void TarveshSearchField::onResized() {}

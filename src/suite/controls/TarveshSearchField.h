#pragma once

#include "suite/base/TarveshUIControl.h"
#include "suite/colours/ColorGroup.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <optional>

#include <QLineEdit>

// The suite's search box: a rounded, custom-painted box with a magnifier (a clock and a caret when
// it has a history), the text or a hint, and a clear icon. While it has the keyboard focus a real
// single-line text field lies over its text area. It keeps a history of searches, newest first,
// completes typed text inline from it, and offers it in a pop-up menu.
//
// The hosted field is a child of the nearest enclosing window or container (a ControlHost, such as the
// program's panels), in whose coordinates it is placed over the box at every paint.
class TarveshSearchField : public TarveshUIControl {
    Q_OBJECT

public:
    explicit TarveshSearchField(QWidget* parent = nullptr);
    ~TarveshSearchField() override;

    bool AddSearchesToHistory() const { return mAddSearchesToHistory; }
    void setAddSearchesToHistory(bool value);
    bool Autocomplete() const { return mAutocomplete; }
    void setAutocomplete(bool value);
    // Pure white is stored as 254, 254, 254 and pure black as 1, 1, 1. Assigning none raises
    // NilObjectException.
    std::optional<ColorGroup> BackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const std::optional<ColorGroup>& value);
    qint64 BorderRadius() const { return mBorderRadius; }
    void setBorderRadius(qint64 value);
    std::optional<ColorGroup> ClearButtonColor() const { return mClearButtonColor; }
    void setClearButtonColor(const std::optional<ColorGroup>& value);
    bool HasClearButton() const { return mHasClearButton; }
    void setHasClearButton(bool value);
    bool HasHistory() const { return mHasHistory; }
    void setHasHistory(bool value);
    QString Hint() const { return mHint; }
    void setHint(const QString& value);
    QString HistoryClearText() const { return mHistoryClearText; }
    void setHistoryClearText(const QString& value);
    QString InitialHistory() const { return mInitialHistory; }
    void setInitialHistory(const QString& value);
    std::optional<ColorGroup> MagnifierColor() const { return mMagnifierColor; }
    void setMagnifierColor(const std::optional<ColorGroup>& value);
    // The hosted field's text once it exists, else the stored text.
    QString Text() const;
    void setText(const QString& value);
    bool TextBold() const { return mTextBold; }
    void setTextBold(bool value);
    // Normalised like BackgroundColor.
    std::optional<ColorGroup> TextColor() const { return mTextColor; }
    void setTextColor(const std::optional<ColorGroup>& value);
    QString TextFont() const { return mTextFont; }
    void setTextFont(const QString& value);
    bool TextItalic() const { return mTextItalic; }
    void setTextItalic(bool value);
    // 0 is the system size.
    qint64 TextSize() const { return mTextSize; }
    void setTextSize(qint64 value);
    bool TextUnderline() const { return mTextUnderline; }
    void setTextUnderline(bool value);
    bool UseCustomColors() const { return mUseCustomColors; }
    void setUseCustomColors(bool value);

    // Each entry goes to the front in turn: the last one ends up newest. No duplicate test.
    virtual void AddHistory(const QStringList& entries);
    virtual void AddHistory(const QString& entry);
    template <typename... More>
    void AddHistory(const QString& first, const QString& second, const More&... more) {
        AddHistory(QStringList{first, second, more...});
    }
    virtual void ClearHistory();
    // Newest to oldest, joined with ",".
    virtual QString History() const;
    // Splits at every "," and adds each trimmed part in turn; entries already there stay.
    virtual void setHistory(const QString& value);
    // Removes every entry equal to entry, letter case ignored.
    virtual void RemoveHistory(const QString& entry);

    // The hosted field; none before Opening. For the owner's layout checks and for tests.
    QLineEdit* Field() const { return field; }
    // Hit areas as the last paint left them (box coordinates).
    std::optional<QRectF> MagnifierBounds() const { return boundsMagnifier; }
    std::optional<QRectF> ClearBounds() const { return boundsClear; }

signals:
    void Closing();
    void EnterPressed();
    void FocusLost();
    void FocusReceived();
    void HistoryCleared();
    void TextChanged();
    void TextCleared();
    // The base class's Opening, raised once the hosted field is set up.

protected:
    void onOpening() override;
    void onPaint(QPainter& g) override;
    bool onPointerDown(const QPointF& point) override;
    // The later gestures do nothing in this box and are not offered to its owner.
    void onPointerDoublePress(const QPointF& point) override;
    bool onPointerDrag(const QPointF& point) override;
    void onPointerLongPress(const QPointF& point) override;
    void onPointerPress(const QPointF& point) override;
    bool onPointerUp(const QPointF& point) override;
    void onResized() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    static std::optional<ColorGroup> normalised(const std::optional<ColorGroup>& value);
    QWidget* getTrueParent() const;
    void initializeField();
    void applyFieldBackground(Color colour);
    void applyFieldTextColor(Color colour);
    void positionField();
    double lineHeight() const;
    int calculateFieldHeight() const;
    int calculateFieldTop() const;
    QPoint boxOrigin() const;
    QString findValue(const QString& prefix) const;
    bool hasHistoryToShow() const { return mHasHistory && !historyArray.isEmpty(); }
    QString fieldText() const;
    bool fieldVisible() const;

    void onFocusReceived();
    void onFocusLost();
    bool onKeyDown(int key);
    void onKeyUp(int key);
    void onTextChanged();
    void onMouseMove(const QPointF& point);

    QImage drawMaginifierIcon(double size, Color colour) const;
    QImage drawSuggestionIcon(double size, Color colour) const;
    QImage drawClearIcon(double size, Color colour) const;

    bool mAddSearchesToHistory = false;
    bool mAutocomplete = false;
    std::optional<ColorGroup> mBackgroundColor;
    qint64 mBorderRadius = 8;
    std::optional<ColorGroup> mClearButtonColor;
    bool mHasClearButton = true;
    bool mHasHistory = true;
    QString mHint;
    QString mHistoryClearText = QStringLiteral("Clear...");
    QString mInitialHistory;
    std::optional<ColorGroup> mMagnifierColor;
    QString mText;
    bool mTextBold = false;
    std::optional<ColorGroup> mTextColor;
    QString mTextFont = QStringLiteral("System");
    bool mTextItalic = false;
    qint64 mTextSize = 0;
    bool mTextUnderline = false;
    bool mUseCustomColors = false;

    QPointer<QLineEdit> field;
    QStringList historyArray;
    bool autocompleteActive = false;
    qint64 lastKey = 0;
    std::optional<QRectF> boundsMagnifier;
    std::optional<QRectF> boundsClear;
    Color calculatedBackgroundColor;
    // The colour last given to the field's background, so a paint that changes nothing leaves it.
    std::optional<Color> mFieldBackground;
    // Shift+Tab left the field: the focus passes on backwards instead of returning to the field.
    bool mLeavingBackwards = false;
};

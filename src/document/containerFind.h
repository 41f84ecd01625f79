#pragma once

#include "controls/lsContainer.h"

#include <QString>

class TarveshSearchField;

// The find bar of one document: a strip holding one search field. It knows neither the rendered
// view nor the editor: it raises Initiate when the text changes, Clear when the clear button was
// used and ScrollTo to ask for a match, and steps through the matches with Enter from the count
// its owner hands back through ResultsCount. It shows no count and never shows or hides itself:
// Escape in it raises Dismiss, on which its owner closes it.
class containerFind : public lsContainer {
    Q_OBJECT

public:
    explicit containerFind(QWidget* parent = nullptr);
    ~containerFind() override;

    // The number of matches of the current text; assigning it brings the match index back to 0.
    qint64 ResultsCount() const { return mResultsCount; }
    void setResultsCount(qint64 value);
    // The index of the match last asked for; -1 until the first text change.
    qint64 CurrentIndex() const { return currentIndex; }

    TarveshSearchField* field = nullptr;

signals:
    void Initiate(const QString& text);
    void Clear();
    void ScrollTo(qint64 index);
    void Dismiss();

protected:
    void handleOpening() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void field_Opening();
    void field_TextChanged();
    void field_TextCleared();
    void field_EnterPressed();

    qint64 currentIndex = -1;
    qint64 mResultsCount = 0;
};

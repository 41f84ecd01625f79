#pragma once

#include <QRadioButton>

// One default-view choice in the Settings window: 0 viewer, 1 editor, 2 side by side. The three
// share their parent and so form one exclusive group.
class defaultViewValue : public QRadioButton {
    Q_OBJECT

public:
    defaultViewValue(int index, QWidget* parent = nullptr);
    ~defaultViewValue() override;

    int Index() const { return mIndex; }

private:
    int mIndex;
};

#pragma once

#include <QMessageBox>
#include <QPointer>

// A message box that only the user closes: by one of its buttons, by Escape, or by the window's
// own close button. A close the program asks for (a quit closing every window, say) is refused,
// and a box hidden without an answer comes back.
class HeldMessageBox : public QMessageBox {
    Q_OBJECT

public:
    explicit HeldMessageBox(QWidget* parent = nullptr);
    ~HeldMessageBox() override;

    // Whether the user has answered it.
    bool IsAnswered() const { return mAnswered; }
    // The window it stands over, centred, once it knows its own size (it owns no window).
    void setAnchor(QWidget* window) { mAnchor = window; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool mAnswered = false;
    QPointer<QWidget> mAnchor;
};

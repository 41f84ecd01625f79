#pragma once

#include "app/BookmarkedFolderItem.h"

#include "controls/lsWindow.h"

// The main window: the explorer list of the home page and the open documents, and the current
// document beside it.
class windowMain : public lsWindow {
    Q_OBJECT

public:
    // A new main window is visible from its creation on.
    explicit windowMain(QWidget* parent = nullptr);
    ~windowMain() override;

    // Displays the window and brings it forward.
    void Show();
    // Opens a document (or a folder's documents) in this window.
    virtual void OpenDocument(const BookmarkedFolderItemPtr& file, bool select);
    // Reloads the home page from App's HomeFile.
    virtual void ReloadHome();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

#pragma once
// The configuration window: the set-up tabs on their own. The clock program shows it as its
// main window in configuration mode, where it builds its own services and clock state and frees
// the clock state when it closes; a program that already has both (hosted) lends them.
#include <QWidget>
#include <functional>

class TsetUpTabs;

class TConfigForm : public QWidget {
    Q_OBJECT
public:
    explicit TConfigForm(QWidget* parent = nullptr);
    ~TConfigForm() override;

    // The window closed (the set-up tabs are gone by then).
    std::function<void()> onClosed;

    // The set-up tabs, which fill the client area.
    TsetUpTabs* su = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void FormClose();
    bool fclosed = false;
};

// True when the window runs inside a program that already has the services and the clock state.
extern bool configHosted;

#pragma once
// The configuration window: the set-up tabs on their own. The clock program shows it as its
// main window in configuration mode, where it builds its own services and clock state and frees
// the clock state when it closes; a program that already has both (hosted) lends them.
#include <QStringList>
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

    // Starts the program again as it was started (to take up a settings file another program
    // held at the start); the program ends once the new copy is started. False, said, with the
    // window as it was, when it cannot be started.
    bool restartProgram();
    // The command line the program was started with (program first), given again on a
    // restart; by default the present process's.
    QStringList startArguments;
    // Starts the program again (program path, arguments): true when the new copy started; by
    // default Tos::ReStart.
    std::function<bool(const QString& program, const QStringList& arguments)> restarter;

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

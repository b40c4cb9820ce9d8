#pragma once
// Small modal prompts shown in pop-up dialogs next to the control that asks: a Yes / No / Cancel
// question, a text prompt with validation, and message boxes (are-you-sure, error, plain, wait,
// choose an option, a long text). Each run is a nested event loop on the GUI thread; the
// program's timers keep running meanwhile.
#include "i_Edit_base.h"
#include "types.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class QTimer;

namespace widgets {

class TpopDialogue;
class TeditPlus;
class TMemoPlus;
class Tedit;
class Tslider;
class TListBox;
class ToptionBox;
class Tmemo;
class TpickDate;

// Answers of the Yes / No / Cancel prompt.
constexpr int idYes = 6;
constexpr int idNo = 7;
constexpr int idCancel = 2;

// Plain routines.
bool AreYouSureBox(const QString& text, const QRect& box);
bool AreYouSureButton(const QString& text, QWidget* button);
// 6 Yes, 7 No, 2 Cancel (also when dismissed).
int askYesNoCancel(QWidget* control, const QString& text);
bool getstrProhibited(const QRect& box, const QString& caption, const QString& prompt, QString& value,
                      const QStringList& prohibited);
bool getTextMultiline(const QRect& box, const QString& caption, QString& value);

class TyesNoCancel : public TCustomControl {
public:
    explicit TyesNoCancel(QWidget* aowner = nullptr);

    // Against the control's client rectangle; without one centred on the screen.
    int execute(QWidget* control);
    int execute();
    int result() const { return fresult; }

    Tbutton *yesBut = nullptr, *noBut = nullptr, *CancelBut = nullptr;
    QString caption;
    TpopDialogue* pd = nullptr;       // the dialog of the current run

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int run(const std::optional<QRect>& box);
    void clicked(QObject* sender);
    int fresult = idNo;
    bool answered = false;
};

class Tinput : public TCustomControl {
public:
    Tinput();
    explicit Tinput(const QRect* ownerBox);
    explicit Tinput(QWidget* ownerControl);
    ~Tinput() override;

    bool getstr(const QString& caption, const QString& prompt, QString& value);
    bool getStrAndDouble(const QString& caption, const QString& prompt1, const QString& prompt2, QString& value,
                         double& valued);
    bool getStrAndPercent(const QString& caption, const QString& prompt1, const QString& prompt2, QString& value,
                          int& valuei, int min, int max);
    void setOptionButton(const QString& caption, TNotifyEvent onevent);
    // Validation of a text as the prompt stands (what each change of the edit applies).
    bool accepts(const QString& text) const;

    QString caption, prompt, prompt2, value, unitStr;
    double valueD = 0;
    int valuei = 0;
    int ftType = 1;                   // 1 text, 3 whole number, 5 yes/no, 6 real number, 9 date, 10/11 date and time
    bool emptyAllowed = false;
    bool multiline = false;
    QStringList prohibited;
    QStringList predefined;

    TeditPlus* ed = nullptr;
    TMemoPlus* memo = nullptr;
    Tedit* ded = nullptr;
    Tslider* percentSlider = nullptr;
    TListBox* preBox = nullptr;
    TpickDate* pickDate = nullptr;
    TpopDialogue* pd = nullptr;
    std::optional<QRect> box;         // the owner rectangle; none: the screen centre

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void init();
    void layoutShown();
    void validate();
    bool runDialog(int second);
    bool hasSecond() const { return secondKind != 0; }
    QString editText() const;

    QString foptCaption;
    TNotifyEvent fOnThird;
    QTimer* timer = nullptr;
    int secondKind = 0;               // 1 number edit, 2 percentage slider
    int lastResult = 0;               // the dialog's result of the last run
    bool placeholder = false;         // value is the "?" put in for an empty required one
};

class TpopMessage : public TCustomControl {
public:
    explicit TpopMessage(QWidget* aowner = nullptr);
    ~TpopMessage() override;

    bool AreYouSure(const QString& s);
    void showErrMessage(const QString& s);
    void showmessage(const QString& s);
    // Returns at once with the note shown; the caller closes the top pop-up.
    void waitmessage(const QString& s);
    void LongMessage(const QString& caption, const QStringList& list);
    int ChooseOption(const QStringList& list);
    int ChooseOption(const QString& caption, const QStringList& list, QWidget* control);
    int ChooseOption(const QString& caption, const QStringList& list, const QRect& box);

    int mode = 0;                     // 1 error, 2 message, 3 are-you-sure, 4 wait, 5 choose, 6 long
    QString s;
    std::optional<QRect> location;    // the owner rectangle; none: the screen
    ToptionBox* ob = nullptr;
    Tmemo* memo = nullptr;
    TpopDialogue* pd = nullptr;
    // The dialogue colour of a mode (errors, messages, questions, wait notes).
    static TColor modeColour(int mode);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool run(int mode, const QString& text);
    int choose(const QString& caption, const QStringList& list, const std::optional<QRect>& at);
    void sizeForText();
};

} // namespace widgets

// Prompts and messages: the Yes / No / Cancel question answered by the mouse, Enter and Esc; the
// text prompt's validation, Enter and offered texts; are-you-sure, error, wait and choice boxes.
#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Edit_prompt.h"
#include "test_base_support.h"
#include "test_dialog_support.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>

using namespace widgets;
using namespace dialogtest;

namespace {

// Returns the control on top only when it is a popup dialogue, and null otherwise, so callers can
// test for "nothing open" with one check.
TpopDialogue* topDialogue() { return dynamic_cast<TpopDialogue*>(topControl()); }

// Reaches the content of the dialogue on top as a T. It yields null when no dialogue is on top or
// its content is another type, which lets a test assert that the expected prompt opened.
template <class T> T* topContent()
{
    TpopDialogue* d = topDialogue();
    return d ? dynamic_cast<T*>(d->win()) : nullptr;
}

// Each case answers the same question a different way and expects 6 for Yes and Enter, 7 for No,
// and 2 for Cancel and for every kind of dismissal.
TEST(askYesNoCancel, EachAnswerByMouseAndKeys)
{
    Page page;
    // The asking control is given a fixed place on the page so that the popup's position can be
    // checked against it.
    auto* asker = new Tbutton(&page.w);
    asker->setGeometry(20, 30, 80, 20);
    struct Case {
        const char* name;
        std::function<void(TyesNoCancel*, TpopDialogue*)> act;
        int answer;
    } cases[] = {
        {"Yes", [](TyesNoCancel* p, TpopDialogue*) { click(p->yesBut, QPoint(3, 3)); }, 6},
        {"No", [](TyesNoCancel* p, TpopDialogue*) { click(p->noBut, QPoint(3, 3)); }, 7},
        {"Cancel", [](TyesNoCancel* p, TpopDialogue*) { click(p->CancelBut, QPoint(3, 3)); }, 2},
        {"Enter", [](TyesNoCancel*, TpopDialogue* d) { key(d, Qt::Key_Return); }, 6},
        // Dismissed with Cancel on offer: Cancel, never the No that may throw data away.
        {"Esc", [](TyesNoCancel*, TpopDialogue* d) { key(d, Qt::Key_Escape); }, 2},
        {"click outside", [&](TyesNoCancel*, TpopDialogue*) { clickOutside(&page.w); }, 2},
        {"window closed", [](TyesNoCancel*, TpopDialogue* d) { d->host()->close(); }, 2},
    };
    // Each case runs its own blocking call. The callback is scheduled before that call, and the
    // locals it fills are read only after the call returns.
    for (const Case& c : cases) {
        Watchdog dog;
        QRect placed;
        // The callback acts while askYesNoCancel waits for its answer, so the question is already
        // open and on top when it runs.
        soon([&] {
            auto* p = topContent<TyesNoCancel>();
            ASSERT_NE(p, nullptr) << c.name;
            // The popup's global rectangle is recorded before the action, because the action
            // closes the popup.
            placed = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            c.act(p, topDialogue());
        });
        EXPECT_EQ(askYesNoCancel(asker, QStringLiteral("Keep existing locations?")), c.answer) << c.name;
        const QRect owner(asker->mapToGlobal(QPoint(0, 0)), asker->size());
        EXPECT_EQ(placed.height(), uiPx(50)) << c.name;
        // The popup must open at or below the owner's bottom edge, in global coordinates, so it
        // does not cover the control that asked.
        EXPECT_GE(placed.top(), owner.bottom()) << c.name << ": opens below the control that asks";
        // No dismissible popup may stay registered after any answer, or the next case would find a
        // stale one on top.
        EXPECT_EQ(dismissMan->count(), 0) << c.name;
    }
}

// The text prompt on top and its edit.
struct Open {
    Tinput* in = topContent<Tinput>();
    TpopDialogue* d = topDialogue();
    Tedit* edit() const { return in->ed->edit; }
    // Clears the whole text by selecting it and pressing Backspace, then types key by key, so
    // validation and colouring react as they would to a user.
    void type(const QString& s) const
    {
        edit()->selectAll();
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QTest::keyClicks(edit(), s);
    }
};

// A required value given empty opens showing "?". The confirm button is enabled for it, and
// confirming returns "?" to the caller.
TEST(Tinput, ARequiredEmptyValueOpensAsAQuestionMark)
{
    Page page;
    Tinput in;
    QString value;
    Watchdog dog;
    QString shown;
    bool enabled = false;
    soon([&] {
        Open o;
        shown = o.edit()->text();
        enabled = o.d->but->enabled();
        click(o.d->but, QPoint(3, 3));
    });
    EXPECT_TRUE(in.getstr(QStringLiteral("New name"), QStringLiteral("Name"), value));
    EXPECT_EQ(shown, QStringLiteral("?"));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(value, QStringLiteral("?"));
}

// Typed at once, as the edit takes the focus: the "?" put into an empty required value goes with
// the first key, a value the caller gave is added to.
TEST(Tinput, TypingAtOnceReplacesTheQuestionMarkButNotAGivenValue)
{
    Page page;
    // For each case: the start value, the names refused, the text typed, whether confirming should
    // succeed, and the text the edit should show after typing.
    struct Case {
        const char* name;
        const char* start;
        QStringList prohibited;
        const char* typed;
        bool confirmed;
        const char* shown;
    } cases[] = {
        {"placeholder", "", {}, "Deutsch", true, "Deutsch"},
        {"placeholder, name taken", "", {QStringLiteral("Deutsch")}, "Deutsch", false, "Deutsch"},
        {"given value", "Deut", {}, "sch", true, "Deutsch"},
    };
    for (const Case& c : cases) {
        QString value = QString::fromLatin1(c.start);
        Watchdog dog;
        QString shown;
        soon([&] {
            Open o;
            // Focus may arrive after the prompt opens, so the test waits for it. Typing before
            // then would miss the edit.
            EXPECT_TRUE(QTest::qWaitFor([&] { return o.edit()->hasFocus(); })) << c.name;
            QTest::keyClicks(o.edit(), QString::fromLatin1(c.typed));
            shown = o.edit()->text();
            QTest::keyClick(o.edit(), Qt::Key_Return);
            // Enter on a prohibited name leaves the prompt open, so the callback cancels it to let
            // getstrProhibited return false instead of blocking the test.
            if (topDialogue() == o.d)   // Enter refused the text
                o.d->close(mrCancelled);
        });
        EXPECT_EQ(getstrProhibited(QRect(60, 60, 100, 20), QStringLiteral("Add language"), QStringLiteral("name"),
                                   value, c.prohibited),
                  c.confirmed)
            << c.name;
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.name;
        // The value is compared only when confirmed. A refused case leaves it as the caller gave
        // it.
        if (c.confirmed) {
            EXPECT_EQ(value, QString::fromLatin1(c.shown)) << c.name;
        }
    }
}

// However the field got the focus (the prompt's timer, a click that puts the caret beside the "?",
// Tab), the first text typed replaces the "?" of an empty required value, in the one-line prompt
// as in the multi-line one; a value the caller gave is typed into where the caret stands.
TEST(Tinput, TheQuestionMarkGoesWithTheFirstTextTypedHoweverTheFieldGotTheFocus)
{
    Page page;
    enum How { timer, clickAtEnd, tabBack };
    struct Case {
        const char* name;
        bool multiline;
        How how;
        const char* start;
        const char* typed;
        const char* result;
        // Keys is the default way of entering text. Only the input-method and paste cases name
        // another way.
        enum { keys, inputMethod, paste } by = keys;
    } cases[] = {
        {"one line, timer", false, timer, "", "Dansk", "Dansk"},
        {"one line, click", false, clickAtEnd, "", "Dansk", "Dansk"},
        {"one line, Tab", false, tabBack, "", "Dansk", "Dansk"},
        {"one line, click, input method", false, clickAtEnd, "", "日本語", "日本語", Case::inputMethod},
        {"one line, click, pasted", false, clickAtEnd, "", "Dansk", "Dansk", Case::paste},
        {"one line, given value, click", false, clickAtEnd, "Dan", "sk", "Dansk"},
        {"one line, given question mark, click", false, clickAtEnd, "?", "x", "?x"},
        {"multi-line, timer", true, timer, "", "hello", "hello"},
        {"multi-line, click", true, clickAtEnd, "", "hello", "hello"},
        {"multi-line, click, input method", true, clickAtEnd, "", "日本語", "日本語", Case::inputMethod},
        {"multi-line, click, pasted", true, clickAtEnd, "", "hello", "hello", Case::paste},
        {"multi-line, given value, click", true, clickAtEnd, "say", " hello", "say hello"},
    };
    for (const Case& c : cases) {
        QString value = QString::fromUtf8(c.start);
        Watchdog dog;
        QString shown;
        soon([&] {
            Open o;
            // The multi-line prompt edits through its memo's inner widget and the one-line prompt
            // through its edit, so focus and typing go to whichever the case uses.
            QWidget* field = c.multiline ? static_cast<QWidget*>(o.in->memo->memo) : o.edit();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); })) << c.name;
            // The click lands 4 pixels from the right edge: mid-height in the one-line edit, 6
            // pixels down in the memo's viewport, which is on its first line. This puts the caret
            // beside the "?" rather than selecting it.
            if (c.how == clickAtEnd) {
                QWidget* at = c.multiline ? o.in->memo->memo->viewport() : field;
                click(at, QPoint(at->width() - 4, c.multiline ? 6 : at->height() / 2));
            } else if (c.how == tabBack) {
                // Tab must take focus away from the field and Shift+Backtab bring it back, so the
                // field gains focus a second time.
                QTest::keyClick(field, Qt::Key_Tab);
                EXPECT_FALSE(field->hasFocus()) << c.name;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            }
            // However the focus came, it must be on the field before the text arrives, or the case
            // would test the wrong widget.
            ASSERT_EQ(QApplication::focusWidget(), field) << c.name;
            if (c.by == Case::inputMethod) {
                // A commit string with no preedit sends the text as a finished input-method
                // composition, which does not pass through key events.
                QInputMethodEvent composed;
                composed.setCommitString(QString::fromUtf8(c.typed));
                QCoreApplication::sendEvent(field, &composed);
            } else if (c.by == Case::paste) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.typed));
                // As X11 gives it: Ctrl+V with its control character as text.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
                QCoreApplication::sendEvent(field, &press);
            } else {
                QTest::keyClicks(field, QString::fromUtf8(c.typed));
            }
            // The text is read before confirming, while the prompt still exists.
            shown = c.multiline ? o.in->memo->memo->toPlainText() : o.edit()->text();
            click(o.d->but, QPoint(3, 3));
        });
        const QRect box(60, 60, 100, 20);
        const bool ok = c.multiline ? getTextMultiline(box, QStringLiteral("Edit text"), value)
                                    : getstrProhibited(box, QStringLiteral("Add language"), QStringLiteral("name"),
                                                       value, {QStringLiteral("English")});
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(shown.toStdString(), c.result) << c.name;
        EXPECT_EQ(value.toStdString(), c.result) << c.name;
    }
}

// Names are compared after trimming: "  Taken " is refused like "Taken", and " Fresh  " comes back
// as "Fresh".
TEST(Tinput, ProhibitedNamesAreRefusedAndEnterConfirmsOnlyAcceptedText)
{
    Page page;
    const QRect box(60, 60, 100, 20);
    QString value = QStringLiteral("Old");
    Watchdog dog;
    bool refused = false, stillOpen = false, accepted = false;
    TColor refusedBrush = 0, acceptedText = 0;
    soon([&] {
        Open o;
        o.type(QStringLiteral("  Taken "));
        // A refused name disables the confirm button and gives the edit the refused background
        // colour checked below.
        refused = !o.d->but->enabled();
        refusedBrush = o.edit()->brushColour();
        QTest::keyClick(o.edit(), Qt::Key_Return);   // refused: nothing happens
        // The dialogue still having a host after the refused Enter shows the prompt stayed open.
        stillOpen = o.d->host() != nullptr;
        o.type(QStringLiteral(" Fresh  "));
        accepted = o.d->but->enabled();
        acceptedText = o.edit()->textColour();
        QTest::keyClick(o.edit(), Qt::Key_Return);
    });
    EXPECT_TRUE(getstrProhibited(box, QStringLiteral("Rename"), QStringLiteral("Name"), value,
                                 {QStringLiteral("Taken"), QStringLiteral("Other")}));
    EXPECT_TRUE(refused);
    EXPECT_EQ(refusedBrush, TColor(0xF0F0FF));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(acceptedText, TColor(0x00A000));
    EXPECT_EQ(value, QStringLiteral("Fresh")) << "returned trimmed";
}

// A prohibited start value leaves confirm disabled from the start. Enter is refused, so the
// callback cancels, and the caller's value comes back unchanged.
TEST(Tinput, AProhibitedStartValueCannotBeConfirmed)
{
    Page page;
    QString value = QStringLiteral("Taken");
    Watchdog dog;
    bool enabled = true;
    // After the prompt's focus timer has run.
    QTimer::singleShot(250, [&] {
        Open o;
        enabled = o.d->but->enabled();
        key(o.d, Qt::Key_Return);   // refused
        // The prompt is cancelled here, because the refused Enter would otherwise leave
        // getstrProhibited waiting.
        o.d->close(mrCancelled);
    });
    EXPECT_FALSE(getstrProhibited(QRect(60, 60, 100, 20), QStringLiteral("Rename"), QStringLiteral("Name"), value,
                                  {QStringLiteral("Taken")}));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(value, QStringLiteral("Taken"));
}

// accepts is called directly, without opening a prompt. Type 3 takes "4" but not "3.5" or "x",
// type 6 takes "3.5" but not "3,5x", and type 1 takes any text but refuses empty unless
// emptyAllowed is set.
TEST(Tinput, ValidationByType)
{
    struct Case {
        int type;
        bool emptyAllowed;
        const char* text;
        bool ok;
    } cases[] = {
        {3, false, "4", true},     {3, false, "3.5", false}, {3, false, "x", false},
        {6, false, "3.5", true},   {6, false, "3,5x", false}, {1, false, "", false},
        {1, true, "", true},       {1, false, "any", true},
    };
    for (const Case& c : cases) {
        Tinput in;
        in.ftType = c.type;
        in.emptyAllowed = c.emptyAllowed;
        EXPECT_EQ(in.accepts(QString::fromLatin1(c.text)), c.ok) << c.type << " '" << c.text << "'";
    }
}

// With 14 offered texts the list keeps a fixed height of uiPx(160) and gains a vertical scroll
// range. Clicking row 2 copies "text 2" into the edit and clears the list's selection.
TEST(Tinput, OfferedTextsFillTheEditAndScrollPastTen)
{
    Page page;
    Tinput in;
    for (int i = 0; i < 14; ++i)
        in.predefined << QStringLiteral("text %1").arg(i);
    QString value = QStringLiteral("start");
    Watchdog dog;
    int listHeight = 0, scrollMax = 0;
    QString picked;
    soon([&] {
        Open o;
        listHeight = o.in->preBox->height();
        scrollMax = o.in->preBox->verticalScrollBar()->maximum();
        QListWidget* lb = o.in->preBox;
        // The click goes to the viewport at the centre of item 2's rectangle, because the item
        // rectangles are in viewport coordinates.
        click(lb->viewport(), lb->visualItemRect(lb->item(2)).center());
        picked = o.edit()->text();
        EXPECT_TRUE(lb->selectedItems().isEmpty()) << "the choice is cleared";
        click(o.d->but, QPoint(3, 3));
    });
    EXPECT_TRUE(in.getstr(QStringLiteral("Pick"), QStringLiteral("Text"), value));
    EXPECT_EQ(listHeight, uiPx(160));
    EXPECT_GT(scrollMax, 0);
    EXPECT_EQ(picked, QStringLiteral("text 2"));
    EXPECT_EQ(value, QStringLiteral("text 2"));
}

// Text set on the memo replaces the start value, and confirming returns it with its line break
// intact.
TEST(Tinput, MultilineTextComesBackEdited)
{
    Page page;
    QString value = QStringLiteral("line one");
    Watchdog dog;
    soon([&] {
        Open o;
        ASSERT_NE(o.in->memo, nullptr);
        // setText replaces the memo's text directly, without typing, so the "?" rule plays no part
        // here.
        o.in->memo->setText(QStringLiteral("line one\nline two"));
        click(o.d->but, QPoint(3, 3));
    });
    EXPECT_TRUE(getTextMultiline(QRect(50, 50, 80, 20), QStringLiteral("Notes"), value));
    EXPECT_EQ(value, QStringLiteral("line one\nline two"));
}

// With ftType 9, getstr opens a date picker in place of the text prompt, and the picked day is
// written back in the same text form as the start value.
TEST(Tinput, ADatePromptRunsTheDatePicker)
{
    Page page;
    Tinput in;
    in.ftType = 9;
    QString value = QStringLiteral("2026-02-14 00:00:00");
    Watchdog dog;
    soon([&] {
        auto* p = topContent<TpickDate>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->asDate);
        // Clicking the day cell at index 2 gives day 3 of the start value's month, with the time
        // part kept.
        click(p, p->days().at(2).center());
        click(p->pd->but, QPoint(3, 3));
    });
    EXPECT_TRUE(in.getstr(QStringLiteral("Day"), QString(), value));
    EXPECT_EQ(value, QStringLiteral("2026-02-03 00:00:00"));
}

// Yes and Enter answer true. No, Esc and a click outside answer false. The box's face colour is
// sampled at pixel (1, 1) before the action closes it.
TEST(TpopMessage, AreYouSureAnswers)
{
    Page page;
    struct Case {
        const char* name;
        std::function<void(TpopDialogue*)> act;
        bool answer;
    } cases[] = {
        {"Yes", [](TpopDialogue* d) { click(d->but, QPoint(3, 3)); }, true},
        {"No", [](TpopDialogue* d) { click(d->secondBut, QPoint(3, 3)); }, false},
        {"Enter", [](TpopDialogue* d) { key(d, Qt::Key_Enter); }, true},
        {"Esc", [](TpopDialogue* d) { key(d, Qt::Key_Escape); }, false},
        {"outside", [&](TpopDialogue*) { clickOutside(&page.w); }, false},
    };
    for (const Case& c : cases) {
        Watchdog dog;
        TColor face = 0;
        soon([&] {
            TpopDialogue* d = topDialogue();
            ASSERT_NE(d, nullptr);
            face = wtest::pixel(wtest::shot(d->win()), 1, 1);
            c.act(d);
        });
        EXPECT_EQ(AreYouSureBox(QStringLiteral("Delete this language?"), QRect(80, 80, 40, 20)), c.answer) << c.name;
        EXPECT_EQ(face, TColor(0xF0FFF0)) << c.name;
    }
}

// An error box blocks until any key, even a letter, and leaves nothing registered. A wait note
// returns at once, ignores keys, and goes only when cleared.
TEST(TpopMessage, ErrorsCloseOnAnyKeyAndWaitNotesStayUntilClosed)
{
    Page page;
    {
        TpopMessage m;
        Watchdog dog;
        TColor face = 0;
        soon([&] {
            // The face is sampled and the key sent while showErrMessage is still blocking.
            face = wtest::pixel(wtest::shot(topDialogue()->win()), 1, 1);
            key(topDialogue(), Qt::Key_A);
        });
        m.showErrMessage(QStringLiteral("The file cannot be read"));
        EXPECT_EQ(face, TColor(0x0000B4));
        EXPECT_EQ(dismissMan->count(), 0);
    }
    {
        TpopMessage m;
        m.waitmessage(QStringLiteral("Please wait"));
        ASSERT_EQ(dismissMan->count(), 1) << "returns at once with the note shown";
        key(topDialogue(), Qt::Key_Escape);
        EXPECT_EQ(dismissMan->count(), 1) << "a wait note is not dismissed by keys";
        // clearLast removes the most recent registered popup, which is the only way this note
        // closes.
        dismissMan->clearLast();
        EXPECT_EQ(dismissMan->count(), 0);
    }
}

// ChooseOption returns the chosen row's index, or -1 when dismissed. A single click only selects a
// row and needs the confirm button, while a double click chooses at once.
TEST(TpopMessage, ChooseOptionByClickAndConfirmOrDoubleClick)
{
    Page page;
    const QStringList options{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    struct Case {
        const char* name;
        int how;   // 0 click then confirm, 1 double click, 2 dismissed
        int want;
    } cases[] = {{"click and confirm", 0, 1}, {"double click", 1, 2}, {"dismissed", 2, -1}};
    for (const Case& c : cases) {
        TpopMessage m;
        Watchdog dog;
        bool confirmWaited = false;
        soon([&] {
            ToptionBox* ob = m.ob;
            // row(i) gives the centre of row i. With a row height of 20, row(2) is at y = 40 + 10
            // = 50.
            const auto row = [&](int i) { return QPoint(ob->width() / 2, ob->rowHeight() * i + ob->rowHeight() / 2); };
            // The confirm button is read before any click, to show it starts disabled until a row
            // is chosen.
            confirmWaited = !m.pd->but->enabled();
            if (c.how == 0) {
                click(ob, row(1));
                click(m.pd->but, QPoint(3, 3));
            } else if (c.how == 1) {
                QTest::mouseDClick(ob, Qt::LeftButton, Qt::NoModifier, row(2));
            } else {
                clickOutside(&page.w);
            }
        });
        EXPECT_EQ(m.ChooseOption(QString(), options, QRect(90, 90, 30, 20)), c.want) << c.name;
        EXPECT_TRUE(confirmWaited) << c.name << ": confirmation waits for a choice";
    }
}

} // namespace

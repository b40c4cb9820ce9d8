/*
 * Builds the toolkit's modal prompts: a yes/no/cancel question, a text input that can also ask for
 * a number, a percentage, a yes/no flag or a date, plus messages and an option list. Each class
 * sizes itself, creates a TpopDialogue, makes itself that dialogue's window through setWin, and
 * runs showmodal. It then reads the answer and passes the dialogue to freeDialogue. A QPointer to
 * the object is taken before each modal run, because the object can be freed while the dialogue
 * waits; after that the code touches no member. The free routines at the top wrap one-off uses of
 * these classes.
 */
#include "i_Edit_prompt.h"

#include "i_Edit_date.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "widgetslog.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace widgets {

namespace {

// Looks the term up in the "general" section of os->wd when os exists; without os the Latin-1 term
// itself is returned, so "Yes" stays "Yes".
QString general(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("general"), t) : t;
}

// Measured in the interface font, not the widget's own font, so sizes match what the prompts draw.
int textWidth(const QString& s) { return QFontMetrics(uiFont()).horizontalAdvance(s); }

// The widget's rectangle in screen coordinates: its top-left corner is mapped to global and its
// size is kept. The prompts pop up under this box.
QRect screenBoxOf(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Captions beside a control, in the interface font.
void captionLeft(QPainter& p, const QWidget* c, const QString& s)
{
    if (s.isEmpty() || !c)
        return;
    // fontMan draws the caption when it exists; the lines below are the fallback.
    if (fontMan) {
        fontMan->CaptionL(&p, c, s);
        return;
    }
    const int w = p.fontMetrics().horizontalAdvance(s);
    // The fallback box ends uiPx(4) left of the control and is vertically centred on it: a control
    // at x=100 with text 50 wide gives a box from 46 to 96 at scale 1.
    p.drawText(QRect(c->x() - w - uiPx(4), c->y(), w, c->height()), Qt::AlignVCenter, s);
}

void captionRight(QPainter& p, const QWidget* c, const QString& s)
{
    if (s.isEmpty() || !c)
        return;
    if (fontMan) {
        fontMan->CaptionR(&p, c, s);
        return;
    }
    // The fallback box starts uiPx(4) past the control's right edge and is 400 pixels wide.
    p.drawText(QRect(c->x() + c->width() + uiPx(4), c->y(), 400, c->height()), Qt::AlignVCenter, s);
}

// A key, a paste or an input method about to put text into a field.
bool typesText(const QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<const QKeyEvent*>(e);
        const QString t = k->text();
        // A key whose first character is a control character, such as Backspace or Tab, does not
        // count; Ctrl+V counts through the Paste sequence.
        return (!t.isEmpty() && t.at(0).category() != QChar::Other_Control) || k->matches(QKeySequence::Paste);
    }
    return e->type() == QEvent::InputMethod && !static_cast<const QInputMethodEvent*>(e)->commitString().isEmpty();
}

} // namespace

// ---- plain routines ----

bool AreYouSureBox(const QString& text, const QRect& box)
{
    TpopMessage m;
    // A location set here means run() pops the question up at the box; mode 3 is the only mode
    // that reads it.
    m.location = box;
    return m.AreYouSure(text);
}

bool AreYouSureButton(const QString& text, QWidget* button)
{
    // With no button there is no location, so run() centres the question on the screen.
    if (!button)
        return TpopMessage().AreYouSure(text);
    return AreYouSureBox(text, screenBoxOf(button));
}

int askYesNoCancel(QWidget* control, const QString& text)
{
    // The result is idYes, idNo or idCancel, as set by run().
    TyesNoCancel y;
    y.caption = text;
    return y.execute(control);
}

bool getstrProhibited(const QRect& box, const QString& caption, const QString& prompt, QString& value,
                      const QStringList& prohibited)
{
    // The prohibited texts are compared with the trimmed input in accepts().
    Tinput in(&box);
    in.prohibited = prohibited;
    return in.getstr(caption, prompt, value);
}

bool getTextMultiline(const QRect& box, const QString& caption, QString& value)
{
    Tinput in(&box);
    in.multiline = true;
    return in.getstr(caption, QString(), value);
}

// ---- TyesNoCancel ----

TyesNoCancel::TyesNoCancel(QWidget* aowner) : TCustomControl(aowner)
{
    yesBut = new Tbutton(this);
    noBut = new Tbutton(this);
    CancelBut = new Tbutton(this);
    yesBut->setCaption(general("Yes"));
    noBut->setCaption(general("No"));
    CancelBut->setCaption(general("Cancel"));
    // Each button reports its click to clicked(), and this control filters its keys in
    // eventFilter().
    for (Tbutton* b : {yesBut, noBut, CancelBut}) {
        b->onClick = [this](QObject* s) { clicked(s); };
        // Every answer is reached by Tab and given by Enter or Space.
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
    }
    // Only the buttons take focus, not the prompt around them.
    setFocusPolicy(Qt::NoFocus);
}

bool TyesNoCancel::eventFilter(QObject* watched, QEvent* e)
{
    // Only keys aimed at the three buttons are handled; all other events go to the base class.
    if (e->type() == QEvent::KeyPress && (watched == yesBut || watched == noBut || watched == CancelBut)) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
            // Enter and Space answer exactly as a click does. Returning true keeps the key from
            // the button itself.
            clicked(watched);
            return true;
        }
        // The answers stand in a row: the arrows go along it as Tab and Shift+Tab do.
        if (k == Qt::Key_Right || k == Qt::Key_Left) {
            focusNextPrevChild(k == Qt::Key_Right);
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void TyesNoCancel::resizeEvent(QResizeEvent*)
{
    // The buttons are right-aligned in a row, 2 pixels apart. With width 300 and buttons 60 wide
    // at scale 1, a is 188, so Yes starts at 112, No at 174 and Cancel at 236. Cancel ends at 296,
    // which leaves a 4-pixel right margin.
    const int a = uiPx(8) + yesBut->width() + noBut->width() + CancelBut->width();
    const int bh = uiPx(20);
    const int top = height() - uiPx(24);
    yesBut->setGeometry(width() - a, top, yesBut->width(), bh);
    noBut->setGeometry(yesBut->x() + yesBut->width() + uiPx(2), top, noBut->width(), bh);
    CancelBut->setGeometry(noBut->x() + noBut->width() + uiPx(2), top, CancelBut->width(), bh);
}

void TyesNoCancel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(0xDCFFFF));
    p.setFont(uiFont());
    p.setPen(Qt::black);
    p.drawText(uiPx(8), uiPx(4) + p.fontMetrics().ascent(), caption);
}

int TyesNoCancel::execute(QWidget* control)
{
    // A null control falls back to a centred question.
    if (!control)
        return execute();
    return run(screenBoxOf(control));
}

int TyesNoCancel::execute() { return run(std::nullopt); }

int TyesNoCancel::run(const std::optional<QRect>& box)
{
    for (Tbutton* b : {yesBut, noBut, CancelBut})
        b->setCaption(b->caption());   // auto-sized to the caption
    // The button widths must be current before a is summed, which is why the captions are reset
    // first.
    const int a = uiPx(8) + yesBut->width() + noBut->width() + CancelBut->width();
    // The width is the larger of caption plus 16 and the buttons plus 4; the height is fixed. A
    // 250-wide caption and 188 for the buttons give max(266, 192) = 266.
    resize(std::max(textWidth(caption) + uiPx(16), a + uiPx(4)), uiPx(50));
    // Held in a QPointer so a dialogue freed during the modal run reads as null afterwards.
    QPointer<TpopDialogue> d = new TpopDialogue(nullptr);
    // pd lets clicked() close the dialogue while it runs.
    pd = d;
    d->setWithConfirm(false);
    d->setWin(this);
    d->defaultButton = yesBut;
    d->focusControl = yesBut;
    // Tab goes round the three answers only.
    d->setFocusPolicy(Qt::NoFocus);
    // Reset so an answer from an earlier run is not counted again.
    answered = false;
    QPointer<TyesNoCancel> self(this);
    if (box) {
        // Pops up under the owner box, with the left edges aligned.
        d->showmodal(box->x(), box->y() + box->height(), 0, 0);
    } else {
        const QRect scr = screenRect();
        // Without a box the left edge is set to half the screen width and the top to a third of
        // the free height.
        d->showmodal(scr.width() / 2, (scr.height() - d->height()) / 3, 6, 0);
    }
    if (!self) {
        // The prompt was freed while it asked: the question stays unanswered.
        delete d.data();
        return idCancel;
    }
    // Cleared before the dialogue is freed, so a later clicked() does not close it.
    pd = nullptr;
    // Dismissed (Esc, a click outside, the window closed) with Cancel on offer: that is Cancel,
    // never the No that may throw data away.
    if (!answered && !CancelBut->isHidden())
        fresult = idCancel;
    TpopDialogue* q = d.data();
    freeDialogue(q, this);
    return fresult;
}

void TyesNoCancel::clicked(QObject* sender)
{
    // Any sender other than Yes or Cancel counts as No.
    fresult = sender == yesBut ? idYes : sender == CancelBut ? idCancel : idNo;
    answered = true;
    // pd is null outside a run, and then only the result is recorded.
    if (pd)
        pd->close(mrConfirmed);
}

// ---- Tinput ----

Tinput::Tinput() : TCustomControl(nullptr) { init(); }

Tinput::Tinput(const QRect* ownerBox) : TCustomControl(nullptr)
{
    // A null box leaves box unset, so runDialog() shows the dialogue at its default place.
    if (ownerBox)
        box = *ownerBox;
    init();
}

Tinput::Tinput(QWidget* ownerControl) : TCustomControl(nullptr)
{
    if (ownerControl)
        box = screenBoxOf(ownerControl);
    init();
}

Tinput::~Tinput()
{
    // pickDate exists only after a date type has been asked; deleting null does nothing.
    delete pickDate;
    freeDialogue(pd, this);
}

void Tinput::init()
{
    // The default size in unscaled pixels. getStrAndDouble, getStrAndPercent and runDialog change
    // the height.
    resize(uiPx(300), uiPx(40));
    ed = new TeditPlus(this);
    ed->withCharPick = false;
    ed->emptyallowed = true;
    // Every change to the text is checked again, which updates the confirm state and the colours.
    ed->onChange = [this](QObject*) { validate(); };
    // The filter on the inner edit handles Enter and the placeholder "?".
    if (ed->edit)
        ed->edit->installEventFilter(this);
    setFont(uiFont());
}

bool Tinput::accepts(const QString& text) const
{
    // The emptiness test runs before trimming: "  " is not empty here and moves on to the checks
    // below.
    if (text.isEmpty() && !emptyAllowed)
        return false;
    // Type 3 wants an integer after trimming: " 12 " passes and "1.5" is refused.
    if (ftType == 3) {
        bool ok = false;
        text.trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    if (ftType == 6) {
        double d;
        bool ok = false;
        if (os)
            ok = os->StrToDouble(text, d);
        else
            text.toDouble(&ok);
        if (!ok)
            return false;
    }
    // A prohibited entry must equal the trimmed text exactly, so "abc " is refused when "abc" is
    // prohibited.
    const QString t = text.trimmed();
    for (const QString& n : prohibited)
        if (n == t)
            return false;
    return true;
}

QString Tinput::editText() const { return ed ? ed->text() : QString(); }

void Tinput::validate()
{
    // The yes/no type and multiline text are not validated, and nothing is done before a dialogue
    // exists.
    if (ftType == 5 || multiline || !pd)
        return;
    const bool ok = accepts(editText());
    // The confirm state follows the verdict, and the edit's colours show it.
    pd->setChanged(ok);
    if (Tedit* e = ed->edit) {
        e->setBrushColour(ok ? 0xF0FFF0 : 0xF0F0FF);
        e->setTextColour(ok ? 0x00A000 : 0x0000B4);
    }
}

bool Tinput::eventFilter(QObject* watched, QEvent* e)
{
    if (placeholder && ((ed && watched == ed->edit) || (memo && watched == memo->memo)) && typesText(e)) {
        // The "?" put into an empty required value is a placeholder: the first text typed
        // replaces it wherever a click has put the caret.
        placeholder = false;
        // The text is selected only while it still equals the start value, so the typed character
        // replaces the "?".
        if (ed && watched == ed->edit && ed->edit->text() == value)
            ed->edit->selectAll();
        else if (memo && watched == memo->memo && memo->memo->toPlainText() == value)
            memo->memo->selectAll();
    }
    if (ed && watched == ed->edit && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter confirms an accepted text and does nothing while the text is refused.
            if (pd && accepts(editText()))
                pd->doConfirm(pd->but);
            // Enter is swallowed in both cases, so the edit never handles it.
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void Tinput::setOptionButton(const QString& c, TNotifyEvent onevent)
{
    // Kept until runDialog() with a second control shows it as the second button. getStrAndDouble
    // and getStrAndPercent call fOnThird when that button ends the run.
    foptCaption = c;
    fOnThird = std::move(onevent);
}

void Tinput::layoutShown()
{
    QFontMetrics fm(uiFont());
    // The wider of the two prompts sets where the edit and the second control start, so the two
    // line up.
    int w = fm.horizontalAdvance(prompt);
    if (hasSecond())
        w = std::max(w, fm.horizontalAdvance(prompt2));
    if (ftType == 5 || multiline)
        ed->hide();
    if (multiline) {
        memo->setGeometry(uiPx(8), uiPx(10), width() - uiPx(16), uiPx(80));
        memo->setText(value);
        memo->show();
    } else if (ftType != 5) {
        // The edit starts 12 pixels past the prompt and ends 4 pixels before the right edge.
        ed->setGeometry(w + uiPx(12), uiPx(10), width() - w - uiPx(16), uiPx(20));
        ed->show();
        ed->setText(value);
        // The caret goes to the end of the start text.
        if (ed->edit)
            ed->edit->setCursorPosition(int(value.size()));
        if (!predefined.isEmpty()) {
            // The list is created once and refilled on every show.
            if (!preBox) {
                preBox = new TListBox(this);
                QObject::connect(preBox, &QListWidget::itemClicked, this, [this] {
                    const QString s = preBox->result();
                    // The selection is cleared after each click, so the list never shows a chosen
                    // row.
                    preBox->clearSelection();
                    preBox->setCurrentRow(-1);
                    if (!s.isEmpty()) {
                        ed->setText(s);
                        validate();
                    }
                });
            }
            preBox->clear();
            for (const QString& s : predefined)
                preBox->add(s);
            // Up to ten entries take their natural height; longer lists are capped at ten rows of
            // 16 pixels and scroll.
            const int h = predefined.size() <= 10 ? preBox->NaturalHeight() : uiPx(16) * 10;
            preBox->setGeometry(ed->x(), ed->y() + ed->height(), ed->width(), h);
            preBox->show();
        }
    }
    // The second control sits in the bottom row, 24 pixels up from the bottom edge.
    if (secondKind == 1 && ded) {
        ded->setGeometry(w + uiPx(12), height() - uiPx(24), uiPx(80), uiPx(20));
        ded->show();
    } else if (secondKind == 2 && percentSlider) {
        percentSlider->setGeometry(w + uiPx(12), height() - uiPx(24), width() - w - uiPx(16), uiPx(16));
        percentSlider->show();
    }
    // Shortly after showing, the edit takes the focus and an accepted start value can be confirmed.
    delete timer;
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, this, [this] {
        if (multiline && memo)
            memo->inner()->setFocus();
        else if (ftType == 5)
            update();
        else if (Tedit* e = ed->edit) {
            // The "?" of an empty required value is a placeholder: the first key replaces it,
            // unless the user has edited it already. setFocus() keeps a selection in a line edit.
            if (placeholder && !e->isModified() && e->text() == value)
                e->selectAll();
            e->setFocus();
        }
        // A non-empty start value that passes accepts(), or any start value for multiline and
        // yes/no, can be confirmed straight away.
        if (pd && !value.isEmpty() && (multiline || ftType == 5 || accepts(editText())))
            pd->setChanged(true);
        // deleteLater, because the timer is still inside its own slot; the null pointer makes the
        // next delete do nothing.
        timer->deleteLater();
        timer = nullptr;
    });
    timer->start();
}

bool Tinput::runDialog(int second)
{
    // layoutShown() and paintEvent() read secondKind: 1 is a number edit, 2 a percentage slider.
    secondKind = second;
    if (multiline) {
        // The memo is created once. Any change in it allows confirming, because multiline text is
        // never validated.
        if (!memo) {
            memo = new TMemoPlus(this);
            memo->withCharPick = false;
            memo->onChange = [this](QObject*) {
                if (pd)
                    pd->setChanged(true);
            };
            if (memo->memo)
                memo->memo->installEventFilter(this);
        }
        resize(width(), uiPx(100));
    }
    freeDialogue(pd, this);
    pd = new TpopDialogue(nullptr);
    pd->colour = clWhite;
    // The yes/no box is narrow, and an empty value starts as "no".
    if (ftType == 5) {
        resize(uiPx(120), height());
        if (value.isEmpty())
            value = QStringLiteral("no");
    }
    // Room for at most ten preset rows: 15 entries add 160 pixels at scale 1.
    if (!predefined.isEmpty())
        resize(width(), height() + uiPx(16) * std::min<int>(int(predefined.size()), 10));
    if (second) {
        // The second button is disabled when no option caption has been set.
        pd->secondBut->setCaption(foptCaption);
        pd->secondBut->setEnabled(!foptCaption.isEmpty());
        pd->secondButRight = true;
        pd->secondResult = idYes;
    }
    pd->setWin(this);
    pd->caption = caption;
    pd->setButtonCaption(general("Confirm"));
    pd->setChanged(true);
    // onShow lays the controls out once the dialogue is shown. A refused start value then disables
    // confirming until the text is accepted.
    pd->onShow = [this](QObject*) {
        layoutShown();
        if (ftType != 5 && !multiline && pd && !accepts(value))
            pd->setChanged(false);
    };
    QPointer<Tinput> self(this);
    const bool ok = box ? pd->showmodal(*box) : pd->showmodal();
    // Freed while it asked: its destructor took the dialogue along.
    if (!self)
        return false;
    const int r = pd->modalresult();
    lastResult = r;
    // The value is taken back on confirm, or when the second button ended the run with idYes.
    if (ok || (second && r == idYes)) {
        // The memo's own text: no line break after the last line.
        QString v = multiline && memo ? (memo->memo ? memo->memo->toPlainText() : memo->text()) : editText();
        // Trimmed only when a prohibited list exists, matching the text accepts() checked.
        if (!prohibited.isEmpty())
            v = v.trimmed();
        value = v;
    }
    freeDialogue(pd, this);
    if (os)
        os->delay(100);
    return ok;
}

bool Tinput::getstr(const QString& c, const QString& p, QString& v)
{
    prompt = p;
    caption = c;
    // The placeholder is used only when empty input is refused and the start value is empty.
    placeholder = !emptyAllowed && v.isEmpty();
    if (placeholder)
        v = QStringLiteral("?");
    value = v;
    // Types 9 to 11 use the date picker instead of the dialogue; asDate is set only for type 9.
    if (ftType >= 9 && ftType <= 11) {
        if (!pickDate)
            pickDate = new TpickDate();
        pickDate->asDate = ftType == 9;
        pickDate->setDateStamp(value);
        // Without a box the rectangle collapses to about one point: on a 1920×1080 screen, left
        // 960 and top 360 with no width or height.
        const bool ok = box ? pickDate->execute(*box) : pickDate->execute(screenRect().adjusted(
                                                              screenRect().width() / 2, screenRect().height() / 3,
                                                              -screenRect().width() / 2, -screenRect().height() * 2 / 3));
        if (ok) {
            v = pickDate->dateStamp();
            value = v;
        }
        return ok;
    }
    // No second control for a plain text input.
    const bool ok = runDialog(0);
    if (ok)
        v = value;
    return ok;
}

bool Tinput::getStrAndDouble(const QString& c, const QString& p1, const QString& p2, QString& v, double& valued)
{
    caption = c;
    prompt = p1;
    prompt2 = p2;
    value = v;
    valueD = valued;
    placeholder = false;
    resize(width(), uiPx(68));
    if (!ded)
        ded = new Tedit(this);
    // The number is shown with four decimals when os formats it.
    ded->setText(os ? os->DoubleToString(valued, 4) : QString::number(valued));
    QPointer<Tinput> self(this);
    const bool ok = runDialog(1);
    if (!self)
        return false;
    // The second button ends the run without confirming: ok is false, but lastResult is idYes.
    const bool third = !ok && !foptCaption.isEmpty() && lastResult == idYes;
    if (ok || third) {
        v = value;
        double d = valued;
        if (os ? os->StrToDouble(ded->text(), d) : (d = ded->text().toDouble(), true))
            valued = d;
        valueD = valued;
        // The handler runs after the text and number have been written back.
        if (third && fOnThird)
            fOnThird(this);
    }
    return ok;
}

bool Tinput::getStrAndPercent(const QString& c, const QString& p1, const QString& p2, QString& v, int& vi, int min,
                              int max)
{
    caption = c;
    prompt = p1;
    prompt2 = p2;
    value = v;
    valuei = vi;
    placeholder = false;
    unitStr = QStringLiteral("%");
    resize(width(), uiPx(68));
    if (!percentSlider)
        percentSlider = new Tslider(this);
    percentSlider->min = min;
    percentSlider->max = max;
    percentSlider->units = QStringLiteral("%");
    percentSlider->setPosition(vi);
    QPointer<Tinput> self(this);
    const bool ok = runDialog(2);
    if (!self)
        return false;
    const bool third = !ok && !foptCaption.isEmpty() && lastResult == idYes;
    if (ok || third) {
        v = value;
        // The slider position is rounded to the nearest integer.
        vi = int(std::lround(percentSlider->position()));
        valuei = vi;
        if (third && fOnThird)
            fOnThird(this);
    }
    return ok;
}

void Tinput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(uiFont());
    p.setPen(Qt::black);
    if (ftType == 5) {
        // The yes/no state comes from the edit's text, or from value when the edit is empty.
        const bool yes = Tos::StrAsBool(editText().isEmpty() ? value : editText());
        const Tglyph g{Tface::wingdings, yes ? 0xFE : 0xFD};
        p.setPen(qcolour(yes ? TColor(0x008000) : TColor(0x000080)));
        // The glyph box is as tall as the interface font at size 15, scaled by os when it exists.
        const int size = QFontMetrics(uiFont(os ? os->fontsize(15) : 15)).height();
        drawGlyphInBox(&p, g, QRect((width() - size) / 2, (height() - size) / 2, size, size));
        return;
    }
    // The prompt is drawn beside the edit only for single-line input.
    if (!multiline)
        captionLeft(p, ed, prompt);
    if (secondKind == 1) {
        captionLeft(p, ded, prompt2);
        captionRight(p, ded, unitStr);
    } else if (secondKind == 2) {
        captionLeft(p, percentSlider, prompt2);
    }
}

void Tinput::mouseReleaseEvent(QMouseEvent* e)
{
    // A click anywhere on the yes/no box flips it and allows confirming.
    if (ftType == 5) {
        // A click flips the yes/no text.
        const bool yes = Tos::StrAsBool(editText().isEmpty() ? value : editText());
        ed->setText(Tos::BoolAsStr(!yes));
        if (pd)
            pd->setChanged(true);
        update();
        return;
    }
    TCustomControl::mouseReleaseEvent(e);
}

// ---- TpopMessage ----

TpopMessage::TpopMessage(QWidget* aowner) : TCustomControl(aowner) { setFont(uiFont()); }

TpopMessage::~TpopMessage() { freeDialogue(pd, this); }

// The background colour for each message mode; any mode outside 1 to 4 uses os's level colour 1.
TColor TpopMessage::modeColour(int m)
{
    switch (m) {
    case 1:
        return 0x0000B4;
    case 2:
        return 0xFFF0F0;
    case 3:
        return 0xF0FFF0;
    case 4:
        return 0x800000;
    default:
        return os ? os->levelcolour(1) : TColor(0xFFF0E0);
    }
}

void TpopMessage::sizeForText()
{
    // The width is the text width plus 8, with the text width at least 90; the height is one line.
    resize(std::max(textWidth(s), uiPx(90)) + uiPx(8), uiPx(20));
}

bool TpopMessage::run(int m, const QString& text)
{
    // mode drives paintEvent and mouseReleaseEvent after the run.
    mode = m;
    s = text;
    sizeForText();
    freeDialogue(pd, this);
    pd = new TpopDialogue(nullptr);
    pd->colour = modeColour(m);
    pd->setWin(this);
    // Mode 1 is an error with a Continue button, mode 2 a note with no confirm button, and mode 3
    // a question whose No gives mrCancelled. Mode 4 is a wait note that is not dismissed.
    switch (m) {
    case 1:
        pd->setButtonCaption(general("Continue"));
        pd->setChanged(true);
        pd->clearOnKeyPress = true;
        break;
    case 2:
        pd->setWithConfirm(false);
        pd->clearOnKeyPress = true;
        break;
    case 3:
        pd->setButtonCaption(general("Yes"));
        pd->secondBut->setCaption(general("No"));
        pd->secondBut->setEnabled(true);
        pd->secondResult = mrCancelled;
        pd->setChanged(true);
        break;
    case 4:
        pd->setWithConfirm(false);
        pd->nodismiss = true;
        break;
    default:
        break;
    }
    pd->RefreshSize();
    // An error (mode 1) ignores location and is always centred.
    if (location && m != 1)
        return pd->showmodal(*location);
    // Centred across, its top at 0.4 of the free height.
    const QRect scr = screenRect();
    const int left = (scr.width() - pd->width()) / 2;
    // The free height uses this control's height: a 1000-high screen and a 20-high control give a
    // top of round(0.4 × 980) = 392.
    const int top = int(std::lround(0.4 * (scr.height() - height())));
    return pd->showmodal(left, top, 0, 0);
}

bool TpopMessage::AreYouSure(const QString& text)
{
    QPointer<TpopMessage> self(this);
    const bool r = run(3, text);
    if (!self)
        return false;
    // The result is read before the dialogue is freed.
    freeDialogue(pd, this);
    return r;
}

void TpopMessage::showErrMessage(const QString& text)
{
    // The location is cleared for good, so later calls are centred too.
    location.reset();
    QPointer<TpopMessage> self(this);
    run(1, text);
    if (self)
        freeDialogue(pd, this);
}

void TpopMessage::showmessage(const QString& text)
{
    QPointer<TpopMessage> self(this);
    run(2, text);
    if (self)
        freeDialogue(pd, this);
}

// The dialogue is not freed here; the next run or the destructor frees it.
void TpopMessage::waitmessage(const QString& text) { run(4, text); }

void TpopMessage::LongMessage(const QString& c, const QStringList& list)
{
    // paintEvent draws nothing in mode 6, so the memo filling the control shows the list.
    mode = 6;
    resize(uiPx(300), uiPx(200));
    if (!memo)
        memo = new Tmemo(this);
    memo->setReadOnly(true);
    memo->setVerticalScroll(true);
    memo->setPlainText(list.join(QLatin1Char('\n')));
    memo->setGeometry(rect());
    memo->show();
    freeDialogue(pd, this);
    pd = new TpopDialogue(nullptr);
    pd->setWithConfirm(false);
    pd->clearOnKeyPress = true;
    pd->caption = c;
    pd->setWin(this);
    // The memo keeps the focus: a key there closes the dialog as well.
    memo->installEventFilter(this);
    pd->focusControl = memo;
    QPointer<TpopMessage> self(this);
    if (location)
        pd->showmodal(*location);
    else
        pd->showmodal();
    if (self)
        freeDialogue(pd, this);
}

int TpopMessage::ChooseOption(const QStringList& list) { return choose(QString(), list, std::nullopt); }

int TpopMessage::ChooseOption(const QString& c, const QStringList& list, QWidget* control)
{
    return choose(c, list, control ? std::optional<QRect>(screenBoxOf(control)) : std::nullopt);
}

int TpopMessage::ChooseOption(const QString& c, const QStringList& list, const QRect& b)
{
    return choose(c, list, b);
}

int TpopMessage::choose(const QString& c, const QStringList& list, const std::optional<QRect>& at)
{
    mode = 5;
    // The option box is rebuilt on every call.
    delete ob;
    ob = new ToptionBox(this);
    for (const QString& o : list)
        ob->add(o);
    // At least 200 pixels wide, and as tall as its options need.
    ob->setGeometry(0, 0, std::max(uiPx(200), ob->width()), ob->NaturalHeight());
    ob->show();
    resize(ob->size());
    freeDialogue(pd, this);
    pd = new TpopDialogue(nullptr);
    pd->caption = c.isEmpty() ? general("Choose option") : c;
    pd->setWin(this);
    pd->setButtonCaption(general("Confirm choice"));
    // Confirming is allowed only while an option is selected.
    ob->onClick = [this](QObject*) {
        if (pd)
            pd->setChanged(ob->itemIndex() >= 0);
    };
    // A double click on an option confirms it at once.
    ob->onDoubleClick = [this](QObject*) {
        if (pd && ob->itemIndex() >= 0)
            pd->close(mrConfirmed);
    };
    QPointer<TpopMessage> self(this);
    const bool ok = at ? pd->showmodal(*at) : pd->showmodal();
    if (!self)
        return -1;
    // The chosen index only on confirm; -1 when the dialogue was dismissed or the object freed.
    const int r = ok ? ob->itemIndex() : -1;
    freeDialogue(pd, this);
    return r;
}

bool TpopMessage::eventFilter(QObject* watched, QEvent* e)
{
    // In the long-message mode, any key in the memo closes the dialogue while it is hosted.
    if (watched == memo && mode == 6 && e->type() == QEvent::KeyPress && pd && pd->host()) {
        pd->close(mrCancelled);
        return true;
    }
    return TCustomControl::eventFilter(watched, e);
}

void TpopMessage::paintEvent(QPaintEvent*)
{
    // Modes 5 and 6 are drawn by their own child controls.
    if (mode < 1 || mode > 4)
        return;
    QPainter p(this);
    p.fillRect(rect(), qcolour(modeColour(mode)));
    p.setFont(uiFont());
    p.setPen(mode == 1 || mode == 4 ? Qt::white : Qt::black);
    p.drawText(uiPx(2), uiPx(2) + p.fontMetrics().ascent(), s);
}

void TpopMessage::mouseReleaseEvent(QMouseEvent* e)
{
    // A click on an error or a note closes it as cancelled.
    if ((mode == 1 || mode == 2) && pd && pd->host()) {
        pd->close(mrCancelled);
        return;
    }
    TCustomControl::mouseReleaseEvent(e);
}

} // namespace widgets

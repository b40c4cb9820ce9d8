// Where the file picker, the file buttons and the colour picker meet the pop-up dialogue and the
// pop-up menu: the modal runs, the colour-name list and the file menu.
#include "i_Edit_colour.h"
#include "i_Edit_check.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_filebuttons.h"
#include "i_Edit_filepick.h"
#include "i_Edit_lists.h"
#include "i_Edit_menu.h"
#include "i_Edit_prompt.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_message.h"
#include "widgetslog.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace widgets {

namespace {

// Looks the term up in the "general" word table through os; without os the term is used as given.
QString wdGeneral(const QString& term)
{
    return os ? os->wd(QStringLiteral("general"), term) : term;
}

} // namespace

// ---- the file picker in its dialogue ----

void TfilePick::dialogueChanged(bool on)
{
    // Forwarded only while a dialogue is open; fpd is null outside open().
    if (fpd)
        fpd->setChanged(on);
}

void TfilePick::dialogueConfirmEnabled(bool on)
{
    if (fpd && fpd->but)
        fpd->but->setEnabled(on);
}

void TfilePick::dialogueHints(const QString& folder)
{
    if (!fpd)
        return;
    if (fpd->but)
        fpd->but->setToolTip(folder);
    // The tooltip of the new-folder button is set only when new names are allowed.
    if (allowNew && fpd->secondBut)
        fpd->secondBut->setToolTip(wdGeneral(QStringLiteral("Create a new sub-directory to")) +
                                   QStringLiteral(" \"") + folder + QLatin1Char('"'));
}

void TfilePick::confirmDialogue()
{
    // Confirming from code needs an enabled confirm button, the same as a click does.
    if (fpd && fpd->but && fpd->but->enabled())
        fpd->doConfirm(fpd->but);
}

void TfilePick::askNewFolder()
{
    const QString dir = path();
    QString name = freeFolderName(dir);
    // Every existing entry, hidden and system ones included, is passed as prohibited, so the
    // prompt refuses names already taken in the folder.
    const QStringList taken =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QRect box(fnewBut->mapToGlobal(QPoint(0, 0)), fnewBut->size());
    QPointer<TfilePick> self(this);
    const bool ok = getstrProhibited(box, wdGeneral(QStringLiteral("Create a new sub-directory")),
                                     wdGeneral(QStringLiteral("Name")), name, taken);
    // The prompt runs its own loop, so the picker may be gone when it returns.
    if (!self || !ok)
        return;
    name = name.trimmed();
    // After trimming, a name is refused with a message if it is empty, holds "/", or is "." or
    // "..".
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        infoMessage(wdGeneral(QStringLiteral("A folder name may not be empty, hold \"/\" or be \".\" or \"..\"")));
        return;
    }
    // An empty result from newFolder is treated as failure, and the message shows the folder path
    // joined with the name.
    if (newFolder(name).isEmpty())
        infoMessage(wdGeneral(QStringLiteral("The folder could not be made")) + QStringLiteral(": ") + dir + name);
}

void TfilePick::closeDialogue(int result)
{
    if (fpd)
        fpd->close(result);
}

bool TfilePick::open()
{
    // The platform dialogs are used unless only a directory is wanted. Each type becomes a filter
    // "description (*.ext)", and the filters are joined with ";;".
    if (useStandardFileDialogs && !justdirectory) {
        QStringList filters;
        for (int c : ftypes)
            filters << (os ? os->fileDescription(c) : QString::number(c)) + QStringLiteral(" (*.") +
                           (os ? os->getEXT(c) : QStringLiteral("*")) + QLatin1Char(')');
        const QString filter = filters.join(QStringLiteral(";;"));
        ffull.clear();
        fshortNames.clear();
        // The platform's dialogs run their own loop: the picker may be gone when they return.
        QPointer<TfilePick> self(this);
        // When new names are allowed a save dialog runs. fcurrent keeps the chosen folder with a
        // trailing "/", and fchosen keeps the bare name.
        if (allowNew) {
            const QString f = QFileDialog::getSaveFileName(nullptr, modeCaption(), fcurrent, filter);
            if (!self || f.isEmpty())
                return false;
            fcurrent = QFileInfo(f).absolutePath() + QLatin1Char('/');
            fchosen = QFileInfo(f).fileName();
            ffull << f;
            fshortNames << fchosen;
            return true;
        }
        QStringList files;
        if (multiselect())
            files = QFileDialog::getOpenFileNames(nullptr, modeCaption(), fcurrent, filter);
        else if (const QString f = QFileDialog::getOpenFileName(nullptr, modeCaption(), fcurrent, filter); !f.isEmpty())
            files << f;
        if (!self || files.isEmpty())
            return false;
        for (const QString& f : files) {
            ffull << f;
            fshortNames << QFileInfo(f).fileName();
        }
        // The folder of the first chosen file becomes the current folder.
        fcurrent = QFileInfo(files.first()).absolutePath() + QLatin1Char('/');
        fchosen = fshortNames.first();
        return true;
    }

    // A dismiss manager is made only if none exists, and only one made here is deleted afterwards.
    const bool ownMan = dismissMan == nullptr;
    if (ownMan)
        dismissMan = new TdismissMan();
    const QRect scr = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    // The picker is 600 by 400 interface pixels, clipped to the primary screen (1024 by 768 is
    // assumed when there is none).
    resize(std::min(uiPx(600), scr.width()), std::min(uiPx(400), scr.height()));
    auto* pd = new TpopDialogue(nullptr);
    fpd = pd;
    if (allowNew)
        pd->onCheckConfirm = [this, pd](QObject*) {
            if (!overwriteCheck())
                pd->cancelConfirm = true;
        };
    pd->caption = modeCaption();
    // The new-folder button appears only for directory pickers that allow new names and have no
    // caption of their own.
    if (justdirectory && allowNew && caption.isEmpty()) {
        pd->secondBut->setCaption(wdGeneral(QStringLiteral("Create a new sub-directory")));
        pd->secondBut->setEnabled(true);
        pd->secondBut->show();
        pd->secondBut->onClick = [this](QObject*) { newFolder(); };
    }
    // A current path that is missing or is not a folder falls back to the start folder. fstart is
    // set from it only once.
    if (fcurrent.isEmpty() || !QFileInfo(fcurrent).isDir())
        fcurrent = pickerStartFolder();
    if (fstart.isEmpty())
        fstart = fcurrent;
    pd->setWin(this);
    // The dialogue's frame shows no focus: it is no stop of Tab (its keys still reach it from the
    // picker's controls). The focus starts where the first answer is given.
    pd->setFocusPolicy(Qt::ClickFocus);
    pd->focusControl = justdirectory ? static_cast<QWidget*>(sv)
                       : allowNew    ? fname->inner()
                                     : static_cast<QWidget*>(sl);
    pd->onShow = [this](QObject*) { showStep(); };
    pd->setWithConfirm(true);
    pd->setButtonCaption(wdGeneral(QStringLiteral("Confirm selection")));
    bool ok = false;
    QPointer<TfilePick> self(this);
    QPointer<TpopDialogue> dialogue(pd);
    // With an anchor box the dialogue opens at that box. Otherwise it sits a quarter of the
    // picker's size below and to the right of the cursor, e.g. 150 and 100 pixels for a 600 by 400
    // picker, and is then kept inside the work area.
    if (!anchorBox.isEmpty()) {
        ok = pd->showmodal(anchorBox);
    } else {
        const QRect wa = Tos::workarea().isEmpty() ? scr : Tos::workarea();
        QPoint c = QCursor::pos();
        int x = c.x() + width() / 4, y = c.y() + height() / 4;
        x = std::max(x, wa.left());
        y = std::max(y, wa.top());
        // right() + 1 is the exclusive edge, so the dialogue's far edge lands exactly on the work
        // area's edge.
        x = std::min(x, wa.right() + 1 - pd->width());
        y = std::min(y, wa.bottom() + 1 - pd->height());
        ok = pd->showmodal(x, y);
    }
    if (!self) {
        // The picker was freed while it showed: only the dialogue and the manager are left.
        delete dialogue.data();
        if (ownMan) {
            delete dismissMan;
            dismissMan = nullptr;
        }
        return false;
    }
    // The directory view's pending edit is committed before finishShow reads the result.
    if (ok && justdirectory)
        sv->commitEdit();
    finishShow(ok);
    if (pd->win() == this)
        pd->setWin(nullptr);
    // The picker is detached from the dialogue before the dialogue is deleted, so deleting the
    // dialogue does not delete the picker.
    setParent(nullptr);
    fpd = nullptr;
    delete pd;
    if (ownMan) {
        delete dismissMan;
        dismissMan = nullptr;
    }
    return ok;
}

// ---- the file buttons' menu ----

int runFileMenu(TopenFileButton* sender, const QList<TfileMenuEntry>& entries)
{
    TPopMenu menu(static_cast<QWidget*>(sender));
    for (int i = 0; i < entries.size(); ++i) {
        const TfileMenuEntry& e = entries[i];
        TPopMenuItem* it = menu.root->add(e.caption, e.id);
        // The result maps back through this position, not through the id, because several entries
        // can share an id (for example every recent file has id 3).
        it->data = QString::number(i);   // the entry's position; its own data stays with the entry
        it->hint = e.hint;
        it->fontcolour = e.fontcolour;
        // clNone leaves the menu's own background colour.
        if (e.colour != clNone)
            it->setColour(e.colour);
        it->bold = e.bold;
        it->enabled = e.enabled;
    }
    // -1 is returned when the menu closes without a choice.
    if (!menu.execute() || !menu.result())
        return -1;
    return menu.result()->data.toInt();
}

// ---- the colour picker's dialogue ----

void dialogueSetChanged(TpopDialogue* pd)
{
    if (pd)
        pd->setChanged(true);
}

bool TcolourPick::runDialogue(int how, const QRect& box, QWidget* owner)
{
    auto* d = new TpopDialogue(nullptr);
    pd = d;
    d->caption = wdGeneral(QStringLiteral("Choose colour"));
    d->colour = clWhite;
    d->setWin(this);
    noColourBox()->setVisible(withNoColour);
    bool ok = false;
    // The step records how far the run got, so that an exception names the stage in its message.
    QString step = QStringLiteral("x1");
    QPointer<TcolourPick> self(this);
    QPointer<TpopDialogue> dialogue(d);
    try {
        // how selects the placement: 0 uses the dialogue's default, 1 places it at the box, and
        // any other value places it by the owner.
        if (how == 0)
            ok = d->showmodal();
        else if (how == 1)
            ok = d->showmodal(box);
        else
            ok = d->showmodal(owner);
        if (!self) {
            // The picker was freed while it showed: its dialogue is all that is left.
            delete dialogue.data();
            return false;
        }
        step = QStringLiteral("x2");
        if (d->win() == this)
            d->setWin(nullptr);
        step = QStringLiteral("x3");
        pd = nullptr;
        delete d;
        step = QStringLiteral("x4");
        // Except for placement by owner, the dismiss manager's last entry is cleared and pending
        // events are processed after the dialogue is gone.
        if (how != 2) {
            if (dismissMan)
                dismissMan->clearLast();
            QApplication::processEvents();
        }
    } catch (...) {
        pd = nullptr;
        classErrorMessage(this, QStringLiteral("Execute: ") + step);
    }
    return ok;
}

// ---- the colour-name list ----

QString runColourNameList(TopenColourButton* sender, const std::vector<TsavedColour>& rows)
{
    // Save mode shows a name field above the list, and open mode shows only the list. The result
    // is the trimmed typed name or the picked name, and empty on cancel or when nothing is picked.
    TpopDialogue d(nullptr);
    d.resize(uiPx(200), uiPx(300));
    const bool save = sender->issave;
    TnewList* nl = d.list();
    nl->resize(uiPx(200), uiPx(300));
    nl->editLabel = wdGeneral(QStringLiteral("Enter new colour name"));
    nl->listLabel = wdGeneral(save ? QStringLiteral("or pick existing colour") : QStringLiteral("Pick colour"));
    std::vector<TColor> shown;
    for (const TsavedColour& c : rows) {
        nl->List << c.name;
        // Each swatch is the saved colour faded toward white by its tint, kept at the same index
        // as its name in List.
        shown.push_back(Tos::FadeColour(clWhite, c.rgb(), c.tint));
    }
    nl->setOnDrawItem([nl, shown](QPainter* c, int index, const QRect& r, bool selected) {
        c->fillRect(r, selected ? QColor(0xD8, 0xE8, 0xFF) : QColor(Qt::white));
        c->setFont(uiFont(os ? os->fontsize() : 8));
        c->setPen(Qt::black);
        const QString name = nl->ListBox && nl->ListBox->item(index) ? nl->ListBox->item(index)->text() : QString();
        c->drawText(QRect(r.left() + uiPx(36), r.top() + 2, r.width() - uiPx(36), r.height() - 2),
                    Qt::AlignLeft | Qt::AlignVCenter, name);
        // The swatch is found by the row's name in List, so rows with the same name show the first
        // one's swatch.
        const int k = nl->List.indexOf(name);
        if (k >= 0 && size_t(k) < shown.size())
            c->fillRect(QRect(QPoint(r.left() + uiPx(2), r.top() + uiPx(2)), QPoint(r.left() + uiPx(32), r.bottom() - uiPx(2))),
                        qcolour(shown[size_t(k)]));
    });
    const QString file = sender->filename();
    // Deleting a row removes that name from the button's colour file at once, even if the dialogue
    // is then cancelled.
    nl->onDelete = [nl, file](QObject*) {
        const int i = nl->itemIndex();
        if (i >= 0 && i < nl->List.size())
            colourFile::remove(file, nl->List.at(i));
    };
    if (save)
        d.showNewList();
    else
        d.showList();
    d.setButtonCaption(wdGeneral(QStringLiteral("OK")));
    if (!d.showmodal(static_cast<QWidget*>(sender)))
        return QString();
    if (save)
        return nl->edit ? nl->edit->text().trimmed() : QString();
    const int i = nl->itemIndex();
    return i >= 0 && i < nl->List.size() ? nl->List.at(i) : QString();
}

} // namespace widgets

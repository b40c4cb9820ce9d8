// The panels' prompt table and its fall-backs.
#include "i_panelPrompts.h"

#include "i_Edit_dialog.h"
#include "i_Edit_filepick.h"
#include "i_Edit_menu.h"
#include "i_Edit_prompt.h"
#include "i_message.h"
#include "widgetslog.h"

#include <QWidget>

namespace widgets {

namespace {

// The toolkit's own prompts, file picker included.
TpanelPrompts toolkitPrompts()
{
    TpanelPrompts p;
    // A cancelled menu, or one closed with no item chosen, gives 0, the same as no choice.
    p.menu = [](const QRect& box, const QList<TpanelPromptItem>& items) {
        TPopMenu menu(box);
        menu.sidealigned = true;
        menu.rightaligned = true;
        for (const TpanelPromptItem& it : items)
            menu.root->add(it.caption, it.id);
        if (!menu.execute() || !menu.result())
            return 0;
        return menu.result()->id;
    };
    p.input = [](const QRect& box, const QString& caption, const QString& prompt, QString& value,
                 const QStringList& prohibited) { return getstrProhibited(box, caption, prompt, value, prohibited); };
    p.areYouSure = [](const QRect& box, const QString& text) { return AreYouSureBox(text, box); };
    p.dialogue = [](QWidget* win, const QRect& box) {
        TpopDialogue pd;
        pd.setWithConfirm(false);
        pd.setWin(win);
        // The control is released from pd after showing, before pd is destroyed at the end of the
        // lambda.
        const bool confirmed = pd.showmodal(box);
        pd.setWin(nullptr);
        return confirmed;
    };
    p.pickFile = [](int ftype, const QString& group, bool save, bool multi) {
        TfilePick fp;
        fp.AddFileType(ftype);
        // Several files can be chosen only when opening; a save always yields one name.
        fp.setMultiselect(multi && !save);
        if (!(save ? fp.save(group) : fp.open(group)))
            return QString();
        return multi && !save ? fp.multiname() : fp.filename();
    };
    return p;
}

} // namespace

TpanelPrompts& panelPrompts()
{
    // The local static is built on the first call and returned on each call after it, so a test's
    // replacement stays until it is replaced again.
    static TpanelPrompts prompts = toolkitPrompts();
    return prompts;
}

int panelMenu(const QRect& box, const QList<TpanelPromptItem>& items)
{
    if (!panelPrompts().menu) {
        qCWarning(lcWidgets) << "No pop-up menu is set up; the menu counts as closed";
        return 0;
    }
    return panelPrompts().menu(box, items);
}

bool panelInput(const QRect& box, const QString& caption, const QString& prompt, QString& value,
                const QStringList& prohibited)
{
    if (!panelPrompts().input) {
        qCWarning(lcWidgets) << "No text prompt is set up; the prompt counts as cancelled";
        return false;
    }
    // The routine works on a copy, so a cancelled or prohibited answer leaves value untouched.
    // Prohibited names are checked again here, so a replaced routine cannot let one through.
    QString v = value;
    if (!panelPrompts().input(box, caption, prompt, v, prohibited) || prohibited.contains(v))
        return false;
    value = v;
    return true;
}

bool panelAreYouSure(const QRect& box, const QString& text)
{
    // Unlike the other calls, a missing routine falls back on askYesNo instead of counting as
    // cancelled.
    if (panelPrompts().areYouSure)
        return panelPrompts().areYouSure(box, text);
    return askYesNo(text);
}

QString panelPickFile(int ftype, const QString& group, bool save, bool multi)
{
    if (!panelPrompts().pickFile) {
        qCWarning(lcWidgets) << "No file picker is set up; the choice counts as cancelled";
        return QString();
    }
    return panelPrompts().pickFile(ftype, group, save, multi);
}

bool panelDialogue(QWidget* win, const QRect& box)
{
    if (!panelPrompts().dialogue) {
        qCWarning(lcWidgets) << "No pop-up dialogue is set up; nothing is shown";
        return false;
    }
    return panelPrompts().dialogue(win, box);
}

QStringList splitMultiName(const QString& multi)
{
    // Empty parts are skipped. Fewer than two parts means a single path (or nothing), which is
    // returned as it stands.
    QStringList parts = multi.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return parts;
    QString folder = parts.takeFirst();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList names;
    // Each name is joined to the folder; for example, "folder|a.png|b.png" gives "folder/a.png"
    // and "folder/b.png".
    for (const QString& n : parts)
        names << folder + n;
    return names;
}

QRect screenRect(const QWidget* w)
{
    // A null widget gives an empty rectangle.
    if (!w)
        return QRect();
    // The top-left corner is mapped to screen coordinates and keeps the widget's own size.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace widgets

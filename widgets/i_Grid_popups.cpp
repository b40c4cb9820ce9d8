// The toolkit's own pop-ups behind the grid's colour, file, notes and blob hooks.
#include "i_Grid.h"
#include "i_Edit_colour.h"
#include "i_Edit_filepick.h"
#include "i_NotesPanel.h"
#include "iu_showImage.h"

#include "i_base.h"
#include "i_notes.h"

#include <QRegularExpression>

namespace widgets {

bool toolkitPickColour(QWidget* owner, const QString& value, bool withNoColour, QString& result)
{
    Q_UNUSED(owner);
    TcolourPick pick(nullptr);
    pick.withNoColour = withNoColour;
    pick.setColourStr(value);
    pick.setNoColour(withNoColour && value.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0);
    // Shown at the pointer, which is on the cell or column heading that asked.
    if (!pick.execute())
        return false;
    result = pick.colourStr();
    return true;
}

bool toolkitPickFile(QWidget* owner, const QStringList& filters, QString& file)
{
    TfilePick fp(owner);
    // "JPEG (*.jpg)": each pattern's extension names a file type; "*.*" leaves every file shown.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    for (const QString& f : filters) {
        auto it = pattern.globalMatch(f);
        while (it.hasNext()) {
            const int code = os ? os->getFileType(QStringLiteral("x.") + it.next().captured(1)) : 0;
            if (code > 0)
                fp.AddFileType(code);
        }
    }
    if (!fp.open())
        return false;
    file = fp.filename();
    return true;
}

void toolkitShowNotes(QWidget* owner, const QByteArray& notes, const QRect& box)
{
    Q_UNUSED(owner);
    Tnotes store;
    store.LoadFromMem(notes);
    TpopNotes pop;
    pop.fnotes = &store;
    // A copy of the cell's value: changes made here could not reach the owner, so none are offered.
    pop.readonly = true;
    pop.execute(box);
}

void toolkitShowBlob(QWidget* owner, const QByteArray& blob, int ftType)
{
    Q_UNUSED(owner);
    TshowImage viewer;
    if (ftType == 61 || ftType == 67)
        viewer.showXY(blob, ftType == 67, true);
    else
        viewer.execute(&blob, 0);
}

} // namespace widgets

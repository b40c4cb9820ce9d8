#pragma once
// The prompts the panels ask through: a pop-up menu, a text prompt, an are-you-sure question, a
// file choice and a pop-up dialogue. One small table of routines, so that tests can answer in
// place of the user. The table starts with the toolkit's own pop-up menu, prompts, file picker and
// dialogue. A routine left empty counts as "cancelled" (logged); the question then falls back on
// the program's own Yes/No message.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace widgets {

struct TpanelPromptItem {
    QString caption;
    int id = 0;
};

struct TpanelPrompts {
    // A menu at a screen rectangle (side-aligned, right-aligned); the chosen id, 0 for none.
    std::function<int(const QRect& box, const QList<TpanelPromptItem>& items)> menu;
    // A text prompt at a screen rectangle; true with value set when confirmed. A prohibited name
    // cannot be confirmed.
    std::function<bool(const QRect& box, const QString& caption, const QString& prompt, QString& value,
                       const QStringList& prohibited)>
        input;
    // An are-you-sure question at a screen rectangle; true for yes.
    std::function<bool(const QRect& box, const QString& text)> areYouSure;
    // A file choice of a file-type code in a group of recent folders; save asks for a target.
    // multi: several files, as the folder and the names joined by "|". Empty when cancelled.
    std::function<QString(int ftype, const QString& group, bool save, bool multi)> pickFile;
    // Runs the control modally in a pop-up dialogue without confirm button next to a screen
    // rectangle; true when it was confirmed.
    std::function<bool(QWidget* win, const QRect& box)> dialogue;
};

// The routines in use (what tests replace).
TpanelPrompts& panelPrompts();

// Calls through the table, with the fall-backs above.
int panelMenu(const QRect& box, const QList<TpanelPromptItem>& items);
bool panelInput(const QRect& box, const QString& caption, const QString& prompt, QString& value,
                const QStringList& prohibited);
bool panelAreYouSure(const QRect& box, const QString& text);
QString panelPickFile(int ftype, const QString& group, bool save, bool multi);
bool panelDialogue(QWidget* win, const QRect& box);
// The file names of a picker's multi-name: "folder|name|name" (a single path stands alone).
QStringList splitMultiName(const QString& multi);

// A widget's rectangle in screen coordinates.
QRect screenRect(const QWidget* w);

} // namespace widgets

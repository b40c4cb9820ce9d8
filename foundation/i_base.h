#pragma once
// The program-wide service object and the foundation's singletons.
#include "types.h"
#include <QString>
#include <QStringList>
#include <QRect>
#include <functional>

class QImage;
class QPainter;
class QObject;
class TdateMan;
class Tutil;
class Tunits;
class Ttrig;
class Ttrans;
class TfontMan;
class Tblend;
class Tgui;

// Callback bound to an object, taking the sender (the service object).
using TNotifyEvent = std::function<void(QObject* sender)>;

class Tos {
public:
    Tos();
    virtual ~Tos();
    Tos(const Tos&) = delete;
    Tos& operator=(const Tos&) = delete;

    // ---- service object: folders, screen metrics, interface font, free-and-nil ----

    // ---- translation lookup and settings file ----

    // ---- file, text and number helpers ----

    // ---- drawing and colour helpers ----

    // ---- file types, blob kinds and launching ----
    // File-type codes: 0 and 255 any file; 1..180 the kinds the library knows.
    int getFileTypeEx(const QString& name, int defaultType) const;
    int getFileType(const QString& name) const;
    QString getEXT(int ftype) const;                 // "*" for codes without an extension
    QString fileDescription(int code) const;         // translated in the group "file types"
    int FileClass(int fType) const;                  // 1 vector, 2 bitmap, 3 table, 4 terrain, 5 media, 0 other
    QString fileclassName(int value) const;
    class QIcon getIcon(int fType) const;
    QString dataTypeStr(int ftType) const;
    // The kind of a stored value from its first bytes; never reads past size.
    int blobFormat(const void* pt, qint64 size) const;
    int blobFormat(const void* pt, qint64 size, QString& name) const;
    int blobFormat(const QByteArray& blob) const;
    bool BlobsEqual(const QByteArray& msOne, const QByteArray& msTwo) const;
    // Programs are started without a shell; names and addresses stay single arguments.
    bool ViewFile(const QString& filename, const QString& parameters);
    bool ViewFile(const QString& filename);
    void Launch(const QString& exeName, const QString& commandLine, bool hidden);
    void ReStart(const QString& commandLine);
    bool ExecAndWait(const QString& ExecuteFile, const QString& ParamString);
    bool RegisterOCX(const QString& dllpath);        // no such registration here: always false
    void gotoWeb(const QString& base, const QString& page);
    void gotoWeb(const QString& url);
    void openInBrowser(const QString& target, const QString& suffix);
    void openURL(const QString& target);
    // Start-up links are XDG desktop entries.
    QString GetShortcutTarget(const QString& LinkFileName) const;
    void MakeShortcut(const QString& LinkFileName, const QString& target, const QString& params);
    void sound(int choice);
    bool windowsServices(QStringList& list);
    void ClearNull();
    void absorbMouseUp(QObject* win);
    bool isMouseButtonDown() const;
    bool isShiftKeyDown() const;

    // ---- delays ----
    // Processes pending events until the time has passed (at least one round).
    void delay(unsigned milliseconds);
    // Processes pending events once, then runs the event once after the time (TDelayedEvent);
    // the event receives the sender, or the delayed event itself when none is given.
    void delay(unsigned milliseconds, TNotifyEvent event);
    void delay(unsigned milliseconds, TNotifyEvent event, QObject* sender);
};

// Frees the object and clears the variable; a variable that holds nothing is left alone.
// (The service object's own unassign adds the error report; this is the bare form.)
template <class T> inline void freeAndNil(T*& p)
{
    T* q = p;
    p = nullptr;
    delete q;
}

extern Tos* os;
extern Tutil* util;
extern Tunits* units;
extern Ttrig* trig;
extern Ttrans* trans;
extern bool messageShowing;
extern Tgui* mainGui;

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

    // ---- delays ----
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

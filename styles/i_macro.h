#pragma once
// The macro command language: key=value blocks naming a command and its arguments, parsed into
// typed fields and handed to the owner; and the event texts a map view reports.
#include <QString>
#include <QStringList>
#include <functional>

class Tmacro {
public:
    Tmacro();
    virtual ~Tmacro();
    Tmacro(const Tmacro&) = delete;
    Tmacro& operator=(const Tmacro&) = delete;

    void clear();
    // The value of a key among the last macro's lines (empty when absent).
    QString value(const QString& key) const;
    int errorLine() const { return ferrline; }

    std::function<void(Tmacro* sender)> onMacro;
    std::function<void(Tmacro* sender)> onEvent;
    QString commandStr, eventStr;
    int command = -1;
    bool snapping = false;
    double snapx = 0, snapy = 0;
    double x = 0, y = 0, mp = 1, scale = 1000, rotation = 0, factor = 1;
    QString name, dir;
    bool validx = false, validy = false, validmp = false, validscale = false, validrotation = false,
         validfactor = false, validtool = false, validname = false, validdir = false;
    int tool = -1;
    QStringList raw;

private:
    QStringList a;
    int ferrline = 0;
};

// The one macro object of the library; empty until made.
extern Tmacro* macroObject;

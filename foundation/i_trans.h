#pragma once
// Moving, turning and scaling a canvas's drawing without recomputing coordinates, and clipping
// around drawing. Transforms and clips are two separate stacks: each `move` is undone by one
// `clear`, each `clip`, successful `clipToPath` and `saveclip` by one `unclip`, in reverse order.
// Only the clip is saved by the clip operations (pen, brush, font and transform stay as they are).
#include "types.h"
#include <QPainterPath>
#include <QTransform>
#include <vector>

class QPainter;

class Ttrans {
public:
    // A saved world transform with the graphics mode in force (2 advanced: world transforms
    // honoured; 1 compatible: ignored).
    struct XformRec {
        QTransform form;
        int mode = 2;
    };
    // A saved clipping state, in device coordinates.
    struct dcRec {
        QPainter* canvas = nullptr;
        bool clipped = false;
        QPainterPath clip;
    };

    Ttrans();
    virtual ~Ttrans();

    // Multiplies translation (dx, dy), rotation (given by sine and cosine; positive turns clockwise
    // on screen) and scale onto the canvas's transform, acting before the transform in force.
    void move(QPainter* canvas, double dx, double dy, double sing, double cosg, double multiplyX, double multiplyY);
    void move(QPainter* canvas, double dx, double dy, double sing, double cosg, double multiply);
    void move(QPainter* canvas, double dx, double dy, double sing, double cosg);
    void move(QPainter* canvas, double dx, double dy, double rotation);   // radians
    // Takes the last transform off again; false when none is left.
    bool clear();

    // Saves the clip and intersects it with the rectangle (right and bottom exclusive, drawing units).
    void clip(QPainter* canvas, int x1, int y1, int x2, int y2);
    // Saves the clip and intersects it with the path (drawing units); false, with nothing saved,
    // when the path is empty.
    bool clipToPath(QPainter* canvas, const QPainterPath& path);
    // Saves the clip only.
    void saveclip(QPainter* canvas);
    // Puts the most recently saved clip back; nothing when none is saved.
    void unclip();

    int depth() const { return int(a.size()); }
    int clipDepth() const { return int(dcr.size()); }

    QTransform space;   // the transform last multiplied on

private:
    QPainter* fcanvas = nullptr;
    std::vector<XformRec> a;
    std::vector<dcRec> dcr;
};

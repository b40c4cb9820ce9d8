#pragma once
// The georeference of TIFF files (plain tags, no add-on library), and the readers the raster
// manager hands ECW, JPEG 2000 and MrSID files to. Those are the forms without their closed add-on
// libraries: they report themselves absent and read nothing, so the manager treats such files as
// unreadable.
#include <QImage>
#include <QRect>
#include <QString>

// Georeference tags of a TIFF file: the pixel scale (33550) and the tie point (33922).
class TgeoTiff {
public:
    // Pixel size and upper-left corner (x1 west, y2 north); false (mp 1, x1 0, y2 0) when the file
    // has no usable scale tag. The image's own directory counts first; otherwise the last directory
    // of the chain that holds the tags (where calibrations used to be appended). Either byte order;
    // a directory chain that loops or runs past the file ends the walk.
    bool getcalibration(const QString& filename, double& mp, double& x1, double& y2);
    // Writes the two tags into the image's own directory (a copy of it with the tags added goes to
    // the end of the file and the header points to it), in the file's byte order. False when the
    // file is not a classic TIFF or cannot be written.
    bool setcalibration(const QString& filename, double mp, double x1, double y2);
};

// Whether the add-on library name (".so") is in the add-on folder's "ecw/" subfolder, else in the
// program folder; path names the file in the folder where it was found (the program folder when
// it was found in neither).
bool findAddonDll(const QString& name, QString& path);

// ECW and JPEG 2000 reader.
class Tecw {
public:
    Tecw();
    bool present() const { return fpresent; }
    QString filename() const { return fname; }
    // Opens the file when the library is present; otherwise records nothing and the sizes stay 0.
    void setFilename(const QString& name);
    int width() const { return fwidth; }
    int height() const { return fheight; }
    double x1() const { return fx1; }
    double y1() const { return fy1; }
    double x2() const { return fx2; }
    double y2() const { return fy2; }
    double mp() const { return fmperp; }
    // Draws the pixel rectangle box of the image into bm at targetwidth x targetheight.
    bool DrawToBMP(QImage& bm, int targetwidth, int targetheight, const QRect& box);

private:
    QString fname;
    int fwidth = 0;
    int fheight = 0;
    double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
    double fmperp = 0;
    bool fpresent = false;
};

// MrSID reader on the library in folder dir.
class Tsid {
public:
    explicit Tsid(const QString& dir);
    bool valid() const { return fvalid; }
    QString filename() const { return fname; }
    // Records the name; opens the image only when the library is loaded.
    void setFilename(const QString& name);
    int width() const { return fwidth; }
    int height() const { return fheight; }
    double minx() const { return fminx; }
    double miny() const { return fminy; }
    double maxx() const { return fmaxx; }
    double maxy() const { return fmaxy; }
    double mp() const { return fmpp; }
    // Draws the view centred on (centrex, centrey) at mp ground units per pixel into bm.
    bool DrawToBMP(QImage& bm, double centrex, double centrey, double mp);

private:
    QString fname;
    int fwidth = 0;
    int fheight = 0;
    double fminx = 0, fminy = 0, fmaxx = 0, fmaxy = 0;
    double fmpp = 0;
    bool fvalid = false;
};

/*
 * Declares the colour-range model: a list of bands, each with a lower value, two colours with
 * intensities, a mode, sizes, a text value, a caption and a style name. TcolourRange owns these
 * bands, plus a gradient, a transform and a style definition, and holds legend and contour
 * settings. Value lookups (getColour, getSize, getStyle, getStrStyle) answer from the bands.
 * Definition text and files store and restore the range. DrawBand and DrawLegend paint the range
 * with a QPainter.
 */
#pragma once
// Colour ranges: ordered bands mapping a number or a text onto a colour, a size and a style name,
// stored as definition text; with their band swatches and legends.
#include "types.h"
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

// Only forward declared here, so the unique_ptr members below hold incomplete types.
class QPainter;
class Tgradient;
class Ttrans;
class Tstyledef;
class Tstylesetrec;

// One band of a range; definition and setDefinition turn a band into text and back.
class Tbandrec {
public:
    TColor minColour = 0;
    int minIntensity = 0;
    TColor maxColour = 0;
    int maxIntensity = 0;
    int mode = 0;   // 0 solid, 1 use max, 2 use next min
    double min = 0;
    double minsize = 5, maxsize = 5;
    QString strValue, caption, stylename;
    int y = 0;
    QString definition() const;
    void setDefinition(const QString& text);
};

class TcolourRange {
public:
    TcolourRange();
    // Declared here and defined out of line, so the owned helper types are complete where the
    // unique_ptr members are destroyed.
    virtual ~TcolourRange();
    // Copying is disabled because each band and helper object has exactly one owner through its
    // unique_ptr.
    TcolourRange(const TcolourRange&) = delete;
    TcolourRange& operator=(const TcolourRange&) = delete;

    void clear();
    int add();
    void insert(int index);
    void deleteBand(int index);
    void swap(int a, int b);
    // The band at index; the index must be valid (0 .. count - 1).
    Tbandrec& getItem(int index) { return *bands[size_t(index)]; }
    int count() const { return int(bands.size()); }
    double min() const;
    double max() const;
    QString rangeType() const { return fType; }
    void setRangeType(const QString& value);
    QString definition() const;
    void setDefinition(const QString& text);
    void initRange(const TiList& colours, double min, double max, int mode);
    void TerrainColours(double maxz);
    void UKterraincolours();
    void DataSurface(double minz, double maxz);
    TColor getColour(double value) const;
    double getSize(double value) const;
    QString getStyle(double value) const;
    QString getStrStyle(const QString& value) const;
    bool saveToFile(const QString& filename);
    bool loadFromFile(const QString& filename);
    void DrawBand(QPainter* canvas, int index, const QRect& box, double ppmm);
    void DrawLegend(QPainter* canvas, int leftx, int topy, double ppmm);

    // Each band lives on the heap, so a reference from getItem survives insert, add and swap. It
    // dangles only once its band is deleted or the range is cleared.
    std::vector<std::unique_ptr<Tbandrec>> bands;
    std::unique_ptr<Tgradient> grad;
    std::unique_ptr<Ttrans> trans;
    std::unique_ptr<Tstyledef> sd;
    Tstylesetrec* ssr = nullptr;   // not owned
    double topvalue = 100, snap = 5;
    bool asStrings = false, grayscale = false, withcontours = true, withseacontour = false;
    QString contourColour = QStringLiteral("172,113,106");
    double contourspacing = 50, singlecontour = -9999;
    bool withedges = false, hidden = false;
    int units = 0, slopemin = 3, slopemax = 25, altPercent = 40, slopePercent = 20, bearPercent = 20;
    QString name, allOtherStr;
    TColor defaultcolour = 0;
    int defaultintensity = 30;
    QString defaultstyle = QStringLiteral("default");
    QString legTitle, legUserUnits;
    double legWidth = 80, legHeight = 80, legMargin = 6, legColWidth = 30;
    QString legTitleFont, legFont;
    QString legTitleFontColour = QStringLiteral("black"), legFontColour = QStringLiteral("black");
    QString Legbackcolour = QStringLiteral("none");
    bool legTitleBold = false, legTitleItalic = false, legTitleUnderline = false, legBold = false,
         legItalic = false, legUnderline = false;
    double legTitleFontSize = 4, legFontSize = 3;
    bool LegTerrain = false;
    int LegUnits = 0;

private:
    void setLegendKey(const QString& key, const QString& value);
    // Band swatch and legend pieces (i_colour_legend.cpp).
    void drawStylePatch(QPainter* canvas, const QString& stylename, QRect box, TColor colour, double size,
                        double ppmm);
    // The range's type as text, read by rangeType and changed through setRangeType.
    QString fType = QStringLiteral("colour");
};

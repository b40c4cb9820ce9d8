#pragma once
// The user's units of measure: which unit and how many decimals for each kind of quantity, and the
// texts of lengths, areas, angles, coordinates and grid references in those units. Values are held
// in metres, square metres and degrees. Units are named by integer codes (see LongUnitName).
#include "types.h"

#include <QString>

class Tunits {
public:
    Tunits();
    virtual ~Tunits();

    bool changed = false;        // kept for the owner; not read here
    bool fixedDecimal = true;    // lengths with exactly their decimals (true) or trailing zeros cut
    int LinearUnits = 2, LinearDecPlaces = 3;
    int PaperUnits = 4, PaperDecplaces = 2;
    int FontUnits = 4, FontDecPlaces = 2;
    int AreaUnits = 102, areaDecPlaces = 2;
    int angleUnits = 200, angleDecPlaces = 2;
    int latlongUnits = 200, latlongDecPlaces = 6;
    bool latlongreverse = false;
    int altitudeUnits = 2, altitudeDecPlaces = 3;
    int coordinateOption = 0;
    int coordinateFormat = 0;
    double coordinateXplus = 0, coordinateYplus = 0;
    bool isUK = false, showTapeAngle = false;
    double customLengthFactor = 0;   // custom length units (code 79) per metre
    double customAreaFactor = 0;     // custom area units (code 199) per square metre
    QString customLengthUnit, customAreaUnit;

    // The unit the last automatic conversion picked (0 when none fitted).
    int autoUnit() const { return defaultUnit; }

    // One "name=value" line per setting that differs from its default; writing resets every unit and
    // decimal count first, then takes the known lines.
    QString definition() const;
    void setDefinition(const QString& text);

    // ---- names ----
    QString shortUnitName(int unittype) const;
    QString LongUnitName(int unittype) const;
    QString LongUnitsName(int unittype) const;
    // The code of a unit name (English names, any case); -1000 when unknown.
    int unitNameToCode(const QString& name) const;
    QString LinearUnitStr() const { return shortUnitName(LinearUnits); }
    QString PaperUnitStr() const { return shortUnitName(PaperUnits); }
    QString fontUnitStr() const { return shortUnitName(FontUnits); }
    static bool isMetric(int unitType);
    bool LinearMetric() const { return LinearUnits >= 0 && LinearUnits <= 10; }

    // ---- conversions ----
    double ToMetric(double value, int unitType) const;
    double FromMetric(double value, int unitType);
    double unitfactor(int code) { return FromMetric(1, code); }

    // ---- texts of numbers, lengths and areas ----
    QString commaize(const QString& s) const;
    QString scalestr(double scale) const;
    QString LengthStrEx(double value, int decPlaces, int linearUnits, bool withUnits);
    QString LengthStrEx(double value, int decPlaces, bool withUnits);
    QString LengthStr(double value, bool withUnits);
    QString LengthStrLeast(double value, bool withUnits);
    QString altitudeStr(double value, int decplaces, bool withunits);
    QString altitudeStr(double value, bool withunits);
    QString LinearDim(double metres, int decplaces);
    QString LinearDim(double metres);
    QString PaperDim(double metres);
    QString FontDim(double metres);
    double LinearValue(const QString& s) const;
    double AreaValue(const QString& s) const;
    double PaperValue(const QString& s) const;
    double FontValue(const QString& s) const;
    QString areaStr(double value, bool withUnits) const;
    QString areaStrEx(double value, int decplaces, bool withUnits) const;

    // ---- angles and coordinates (degrees; eastings and northings in metres) ----
    QString anglestr(double value, int decplaces, bool withUnits, int angleunits) const;
    QString angleStr(double value, int decplaces, bool withUnits) const;
    QString anglestr(double value, bool withUnits) const;
    QString EastWestStr(double value, int latLongUnits, int decplaces, bool longformat) const;
    QString EastWestStr(double value) const;
    QString EastWestStr(double value, int decplaces) const;
    QString NorthSouthStr(double value, int latLongUnits, int decplaces, bool longformat) const;
    QString NorthSouthStr(double value) const;
    QString NorthSouthStr(double value, int decplaces) const;
    QString CoordStr(double x, double y, double scale, int format, bool withunits, int decplaces);
    QString CoordStr(double x, double y, double scale, int format, bool withunits);
    QString CoordStr(double x, double y, int format, bool withunits);
    QString CoordStr(double x, double y, bool withunits);
    QString CoordStr(double x, double y);
    QString CoordStr(double x, double y, int decplaces);

    // British National Grid references.
    static QString OrdnanceSurveyStr(double x, double y, int format);
    static bool OrdnanceSurveyToXY(const QString& name, double& x, double& y);

    // ---- neat scales and grids ----
    static double NeatScale(double scale);
    static double appropriateGrid(double scale, double maxmm, int& subdivs);
    static double appropriateGrid(double scale, double maxmm);
    static int appropriateSubDivs(double step);
    int appropriateDecPlaces(double scale) const;

private:
    int defaultUnit = 0;

    const QString* customName(int code) const;
    QString number(double x, int decPlaces) const;
    QString fixedNumber(double x, int decPlaces) const;
    QString latLongStr(double value, int latLongUnits, int decplaces, bool longformat, const char* plus,
                       const char* minus) const;
};

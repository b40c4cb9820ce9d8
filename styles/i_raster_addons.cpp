#include "i_raster_addons.h"

bool TgeoTiff::getcalibration(const QString& filename, double& mp, double& x1, double& y2)
{
    mp = 1;
    x1 = 0;
    y2 = 0;
    return false;
}

Tecw::Tecw() = default;

void Tecw::setFilename(const QString& name)
{
    // Without the library nothing is opened, so nothing is recorded.
}

bool Tecw::DrawToBMP(QImage& bm, int targetwidth, int targetheight, const QRect& box)
{
    return false;
}

Tsid::Tsid(const QString& dir) {}

void Tsid::setFilename(const QString& name)
{
    fname = name;
}

bool Tsid::DrawToBMP(QImage& bm, double centrex, double centrey, double mp)
{
    return false;
}

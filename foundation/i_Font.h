#pragma once
#include "types.h"
#include <QString>

class TfontMan {
public:
    TfontMan();
    virtual ~TfontMan();

    // Size factor of a font relative to the reference font, with its top gap and baseline.
    double fontfactor(const QString& fontname, double& topgap, double& baseline);
};
extern TfontMan* fontMan;

#include "i_Font.h"
TfontMan* fontMan = nullptr;
TfontMan::TfontMan() = default;
TfontMan::~TfontMan() = default;

double TfontMan::fontfactor(const QString&, double& topgap, double& baseline)
{
    topgap = 0.25;
    baseline = 0.8;
    return 1;
}

#include "s_setup_general.h"

TsetUpGeneral::TsetUpGeneral(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
}

void TsetUpGeneral::reenter()
{
}

#pragma once
// The "General" options page: interface font, label size, 24-hour times, wall display and its
// monitor, a fixed time, and the desktop program (running it, starting it with the session).
#include "i_Edit_base.h"

class TsetUp2;

class TsetUpGeneral : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpGeneral(QWidget* aowner);

    // Set-up entered: the desktop boxes follow what happened outside.
    void reenter();
    TsetUp2* setup = nullptr;
};

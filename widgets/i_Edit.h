#pragma once
// The toolkit's controls, one header each concern; include this for all of them.
#include "i_Edit_base.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_wait.h"
#include "i_Edit_check.h"
#include "i_dismiss.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_slider.h"
#include "i_Edit_lists.h"
#include "i_Edit_charpick.h"
#include "i_Edit_fontpick.h"
#include "i_Grid.h"

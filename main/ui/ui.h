// The text-mode toolkit in one include: context, colours, windows and their controls, the
// menu bar, alerts and list dialogs.
#pragma once

#include "main/ui/alert.h"
#include "main/ui/canvas.h"
#include "main/ui/check_box.h"
#include "main/ui/colours.h"
#include "main/ui/context.h"
#include "main/ui/edit_field.h"
#include "main/ui/geometry.h"
#include "main/ui/list_box.h"
#include "main/ui/list_dialog.h"
#include "main/ui/menu_bar.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"

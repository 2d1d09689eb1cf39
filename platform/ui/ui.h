// Everything a dialog of the program needs, in one include.
#pragma once

#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/cstring.h"
#include "platform/ui/dc.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_map.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/shell.h"
#include "platform/ui/system.h"
#include "platform/ui/winapi.h"
#include "platform/ui/wnd.h"

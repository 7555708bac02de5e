#pragma once
// The run-time services: the one interface between Kelmar's own code and the machine.
// Everything the program needs from the screen, the keyboard, the mouse, the clock, the
// speaker, the file system and other programs crosses here, one header a service under
// app/runtime/; the implementations live in platform/services/, one file a header. The one
// header not gathered here, app/runtime/block_load.h, is for the record store's loading alone.

#include "app/runtime/clock.h"
#include "app/runtime/desktop.h"
#include "app/runtime/dialogs.h"
#include "app/runtime/drawing.h"
#include "app/runtime/events.h"
#include "app/runtime/files.h"
#include "app/runtime/journal.h"
#include "app/runtime/keys.h"
#include "app/runtime/places.h"
#include "app/runtime/printer.h"
#include "app/runtime/processes.h"
#include "app/runtime/screen.h"
#include "app/runtime/system.h"
#include "app/runtime/text.h"
#include "app/runtime/text_screen.h"
#include "app/runtime/windows.h"

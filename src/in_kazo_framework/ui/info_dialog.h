// A dialog that edits the common tags of a file. The host's InfoBox call does not show it, but a message box.
#pragma once

#include "in_kazo_framework/ui/dialog_template.h"

#include <windows.h>

namespace kazo {

DialogTemplate BuildInfoDialog();

// The dialog's creation parameter points to the KazoFile. OK changes the tags in it; saving them is up to the caller.
INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace kazo

#pragma once

#include <windows.h>

namespace vx::win {

// Answers WM_GETOBJECT for a control the window draws itself but that acts as a push button:
// assistive technology reads it as a button named by the control's text, whose default action
// posts `pressMessage` to the parent with the control's id. Returns 0 (the system's own
// answer) for other objects, or when the accessibility libraries cannot be had.
LRESULT PushButtonObject(HWND control, WPARAM wParam, LPARAM lParam, UINT pressMessage);

// The same for a window read as a dialog of the given name (its caption stays as it is).
LRESULT DialogObject(HWND window, WPARAM wParam, LPARAM lParam, const wchar_t* name);

// The same for a control the system reads right, with a description of our own (a unit).
LRESULT DescribedObject(HWND control, WPARAM wParam, LPARAM lParam, const wchar_t* description);

}  // namespace vx::win

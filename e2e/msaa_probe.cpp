// Reads the settings window as a screen reader does on Windows: through oleacc's IAccessible
// for each child window, in the order the reader walks them. A test tool, never shipped.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "utf8_text.h"

namespace {

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

struct Read {
  std::string name, role, action, description;
  bool focusable = false;
};

Read ReadObject(IAccessible* acc) {
  Read read;
  VARIANT self = Self();
  BSTR text = nullptr;
  if (acc->get_accName(self, &text) == S_OK) read.name = Utf8(text);
  SysFreeString(text);
  text = nullptr;
  if (acc->get_accDefaultAction(self, &text) == S_OK) read.action = Utf8(text);
  SysFreeString(text);
  text = nullptr;
  if (acc->get_accDescription(self, &text) == S_OK && text) read.description = Utf8(text);
  SysFreeString(text);
  VARIANT role;
  VariantInit(&role);
  if (acc->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
    wchar_t words[128] = {};
    GetRoleTextW(static_cast<DWORD>(role.lVal), words, 128);
    read.role = Utf8(words);
  }
  VARIANT state;
  VariantInit(&state);
  if (acc->get_accState(self, &state) == S_OK && state.vt == VT_I4) {
    read.focusable = (state.lVal & STATE_SYSTEM_FOCUSABLE) != 0;
  }
  return read;
}

IAccessible* ObjectOf(HWND child) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&acc)))) {
    return nullptr;
  }
  return acc;
}

int Usage() {
  std::fputs("msaa_probe read | form | press NAME\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  HWND form = FindWindowW(L"VextorinForm1", nullptr);
  if (!form) return 1;
  CoInitialize(nullptr);
  int result = 1;
  if (cmd == "form") {
    // The window itself, as a reader names it when it comes to the front: role, name.
    if (IAccessible* acc = ObjectOf(form)) {
      Read read = ReadObject(acc);
      std::printf("%s\t%s\n", read.role.c_str(), read.name.c_str());
      acc->Release();
      result = 0;
    }
    CoUninitialize();
    return result;
  }
  // The child windows in the order a reader walks them: one line each, tab-separated:
  // control id, role, name, default action, "tab" when it takes the focus, description.
  for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    IAccessible* acc = ObjectOf(child);
    if (!acc) continue;
    Read read = ReadObject(acc);
    if (cmd == "read") {
      bool tabStop = (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0;
      std::printf("%d\t%s\t%s\t%s\t%s\t%s\n", GetDlgCtrlID(child), read.role.c_str(),
                  read.name.c_str(), read.action.c_str(), tabStop ? "tab" : "",
                  read.description.c_str());
      result = 0;
    } else if (cmd == "press" && argc == 3 && read.name == Utf8(Widen(argv[2]).c_str())) {
      // A reader's "do default action" returns at once; what it does comes after.
      result = SUCCEEDED(acc->accDoDefaultAction(Self())) ? 0 : 3;
    }
    acc->Release();
  }
  CoUninitialize();
  return cmd == "read" || cmd == "press" ? result : Usage();
}

/*
 * Answers a screen reader's request for a window's client object with the system's own accessible
 * object for that window, wrapped so that the role, name, description or default action given in a
 * Reading replace the system's answers. Each of the three public functions fills a Reading and
 * passes it to Answer, which creates the standard object, wraps it and hands it out through
 * LresultFromObject. Wrapped forwards every question it does not override, and every question
 * about a child, to the standard object. When a library function is missing or COM cannot be
 * joined, each answer is 0 and the window keeps its default handling.
 */
#include "platform/win32/accessible_win.h"

#include <oleacc.h>

#include "platform/win32/services_win.h"

namespace vx::win {

namespace {

// Loaded at the first question a screen reader asks: a program nobody reads starts without them.
struct Libraries {
  decltype(&LresultFromObject) resultFromObject = nullptr;
  decltype(&CreateStdAccessibleObject) standardObject = nullptr;
  decltype(&SysAllocString) allocString = nullptr;
  bool ready = false;

  // ready is true only when all three functions were found and CoInitialize succeeded; SUCCEEDED
  // also counts S_FALSE, the result on a thread that had already joined COM.
  Libraries() {
    HMODULE ole = LoadSystemLibrary(L"ole32.dll");
    HMODULE automation = LoadSystemLibrary(L"oleaut32.dll");
    HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
    auto initialize = FindFunction<decltype(&CoInitialize)>(ole, "CoInitialize");
    resultFromObject = FindFunction<decltype(&LresultFromObject)>(oleacc, "LresultFromObject");
    standardObject =
        FindFunction<decltype(&CreateStdAccessibleObject)>(oleacc, "CreateStdAccessibleObject");
    allocString = FindFunction<decltype(&SysAllocString)>(automation, "SysAllocString");
    // The object is handed out through COM, which this thread joins once.
    ready = initialize && SUCCEEDED(initialize(nullptr)) && resultFromObject && standardObject &&
            allocString;
  }
};

// A function-local static, built at the first call and kept for the process, so the libraries are
// loaded and COM is joined only once.
Libraries& Lib() {
  static Libraries libraries;
  return libraries;
}

// CHILDID_SELF in a VT_I4 variant means the object itself; only such questions are answered from
// the reading, and any child is left to the standard object.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// What an object says differently from the system's own object for its window.
struct Reading {
  LONG role = -1;                        // the system's when negative
  const wchar_t* name = nullptr;         // the system's when null, or the window's text for a
  bool nameIsText = false;               // press-able control
  const wchar_t* description = nullptr;  // the system's when null
  UINT press = 0;                        // a "Press" default action posting this, when not 0
};

// The system's object for the window answers everything the reading leaves alone.
class Wrapped final : public IAccessible {
 public:
  // Takes over one reference to `standard`, given back in Release; refs_ starts at 1, the
  // creator's own reference.
  Wrapped(HWND control, IAccessible* standard, const Reading& reading)
      : control_(control), standard_(standard), reading_(reading) {}

  // IDispatch and IUnknown get the same pointer, since IAccessible derives from both; the
  // IDispatch methods below report no type information.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  // At zero the standard object is released before the wrapper deletes itself; the count is
  // returned from the local because the members are gone by then.
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      standard_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // A fixed name wins over the window text when both are set; the text is read into 128 units, so
  // a longer caption reaches the reader cut to its first 127 characters.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || (!reading_.name && !reading_.nameIsText))
      return standard_->get_accName(child, name);
    wchar_t text[128] = {};
    if (reading_.nameIsText) GetWindowTextW(control_, text, 128);
    *name = Lib().allocString(reading_.name ? reading_.name : text);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || reading_.role < 0) return standard_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = reading_.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!IsSelf(child) || !reading_.press) return standard_->get_accDefaultAction(child, action);
    *action = Lib().allocString(L"Press");
    return *action ? S_OK : E_OUTOFMEMORY;
  }
  // The press message goes to the parent with the control's dialog ID as wParam; E_FAIL when the
  // control has no parent or the post fails.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || !reading_.press) return standard_->accDoDefaultAction(child);
    // Posted: the press may open a box, and the reader's call must not wait for its answer.
    HWND parent = GetParent(control_);
    return parent && PostMessageW(parent, reading_.press,
                                  static_cast<WPARAM>(GetDlgCtrlID(control_)), 0)
               ? S_OK
               : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (!IsSelf(child) || !reading_.description) return standard_->get_accDescription(child, text);
    *text = Lib().allocString(reading_.description);
    return *text ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return standard_->get_accKeyboardShortcut(child, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return standard_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that only Release can delete the object.
  ~Wrapped() = default;

  LONG refs_ = 1;
  HWND control_;
  IAccessible* standard_;
  Reading reading_;
};

LRESULT Answer(HWND window, WPARAM wParam, LPARAM lParam, const Reading& reading) {
  // Comparing as LONG uses only the low 32 bits, so the negative OBJID_CLIENT matches whether
  // lParam arrives sign- or zero-extended; other object ids return 0 and get the default handling.
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return 0;
  Libraries& lib = Lib();
  if (!lib.ready) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(lib.standardObject(window, static_cast<LONG>(OBJID_CLIENT), __uuidof(IAccessible),
                                reinterpret_cast<void**>(&standard)))) {
    return 0;
  }
  auto* object = new Wrapped(window, standard, reading);
  // LresultFromObject takes its own reference for the client; the Release after it drops the one
  // from new, so the wrapper lives exactly as long as the client holds it, and is deleted at once
  // if the hand-out failed.
  LRESULT result = lib.resultFromObject(__uuidof(IAccessible), wParam, object);
  object->Release();
  return result;
}

}  // namespace

// A button read as a push button named by its caption, whose default action posts pressMessage to
// the parent.
LRESULT PushButtonObject(HWND control, WPARAM wParam, LPARAM lParam, UINT pressMessage) {
  Reading reading;
  reading.role = ROLE_SYSTEM_PUSHBUTTON;
  reading.nameIsText = true;
  reading.press = pressMessage;
  return Answer(control, wParam, lParam, reading);
}

// A window read as a dialog under the given fixed name; everything else comes from the system.
LRESULT DialogObject(HWND window, WPARAM wParam, LPARAM lParam, const wchar_t* name) {
  Reading reading;
  reading.role = ROLE_SYSTEM_DIALOG;
  reading.name = name;
  return Answer(window, wParam, lParam, reading);
}

// Only the description is replaced; role, name and actions stay the system's.
LRESULT DescribedObject(HWND control, WPARAM wParam, LPARAM lParam, const wchar_t* description) {
  Reading reading;
  reading.description = description;
  return Answer(control, wParam, lParam, reading);
}

}  // namespace vx::win

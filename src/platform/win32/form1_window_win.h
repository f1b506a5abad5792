#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/services.h"
#include "platform/win32/base_window_win.h"
#include "platform/win32/fonts_win.h"
#include "platform/win32/handles_win.h"
#include "platform/win32/services_win.h"
#include "platform/win32/splash_window_win.h"
#include "windows/form1.h"
#include "windows/layout.h"

namespace vx::win {

inline constexpr wchar_t kForm1Class[] = L"VextorinForm1";
inline constexpr int kText1Id = 101;
inline constexpr int kText2Id = 102;
inline constexpr int kCommand1Id = 103;
// The labels, the credit and the close glyph are windows too, drawn by the form: assistive
// technology names each field by the label before it and reads the credit and the glyph as
// buttons.
inline constexpr int kLabel1Id = 111;
inline constexpr int kLabel2Id = 112;
inline constexpr int kLabel3Id = 113;
inline constexpr int kLabel7Id = 117;
inline constexpr int kImage1Id = 118;

inline constexpr UINT_PTR kTimer1 = 1;
inline constexpr UINT_PTR kTrayRetryTimer = 2;
// Posted to the window: the interval's check once the focus has moved, and a reader's press.
inline constexpr UINT kValidateMessage = WM_APP + 1;
inline constexpr UINT kPressMessage = WM_APP + 2;

// The settings window: a borderless popup whose events go to Form1.
class Form1Window final : public WindowServices,
                          public BaseWindow<Form1Window>,
                          private TwipsScale {
 public:
  Form1Window(HINSTANCE instance, unsigned minuteMs);
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;
  ~Form1Window() override;

  // Creates the hidden window and its controls; Timer1 starts counting.
  bool Create(Form1& form);
  // Keyboard navigation between the fields while the window is shown.
  bool PreTranslate(MSG& msg);

  uint32_t NativeHandle() override;
  uint32_t IconHandle() override;
  int TwipsPerPixelX() override { return 1440 / dpi_; }
  int ScreenWidthTwips() override;
  bool Visible() override;
  void Show() override;
  void Hide() override;
  void ToFront() override;
  void SetWindowPos(int insertAfter, int x, int y, int cx, int cy, int flags) override;
  std::wstring Text(Field field) override;
  void SetText(Field field, std::wstring_view text) override;
  void SetLabel3(std::wstring_view caption) override;
  void PaintBackground(const std::vector<GradientBand>& bands) override;
  void EnableTimer1(bool enabled) override;
  void EnableTrayRetry(bool enabled) override;
  int ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) override;
  void ShowSplashModal() override;
  void UnloadSplash() override;
  void DestroyWindow() override;
  [[noreturn]] void EndProcess() override;

 private:
  struct Label {
    std::wstring caption;
    layout::Box box;
    HFONT font;
    COLORREF color;
    RECT rect;  // pixels, sized to the text
    HWND window;
  };

  friend class BaseWindow<Form1Window>;
  // Its last messages, after Form1 is gone, get the default handling.
  bool Ready() const { return form_ != nullptr; }
  static LRESULT CALLBACK FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PressableProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleField(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandlePressable(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  void Press(int id);
  HWND MakeLabel(Label& label, int id);
  HWND MakeChild(const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                 const layout::Box& box);
  void PrepareLook();
  void FitIntervalField(HDC dc);
  void SizeLabel(Label& label);
  void DrawLabels(HDC dc);
  void ShowTooltips(bool shown);
  void AddTooltip(HWND tool, const wchar_t* text);
  HWND FieldWindow(Field field) const { return field == Field::Text1 ? text1_ : text2_; }

  HINSTANCE instance_;
  unsigned minuteMs_;
  Form1* form_ = nullptr;
  HWND text1_ = nullptr, text2_ = nullptr, command1_ = nullptr, tooltip_ = nullptr;
  HWND lastFocus_ = nullptr;
  WNDPROC editProc_ = nullptr;
  WNDPROC staticProc_ = nullptr;
  HMODULE commonControls_ = nullptr;
  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
  UINT taskbarCreated_ = 0;
  bool settingText_ = false;
  bool shownOnce_ = false;
  GdiObject<HFONT> labelFont_, creditFont_, fieldFont_, intervalFont_;
  GdiObject<HBITMAP> closeGlyph_;
  GdiObject<HBITMAP> surface_;  // the persistent background
  Label label1_, label2_, label3_, label7_;
  RECT image1_{};
  HWND image1Window_ = nullptr;
  std::unique_ptr<SplashWindowWin> splash_;
};

}  // namespace vx::win

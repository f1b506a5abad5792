#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/minutes.h"
#include "platform/services.h"
#include "tray/module1.h"
#include "windows/launcher_state.h"

namespace vx {

inline constexpr int kWmLButtonDown = 513;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;

extern const wchar_t kCredit[];
extern const wchar_t kContact[];

// Bands of the settings window's background for a screen `screenWidthTwips` wide.
std::vector<GradientBand> GradientBands(int screenWidthTwips);

// A band as the window paints it: pixels, right and bottom excluded.
struct PixelBox {
  int left, top, right, bottom;
  uint32_t color;  // 0x00BBGGRR
};
// The bands in a client area of width x height pixels: 255 units to the inner height, the
// 2-pixel pen drawn inside each box (so each band overlaps the one above), nothing outside.
std::vector<PixelBox> BandBoxes(const std::vector<GradientBand>& bands, int width, int height);

// The unit label for the interval field's text: only the exact text "1" is one minute.
std::wstring UnitLabel(std::wstring_view intervalText);

// The settings window: owner of the launcher state, the tray icon and the minute timer.
class Form1 final : public ShowRequests {
 public:
  explicit Form1(Platform& platform);
  // The launcher that runs the command, set before Load.
  void SetRunner(CommandRunner& runner) { runner_ = &runner; }

  // Start-up and shutdown.
  void Load();
  void Unload();

  // Events raised by the window engine.
  void Timer1Timer();
  // The tray icon's notification as the shell sends it: the mouse message as an X in pixels,
  // read here in the window's scale of the moment.
  void MouseMove(int xPixels);
  // A later start in this folder asks for the window: shown as a click shows it, or brought
  // to the front when it is up already. One that comes during start-up waits for its end.
  void ShowRequested() override;
  void Activate();
  void Command1Click();
  void Text1KeyPress(int key);
  // A key pressed anywhere in the window: Escape puts it away.
  void KeyDown(int key);
  // The window manager's close (Alt+F4, a title bar's button): put away like Escape, never quit.
  void QueryUnload();
  void Text1Change();
  void Text2Change();
  // False when the text was rejected and replaced by "15".
  bool Text2Validate();
  // The focus is leaving the interval field: its check is due once the move is done, or before
  // OK acts on the text, whichever comes first.
  void Text2FocusLeaving();
  // The move is done: checked when the focus went to another control of this window, dropped
  // when it left the window (a box, another program).
  void Text2FocusMoved(bool toThisWindow);
  void Label7Click();
  void Image1Click();
  // Removes the icon and ends the process; the one way out.
  [[noreturn]] void Quit();
  void TaskbarCreated();
  void TrayRetryTimer();

  LauncherState& launcherState() { return launcher_; }
  Module1& module1() { return module1_; }

 private:
  void Reveal();
  int BoxOnTop(std::wstring_view prompt, int style, std::wstring_view title);
  void AddIcon();
  void ReportSettingsProblem(const std::wstring& what, const std::wstring& reason);
  // Hides without saving; the fields go back to the texts in use.
  void Cancel();
  // A text set by the program raises the field's Change once, as a typed one does.
  void SetField(Field field, std::wstring_view text);
  void KeepTextsInUse(std::wstring text1, std::wstring text2);

  Platform& p_;
  LauncherState launcher_;
  CommandRunner* runner_ = nullptr;
  Module1 module1_;
  bool scalePixels_ = false;
  bool trayPhaseDone_ = false;  // the icon waits for the settings it shows
  bool unloaded_ = false;
  bool loaded_ = false;
  bool showRequested_ = false;  // asked for while loading
  bool validatePending_ = false;
  std::wstring text1InUse_,
      text2InUse_ = kDefaultIntervalText;  // what the fields held at the last load or OK
};

}  // namespace vx

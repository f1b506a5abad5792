/*
 * Handles the settings window's events. OK reads both fields, checks the command against the code
 * page, applies the interval to the launcher state, saves the file and updates the tray tip, while
 * Escape or the window's close puts the window away and restores the texts in use. Interval
 * checking is deferred through validatePending_, and show requests that arrive before loading
 * finishes wait in showRequested_. Message boxes drop the window's topmost state while they are
 * up, and once its phase is done the tray icon is added again on a new taskbar or a retry tick.
 */
#include "windows/form1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "settings/interval.h"
#include "settings/settings_file.h"

namespace vx {

namespace {

uint32_t Rgb(int r, int g, int b) {
  // Each channel is clamped to 0..255, so the blue of 355 - i in GradientBands stays 255 for the
  // first 101 bands and then falls to 100 at band 255.
  auto clamp = [](int c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

// "x (U+0078), y (U+0079)": the code point too, since a missing font shows only a box.
std::wstring NameCharacters(std::wstring_view characters) {
  std::wstring named;
  for (size_t i = 0; i < characters.size(); ++i) {
    uint32_t code = static_cast<uint32_t>(characters[i]);
    size_t length = 1;
    // Outside the basic plane a character is two UTF-16 units on Windows.
    uint32_t next = i + 1 < characters.size() ? static_cast<uint32_t>(characters[i + 1]) : 0;
    if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 &&
        next <= 0xDFFF) {
      // For U+1F600, held as D83D DE00: 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600, and the pair
      // is named as one character.
      code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
      length = 2;
    }
    std::wstring hex;
    // Pads to at least four hex digits, so 'x' reads U+0078, while longer code points keep all of
    // their digits.
    for (uint32_t rest = code; rest != 0 || hex.size() < 4; rest >>= 4) {
      hex.insert(hex.begin(), L"0123456789ABCDEF"[rest & 0xF]);
    }
    if (!named.empty()) named += L", ";
    named += std::wstring(characters.substr(i, length)) + L" (U+" + hex + L")";
    i += length - 1;
  }
  return named;
}

}  // namespace

const wchar_t kCredit[] = L"\u00a9 Vextorin project";
const wchar_t kContact[] = L"Contact: the Vextorin project";

std::vector<GradientBand> GradientBands(int screenWidthTwips) {
  std::vector<GradientBand> bands;
  bands.reserve(256);
  for (int i = 0; i <= 255; ++i) {
    // Band i runs from unit i - 1 to unit i across the whole screen width.
    bands.push_back({0, i, screenWidthTwips, i - 1, Rgb(0, 50, 355 - i)});
  }
  return bands;
}

std::vector<PixelBox> BandBoxes(const std::vector<GradientBand>& bands, int width, int height) {
  auto rowOf = [height](int unit) {
    return static_cast<int>(std::lround(unit * static_cast<double>(height) / 255.0));
  };
  std::vector<PixelBox> boxes;
  boxes.reserve(bands.size());
  for (const GradientBand& band : bands) {
    // With height 510, band 10 spans units 9..10, so its top is row 18 and its bottom row 21; the
    // first band's unit -1 maps to -2 and is clamped to row 0.
    int top = std::clamp(rowOf(std::min(band.y1, band.y2)), 0, height);
    int bottom = std::min(std::max(top + 2, rowOf(std::max(band.y1, band.y2)) + 1), height);
    int left = std::max(std::min(band.x1, band.x2), 0);
    int right = std::min(std::max(band.x1, band.x2), width);
    if (left < right && top < bottom) boxes.push_back({left, top, right, bottom, band.color});
  }
  return boxes;
}

std::wstring UnitLabel(std::wstring_view intervalText) {
  // Only the exact text "1" passes 1 to MinuteWord; " 1" or "1.0" passes 0.
  return std::wstring(MinuteWord(intervalText == L"1" ? 1 : 0));
}

Form1::Form1(Platform& platform) : p_(platform), module1_(platform.tray, platform.ansi) {}

void Form1::Timer1Timer() {
  if (runner_) runner_->Tick();
}

void Form1::MouseMove(int xPixels) {
  // Until the first Activate, the X is scaled by twips per pixel and compared with 513 scaled the
  // same way; afterwards it is compared with 513 itself.
  int perPixel = scalePixels_ ? 1 : p_.window.TwipsPerPixelX();
  int x = xPixels * perPixel;
  if (x != kWmLButtonDown * perPixel) return;
  Reveal();
}

void Form1::Reveal() {
  if (p_.window.Visible()) {
    // Perhaps behind another program: a click on the rocket is asking for it.
    p_.window.ToFront();
    return;
  }
  p_.window.SetLabel3(MinuteWord(launcher_.IntervalMinutes));
  p_.window.Show();
  p_.window.SetWindowPos(kHwndTopmost, 0, 0, 0, 0, kSwpNosizeNomove);
}

void Form1::ShowRequested() {
  if (unloaded_) return;
  if (!loaded_) {
    showRequested_ = true;
    return;
  }
  Reveal();
}

void Form1::Activate() {
  scalePixels_ = true;
  p_.window.PaintBackground(GradientBands(p_.window.ScreenWidthTwips()));
}

void Form1::Command1Click() {
  // The interval is checked before OK acts on it; a rejected value is shown first.
  if (validatePending_) {
    validatePending_ = false;
    if (!Text2Validate()) return;
  }
  std::wstring command = TrimSpaces(p_.window.Text(Field::Text1));
  // The file and the shell take the code page's bytes: a character it lacks would silently
  // become '?', and the command would no longer be the one typed.
  std::wstring lost = p_.ansi.Unrepresentable(command);
  if (!lost.empty()) {
    BoxOnTop(L"The command holds characters that cannot be saved or run on this system: " +
                 NameCharacters(lost) + L"\n\nNothing was changed.",
             kBoxWarning, L"Vextorin");
    return;
  }
  launcher_.CommandLine = std::move(command);
  std::wstring intervalText = p_.window.Text(Field::Text2);
  // Stored as typed, so that a later Cancel restores exactly these texts.
  KeepTextsInUse(p_.window.Text(Field::Text1), intervalText);
  int16_t before = launcher_.IntervalMinutes;
  // A text that was never checked and does not convert falls back to the default minutes.
  launcher_.IntervalMinutes = ConvertIntervalText(intervalText).value_or(kDefaultIntervalMinutes);
  p_.window.Hide();
  IoResult saved = SaveSettings(p_.files, p_.ansi, p_.window.Text(Field::Text1), intervalText);
  p_.window.EnableTimer1(false);
  p_.window.EnableTimer1(true);
  // The tip and the menu line change only when the minutes do.
  if (launcher_.IntervalMinutes != before) {
    module1_.ChangeTip(TrayTip(launcher_.IntervalMinutes));
    module1_.ShowInterval(launcher_.IntervalMinutes);
  }
  if (!saved.ok) {
    ReportSettingsProblem(
        L"Could not save the settings to \"" + p_.files.FullPath(kSettingsFile) + L"\".",
        saved.reason + L"\n\nThe new settings are in use until Vextorin ends.");
  }
}

void Form1::Text1KeyPress(int key) {
  if (key == kKeyEnter) Command1Click();
}

void Form1::KeyDown(int key) {
  if (key == kKeyEscape) Cancel();
}

void Form1::QueryUnload() { Cancel(); }

void Form1::Cancel() {
  // When the window is hidden already there is nothing to put away, so closing a hidden window
  // changes no field.
  if (!p_.window.Visible()) return;
  p_.window.Hide();
  // The edit is thrown away, so an interval that would not pass is not checked.
  validatePending_ = false;
  SetField(Field::Text1, text1InUse_);
  SetField(Field::Text2, text2InUse_);
}

void Form1::KeepTextsInUse(std::wstring text1, std::wstring text2) {
  text1InUse_ = std::move(text1);
  text2InUse_ = std::move(text2);
}

void Form1::Text1Change() { launcher_.ErrorShown = false; }

void Form1::Text2Change() { p_.window.SetLabel3(UnitLabel(p_.window.Text(Field::Text2))); }

bool Form1::Text2Validate() {
  if (IsIntervalText(p_.window.Text(Field::Text2))) return true;
  BoxOnTop(L"Value for interval must be between 1 and 1440", kBoxWarning, L"Invalid Interval");
  SetField(Field::Text2, kDefaultIntervalText);
  return false;
}

void Form1::Text2FocusLeaving() { validatePending_ = true; }

void Form1::Text2FocusMoved(bool toThisWindow) {
  if (!validatePending_) return;
  validatePending_ = false;
  if (toThisWindow) Text2Validate();
}

void Form1::SetField(Field field, std::wstring_view text) {
  // An equal text raises no Change, just as a field whose text did not move raises none.
  if (p_.window.Text(field) == text) return;
  p_.window.SetText(field, text);
  if (field == Field::Text1) Text1Change();
  if (field == Field::Text2) Text2Change();
}

void Form1::Label7Click() {
  BoxOnTop(std::wstring(kCredit) + L"\n\n        " + kContact, kBoxInformation, L"Vextorin v1.1");
}

void Form1::Image1Click() {
  int answer = BoxOnTop(L"Are you sure you want to quit Vextorin ?", kBoxQuestionYesNoDefaultNo,
                        L"Quit Vextorin ?");
  if (answer == kBoxYes) Quit();
}

void Form1::Quit() {
  Unload();
  p_.window.DestroyWindow();
  p_.window.EndProcess();
  // Not reached; a virtual call does not carry [[noreturn]] to the compiler.
  std::abort();
}

int Form1::BoxOnTop(std::wstring_view prompt, int style, std::wstring_view title) {
  // A topmost window would cover its own box.
  p_.window.SetWindowPos(kHwndNotopmost, 0, 0, 0, 0, kSwpNosizeNomove);
  int answer = p_.window.ShowMessageBox(prompt, style, title);
  // The window goes back on top after the box closes, whatever the answer.
  p_.window.SetWindowPos(kHwndTopmost, 0, 0, 0, 0, kSwpNosizeNomove);
  return answer;
}

void Form1::ReportSettingsProblem(const std::wstring& what, const std::wstring& reason) {
  p_.window.ShowMessageBox(what + L"\n\n" + reason, kBoxWarning, L"Vextorin");
}

void Form1::AddIcon() {
  bool added = module1_.AddTrayIcon(p_.window.NativeHandle(), p_.window.IconHandle(),
                                    TrayTip(launcher_.IntervalMinutes));
  // The retry timer is enabled only when the add failed.
  p_.window.EnableTrayRetry(!added);
  if (added) module1_.ShowInterval(launcher_.IntervalMinutes);
}

void Form1::TaskbarCreated() {
  // Ignored until the tray phase is done, and again after unloading.
  if (trayPhaseDone_ && !unloaded_) AddIcon();
}

void Form1::TrayRetryTimer() {
  if (trayPhaseDone_ && !unloaded_) AddIcon();
}

}  // namespace vx

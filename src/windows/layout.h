#pragma once

#include <cstdint>

// What the two windows look like, for every adapter that draws them and for the benchmark's
// yardsticks that must look the same. Boxes are in twips (1/1440 inch); colours 0x00BBGGRR.
namespace vx::layout {

struct Box {
  int left, top, width, height;
  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
};

struct Face {
  const wchar_t* name;
  double points;
  bool bold;
};

namespace form1 {

inline constexpr int kWidth = 6255;
inline constexpr int kHeight = 1335;
// Never drawn (there is no title bar); it names the window for the window manager.
inline constexpr wchar_t kCaption[] = L"Vextorin v1.0 - \u00a9 Vextorin project";

inline constexpr Box kLabel1{165, 120, 2520, 360};
inline constexpr Box kText1{165, 480, 5925, 285};
inline constexpr Box kLabel2{165, 840, 1995, 360};
inline constexpr Box kText2{2272, 885, 495, 285};
inline constexpr Box kLabel3{2880, 840, 1110, 360};
inline constexpr Box kCommand1{5535, 863, 555, 315};
inline constexpr Box kLabel7{4620, 90, 1245, 150};
inline constexpr Box kImage1{5970, 60, 240, 210};

inline constexpr wchar_t kLabel1Caption[] = L"Command to run :";
inline constexpr wchar_t kLabel2Caption[] = L"Time interval :";
inline constexpr wchar_t kCommand1Caption[] = L"OK";
inline constexpr int kText2MaxLength = 4;

inline constexpr wchar_t kCommand1Tip[] = L"Update & Save";
inline constexpr wchar_t kLabel7Tip[] = L"About";
inline constexpr wchar_t kImage1Tip[] = L"Exit";
// What a screen reader calls the credit and the close glyph, which show no text of their own.
inline constexpr wchar_t kLabel7Name[] = L"About Vextorin";
inline constexpr wchar_t kImage1Name[] = L"Quit Vextorin";
// What a screen reader calls the window (a dialog), and what it says of the interval field
// besides its label's name.
inline constexpr wchar_t kReadName[] = L"Vextorin settings";
inline constexpr wchar_t kText2Description[] = L"in minutes";

inline constexpr Face kLabelFace{L"MS Sans Serif", 13.5, true};
inline constexpr Face kFieldFace{L"MS Sans Serif", 8.25, false};
inline constexpr Face kCreditFace{L"MS Serif", 6, false};
inline constexpr uint32_t kLabelColor = 0x800000;   // navy
inline constexpr uint32_t kCreditColor = 0x808080;  // grey

}  // namespace form1

namespace splash {

inline constexpr int kWidth = 5070;
inline constexpr int kHeight = 885;
inline constexpr wchar_t kCaption[] = L"Form2";

inline constexpr Box kPicIcon{0, 202, 480, 480};
inline constexpr Box kPicture1{4590, 202, 480, 480};
inline constexpr Box kLblTitle{600, 60, 3870, 720};
inline constexpr Box kLabel1{893, 630, 3285, 240};

inline constexpr wchar_t kTitle[] = L"Vextorin";
inline constexpr wchar_t kLine[] = L"- Starting Minimized to Taskbar Icon -";
inline constexpr Face kTitleFace{L"Comic Sans MS", 20.25, true};
inline constexpr Face kLineFace{L"MS Sans Serif", 9.75, false};
inline constexpr uint32_t kTextColor = 0x404040;  // dark grey

}  // namespace splash

}  // namespace vx::layout

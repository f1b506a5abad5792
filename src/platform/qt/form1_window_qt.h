#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/qt/splash_window_qt.h"
#include "platform/services.h"
#include "windows/form1.h"
#include "windows/layout.h"

namespace vx::qt {

// A Windows face by name, with the stand-ins Linux has for it.
QFont Font(const layout::Face& face, QFont::StyleHint hint);
// A colour written 0x00BBGGRR.
QColor ColorOf(uint32_t bbggrr);

// The rocket in the sizes the tray and the windows ask for.
QIcon RocketIcon();
// The splash's upright rocket with two side boosters.
QPixmap BoosterPicture();
// The settings window's close glyph, a black x on a raised grey button face.
QPixmap ClosePicture();

// The settings window: a borderless tool window whose events go to Form1.
class Form1Window final : public QWidget, public WindowServices {
 public:
  explicit Form1Window(int minuteMs);
  ~Form1Window() override;

  // Builds the hidden window and its controls; Timer1 starts counting.
  void Create(Form1& form);
  // The tray icon was clicked, or a desktop activated the item: the shell's callback.
  void TrayActivated();
  // The icon menu's "Quit Vextorin...": the close glyph's question.
  void QuitAsked();
  // A tray host came, or came back, as Windows' taskbar announces itself.
  void TrayHostAppeared();

  uint32_t NativeHandle() override;
  uint32_t IconHandle() override { return 1; }
  int TwipsPerPixelX() override { return 1440 / dpi_; }
  int ScreenWidthTwips() override;
  // A window the desktop minimised is out of sight: the next click must bring it back.
  bool Visible() override { return isVisible() && !isMinimized(); }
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

  // For the adapter's own tests.
  QLineEdit* text1() { return text1_; }
  QLineEdit* text2() { return text2_; }
  QPushButton* command1() { return command1_; }
  QLabel* label(int number);
  QLabel* image1() { return image1_; }
  SplashWindowQt* splash() { return splash_.get(); }
  // Whether the window was last asked to stay above the others.
  bool keptAbove() const { return above_; }
  int Px(int twips) const { return (twips * dpi_ + 720) / 1440; }
  QRect PxRect(const layout::Box& box) const {
    return QRect(Px(box.left), Px(box.top), Px(box.width), Px(box.height));
  }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLabel* MakeLabel(const QString& caption, const layout::Box& box, const QFont& font, QColor color,
                    QLabel* made = nullptr);
  void BuildControls();
  QLineEdit* FieldWidget(Field field) const { return field == Field::Text1 ? text1_ : text2_; }

  int minuteMs_;
  int dpi_ = 96;
  Form1* form_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLabel *label1_ = nullptr, *label2_ = nullptr, *label3_ = nullptr, *label7_ = nullptr;
  QLabel* image1_ = nullptr;
  QTimer timer1_, trayRetry_;
  QPixmap surface_;                       // the persistent background
  std::wstring texts_[2] = {L"", L"15"};  // the fields' texts before the controls are made
  std::wstring label3Caption_ = L"minutes";
  bool shownOnce_ = false;
  bool above_ = false;
  bool painting_ = false;
  std::unique_ptr<SplashWindowQt> splash_;
};

}  // namespace vx::qt

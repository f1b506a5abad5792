#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/qt/art_qt.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/splash_window_qt.h"
#include "platform/services.h"
#include "windows/form1.h"
#include "windows/layout.h"

namespace vx::qt {

inline QString ToQ(std::wstring_view text) { return QString::fromStdWString(std::wstring(text)); }

// The settings window: a borderless tool window whose events go to Form1.
class Form1Window final : public QWidget, public WindowServices, public TwipsScale {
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
  void GiveKeyboardBack(QWidget* control);
  QLineEdit* FieldWidget(Field field) const { return field == Field::Text1 ? text1_ : text2_; }

  int minuteMs_;
  Form1* form_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLabel *label1_ = nullptr, *label2_ = nullptr, *label3_ = nullptr, *label7_ = nullptr;
  QLabel* image1_ = nullptr;
  QTimer timer1_, trayRetry_;
  QPixmap surface_;  // the persistent background
  // The fields' texts and the unit before the controls are made.
  std::wstring texts_[2] = {L"", kDefaultIntervalText};
  std::wstring label3Caption_ = UnitLabel(kDefaultIntervalText);
  bool shownOnce_ = false;
  bool above_ = false;
  bool painting_ = false;
  std::unique_ptr<SplashWindowQt> splash_;
};

}  // namespace vx::qt

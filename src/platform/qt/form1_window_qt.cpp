#include "platform/qt/form1_window_qt.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/qt/accessible_qt.h"
#include "platform/qt/desktop_qt.h"

namespace vx::qt {

namespace {

namespace look = layout::form1;

}  // namespace

Form1Window::Form1Window(int minuteMs)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      TwipsScale(ScreenDpi()),
      minuteMs_(minuteMs) {}

Form1Window::~Form1Window() { form_ = nullptr; }

QLabel* Form1Window::MakeLabel(const QString& caption, const layout::Box& box, const QFont& font,
                               QColor color, QLabel* made) {
  QLabel* label = made ? made : new QLabel(this);
  label->setText(caption);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setTextFormat(Qt::PlainText);
  label->move(Px(box.left), Px(box.top));
  label->adjustSize();  // sizes to its text
  return label;
}

void Form1Window::Create(Form1& form) {
  form_ = &form;
  setWindowTitle(ToQ(look::kCaption));
  ReadAsDialog(*this, ToQ(look::kReadName));
  setWindowIcon(RocketIcon());
  setFixedSize(Px(look::kWidth), Px(look::kHeight));
  setAttribute(Qt::WA_OpaquePaintEvent);

  timer1_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer1_, &QTimer::timeout, [this] {
    if (form_) form_->Timer1Timer();
  });
  QObject::connect(&trayRetry_, &QTimer::timeout, [this] {
    if (form_) form_->TrayRetryTimer();
  });
  timer1_.start(minuteMs_);
}

// The controls, their fonts and the close glyph wait for the first reveal: a program that is
// never shown starts faster and smaller without them. Until then the texts live here.
void Form1Window::BuildControls() {
  if (text1_) return;
  QFont labelFont = Font(look::kLabelFace, QFont::SansSerif);
  QFont fieldFont = Font(look::kFieldFace, QFont::SansSerif);
  QColor labelColor = ColorOf(look::kLabelColor);
  label1_ = MakeLabel(ToQ(look::kLabel1Caption), look::kLabel1, labelFont, labelColor);
  label2_ = MakeLabel(ToQ(look::kLabel2Caption), look::kLabel2, labelFont, labelColor);
  label3_ = MakeLabel(ToQ(label3Caption_), look::kLabel3, labelFont, labelColor);
  // The credit and the close glyph answer a click, and a screen reader's press, as buttons.
  label7_ = MakeLabel(ToQ(kCredit), look::kLabel7, Font(look::kCreditFace, QFont::Serif),
                      ColorOf(look::kCreditColor),
                      new PressableLabel(
                          ToQ(look::kLabel7Name),
                          [this] {
                            if (form_) form_->Label7Click();
                          },
                          this));
  label7_->setCursor(Qt::WhatsThisCursor);
  label7_->setToolTip(ToQ(look::kLabel7Tip));

  // Creation order is the focus order.
  text1_ = new QLineEdit(ToQ(texts_[0]), this);
  text1_->setGeometry(PxRect(look::kText1));
  text2_ = new QLineEdit(this);
  text2_->setMaxLength(look::kText2MaxLength);
  text2_->setText(ToQ(texts_[1]));
  text2_->setGeometry(PxRect(look::kText2));
  text2_->setAlignment(Qt::AlignCenter);
  text2_->setAccessibleDescription(ToQ(look::kText2Description));
  ReadFieldOurselves(*text1_);
  ReadFieldOurselves(*text2_);
  command1_ = new QPushButton(ToQ(look::kCommand1Caption), this);
  command1_->setGeometry(PxRect(look::kCommand1));
  command1_->setToolTip(ToQ(look::kCommand1Tip));
  for (QWidget* control : {static_cast<QWidget*>(text1_), static_cast<QWidget*>(text2_),
                           static_cast<QWidget*>(command1_)}) {
    control->setFont(fieldFont);
    control->show();
  }

  image1_ = new PressableLabel(
      ToQ(look::kImage1Name),
      [this] {
        if (form_) form_->Image1Click();
      },
      this);
  image1_->setGeometry(PxRect(look::kImage1));
  image1_->setPixmap(ClosePicture().scaled(Px(look::kImage1.width), Px(look::kImage1.height)));
  image1_->setToolTip(ToQ(look::kImage1Tip));
  // Each field is named by its label, as a screen reader reads it.
  label1_->setBuddy(text1_);
  label2_->setBuddy(text2_);
  for (QLabel* label : {label1_, label2_, label3_, label7_, image1_}) label->show();

  QObject::connect(text1_, &QLineEdit::textEdited, [this] {
    if (form_) form_->Text1Change();
  });
  QObject::connect(text2_, &QLineEdit::textEdited, [this] {
    if (form_) form_->Text2Change();
  });
  QObject::connect(text1_, &QLineEdit::returnPressed, [this] {
    if (form_) form_->Text1KeyPress(kKeyEnter);
  });
  QObject::connect(command1_, &QPushButton::clicked, [this] {
    if (form_) form_->Command1Click();
  });
  text2_->installEventFilter(this);
}

QLabel* Form1Window::label(int number) {
  switch (number) {
    case 1:
      return label1_;
    case 2:
      return label2_;
    case 3:
      return label3_;
    default:
      return label7_;
  }
}

uint32_t Form1Window::NativeHandle() { return static_cast<uint32_t>(winId()); }

int Form1Window::ScreenWidthTwips() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return (screen ? screen->geometry().width() : 1024) * TwipsPerPixelX();
}

void Form1Window::Show() {
  BuildControls();
  if (!shownOnce_) move(Centred(size()));
  // Every show from hidden, not only the first: a window manager drops the state of a window
  // put away (Openbox does), so shown again it would come up in the taskbar.
  if (!isVisible()) {
    KeepOffTaskbar(*this);
    KeepAbove(*this, above_);
  }
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  // The tray click gives us the right to come to the front.
  activateWindow();
  // Shown again within moments of a hide, the window is still Qt's focus window (Qt waits a
  // while for the X focus to come back) but no longer its active one, and the X focus that
  // comes back changes nothing Qt would report: the fields would then take clicks without
  // their focus events, and a move off the interval would go unchecked.
  if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow()) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(this);
    QT_WARNING_POP
  }
  if (!shownOnce_) {
    shownOnce_ = true;
    text1_->setFocus();
  }
}

void Form1Window::ToFront() {
  // A Wayland compositor gives the keyboard to no window that asks for it: Qt's Wayland
  // platform cannot ask, and sway only marks an XWayland window that asks as urgent. A window
  // shown afresh gets it on both.
  if (QGuiApplication::platformName() == QLatin1String("wayland") ||
      qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
    hide();
    Show();
    return;
  }
  raise();
  activateWindow();
}

void Form1Window::Hide() {
  hide();
  // Every activation paints the background afresh, so a hidden window needs no surface.
  surface_ = QPixmap();
}

void Form1Window::SetWindowPos(int insertAfter, int, int, int, int, int) {
  above_ = insertAfter == kHwndTopmost;
  if (KeepAbove(*this, above_)) return;
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, above_);
}

std::wstring Form1Window::Text(Field field) {
  if (!text1_) return texts_[field == Field::Text1 ? 0 : 1];
  return FieldWidget(field)->text().toStdWString();
}

void Form1Window::SetText(Field field, std::wstring_view text) {
  if (!text1_) {
    texts_[field == Field::Text1 ? 0 : 1] = text;
    return;
  }
  // Only what the user types raises the field's Change here (textEdited); Form1 raises its own
  // for its writes.
  QString value = ToQ(text);
  if (FieldWidget(field)->text() != value) FieldWidget(field)->setText(value);
}

void Form1Window::SetLabel3(std::wstring_view caption) {
  label3Caption_ = caption;
  if (!label3_) return;
  label3_->setText(ToQ(caption));
  label3_->adjustSize();
}

void Form1Window::EnableTimer1(bool enabled) {
  if (enabled) {
    timer1_.start(minuteMs_);
  } else {
    timer1_.stop();
  }
}

void Form1Window::EnableTrayRetry(bool enabled) {
  // Only an XEmbed tray comes unannounced; without X the one tray there can be is a watcher on
  // the bus, whose coming TrayHostAppeared reports. No wake-ups for nothing while idle.
  if (enabled && QGuiApplication::platformName() == QLatin1String("xcb")) {
    trayRetry_.start(static_cast<int>(kTrayRetryMs));
  } else {
    trayRetry_.stop();
  }
}

void Form1Window::ShowSplashModal() {
  splash_ = std::make_unique<SplashWindowQt>(dpi_);
  splash_->RunModal();
}

void Form1Window::UnloadSplash() {
  if (splash_) splash_->splash().Unload();
  splash_.reset();
}

void Form1Window::DestroyWindow() {
  form_ = nullptr;
  hide();
}

void Form1Window::EndProcess() {
  // At once, as the process end it stands for: no event runs after it. The X server and the
  // bus drop what we held, the tray icon with it.
  ::_exit(0);
}

}  // namespace vx::qt

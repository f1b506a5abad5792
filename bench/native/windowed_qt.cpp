// The fair yardstick for the native program's memory once its window has been used: the bare Qt
// tray program plus a window like the product's (the same size, labels in the same faces, two
// fields, a button, the close picture, tooltips and a painted background), built on the first
// left click on the icon, as the product builds its controls, and hidden by Enter or the button.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "bare_tray_qt.h"
#include "look_qt.h"
#include "qt_art.h"

namespace {

namespace look = vx::layout::form1;

// The product-like window, made empty and centred when constructed; its labels, fields, button and
// close picture are created only on the first Reveal, so before the first click the program holds
// just the bare tray and this empty widget.
class Window : public QWidget {
 public:
  Window() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Windowed"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Px(look::kWidth), Px(look::kHeight));
    // Centred on the primary screen from the fixed pixel size, e.g. a 1920 px wide screen and a
    // 400 px window give x = (1920 - 400) / 2 = 760.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2,
         screen.y() + (screen.height() - height()) / 2);
  }

  void Reveal() {
    // text1_ doubles as the built flag: it stays null until Build, and hide never deletes the
    // controls, so every later reveal reuses them.
    if (!text1_) Build();
    show();
    // Raising and activating put the reshown window above others and give it the focus, as it
    // appears from a tray click.
    raise();
    activateWindow();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // surface_ starts as a null pixmap, so the first paint renders the gradient once; with the
    // fixed size it is never rebuilt, and the full-size pixmap covers every pixel as
    // WA_OpaquePaintEvent requires.
    if (surface_.size() != size()) {
      surface_ = QPixmap(size());
      QPainter painter(&surface_);
      QLinearGradient gradient(0, 0, 0, height());
      gradient.setColorAt(0, QColor(0, 50, 255));
      gradient.setColorAt(1, QColor(0, 0, 80));
      painter.fillRect(rect(), gradient);
    }
    QPainter(this).drawPixmap(0, 0, surface_);
  }

 private:
  // Each label is parented to the window, which then owns it; only the box's top-left is used, and
  // adjustSize fits the label to its text and font.
  void Label(const wchar_t* text, const vx::layout::Box& box, const vx::layout::Face& face,
             uint32_t color, const QString& standIn) {
    auto* label = new QLabel(QString::fromWCharArray(text), this);
    label->setFont(YardstickFont(face, standIn));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, YardstickColor(color));
    label->setPalette(palette);
    label->move(Px(box.left), Px(box.top));
    label->adjustSize();
    label->show();
  }

  void Build() {
    QString sans = QStringLiteral("Liberation Sans");
    Label(look::kLabel1Caption, look::kLabel1, look::kLabelFace, look::kLabelColor, sans);
    Label(look::kLabel2Caption, look::kLabel2, look::kLabelFace, look::kLabelColor, sans);
    Label(L"minutes", look::kLabel3, look::kLabelFace, look::kLabelColor, sans);
    Label(L"\u00a9 Vextorin project", look::kLabel7, look::kCreditFace, look::kCreditColor,
          QStringLiteral("Liberation Serif"));
    QFont fieldFont = YardstickFont(look::kFieldFace, sans);
    text1_ = new QLineEdit(this);
    text1_->setGeometry(PxRect(look::kText1));
    auto* text2 = new QLineEdit(QStringLiteral("15"), this);
    text2->setGeometry(PxRect(look::kText2));
    text2->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(QString::fromWCharArray(look::kCommand1Caption), this);
    ok->setGeometry(PxRect(look::kCommand1));
    ok->setToolTip(QString::fromWCharArray(look::kCommand1Tip));
    // Controls created after the window is already visible are not shown by Qt on their own, so
    // each gets the field font and an explicit show.
    for (QWidget* control :
         {static_cast<QWidget*>(text1_), static_cast<QWidget*>(text2), static_cast<QWidget*>(ok)}) {
      control->setFont(fieldFont);
      control->show();
    }
    auto* close = new QLabel(this);
    close->setGeometry(PxRect(look::kImage1));
    // The close picture is stretched to its box's pixel size.
    close->setPixmap(
        QPixmap::fromImage(BarePicture(vx::qt::kClose, vx::qt::kCloseWidth, vx::qt::kCloseHeight))
            .scaled(Px(look::kImage1.width), Px(look::kImage1.height)));
    close->setToolTip(QString::fromWCharArray(look::kImage1Tip));
    close->show();
    // Enter in the first field and the button both only hide the window, so the next left click on
    // the icon reveals it again.
    QObject::connect(text1_, &QLineEdit::returnPressed, this, &QWidget::hide);
    QObject::connect(ok, &QPushButton::clicked, this, &QWidget::hide);
  }

  QLineEdit* text1_ = nullptr;
  QPixmap surface_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Window window;
  // The window lives in main for the whole event loop; a click while it is shown does nothing.
  return RunBareTray(QStringLiteral("Windowed (Interval: 1 minute)"), [&window] {
    if (!window.isVisible()) window.Reveal();
  });
}

#include "platform/qt/form1_window_qt.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "app/launcher.h"
#include "in_folder.h"
#include "platform/qt/services_qt.h"
#include "tray_host.h"
#include "windows/form1.h"

namespace vx::qt {
namespace {

struct BoxSeen {
  int count = 0;
  QString title, text;
  bool noPreselected = false;
};

// Answers the next message box as a user would, once it is up, and notes what it said.
// Returns the watch, so a test that expects no box can stop it.
QTimer* AnswerNextBox(BoxSeen& seen, QMessageBox::StandardButton button) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    ++seen.count;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.noPreselected = box->defaultButton() == box->button(QMessageBox::No);
    box->button(button)->click();
  });
  poll->start(10);
  return poll;
}

// The real window, tray and services in a folder of their own; the settings file lives there.
class Form1WindowTest : public test::InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    form_.SetRunner(launcher_);
    window_.Create(form_);
    module1().AddTrayIcon(0, 1, TrayTip(15));
  }
  void TearDown() override {
    form_.Unload();
    window_.hide();
    InFolder::TearDown();
  }
  Module1& module1() { return form_.module1(); }
  QByteArray Cfg() {
    QFile file(dir_.filePath("vextorin.cfg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void Reveal() {
    window_.TrayActivated();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window_; }));
  }
  void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  AnsiCodecQt ansi_;
  FileServiceQt files_{ansi_};
  ShellServiceQt shell_;
  ProcessServiceQt process_;
  Form1Window window_{60000};
  TrayHost host_;
  TrayShellQt tray_{RocketIcon(),
                    {[this] { window_.TrayActivated(); }, [this] { window_.QuitAsked(); }, [] {}}};
  Platform platform_{window_, files_, shell_, process_, tray_, ansi_};
  Form1 form_{platform_};
  Launcher launcher_{platform_, form_.launcherState()};
};

TEST_F(Form1WindowTest, RevealShowsTheBorderlessTopmostWindowCentredWithItsGradient) {
  EXPECT_FALSE(window_.isVisible());
  emit tray_.icon()->activated(QSystemTrayIcon::Context);
  EXPECT_FALSE(window_.isVisible()) << "only the left click reveals";
  // Activation through the tray, as a desktop reports it: the shell's callback.
  emit tray_.icon()->activated(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  QSize size(window_.Px(6255), window_.Px(1335));
  EXPECT_EQ(window_.size(), size);
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(window_.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window_.geometry().center().y() - screen.center().y()), 1);
  EXPECT_TRUE(window_.windowFlags() & Qt::FramelessWindowHint);
  // A tool window: no taskbar entry.
  EXPECT_EQ(window_.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(window_.keptAbove());

  // A widget has the focus only once its window is active, which X grants a moment later.
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window_; }));
  EXPECT_TRUE(window_.text1()->hasFocus());
  QImage shot = window_.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(window_.width() / 2, 2)), QColor(0, 50, 255));
  QColor bottom(shot.pixel(window_.width() / 2, window_.height() - 2));
  EXPECT_EQ(bottom.red(), 0);
  EXPECT_EQ(bottom.green(), 50);
  EXPECT_LT(bottom.blue(), 120);

  // A click while shown changes nothing: a reveal would set the unit label afresh.
  window_.SetLabel3(L"marker");
  window_.TrayActivated();
  EXPECT_EQ(window_.label(3)->text(), "marker");
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(Form1WindowTest, LabelsFieldsAndGlyphKeepToTheirPlaces) {
  Reveal();
  EXPECT_EQ(window_.label(1)->text(), "Command to run :");
  EXPECT_EQ(window_.label(2)->text(), "Time interval :");
  EXPECT_EQ(window_.label(3)->text(), "minutes");
  EXPECT_EQ(window_.text2()->text(), "15");
  EXPECT_EQ(window_.text2()->maxLength(), 4);
  EXPECT_EQ(window_.command1()->toolTip(), "Update & Save");
  EXPECT_EQ(window_.label(7)->toolTip(), "About");
  EXPECT_EQ(window_.image1()->toolTip(), "Exit");
  EXPECT_EQ(window_.label(7)->cursor().shape(), Qt::WhatsThisCursor);
  // The stand-in faces must not push a label into the control beside it.
  EXPECT_LT(window_.label(2)->geometry().right(), window_.text2()->geometry().left());
  EXPECT_LT(window_.label(3)->geometry().right(), window_.command1()->geometry().left());
  EXPECT_LT(window_.label(7)->geometry().right(), window_.image1()->geometry().left());
  EXPECT_LT(window_.label(1)->geometry().bottom(), window_.text1()->geometry().top() + 2);
  EXPECT_EQ(window_.image1()->geometry(),
            QRect(window_.Px(5970), window_.Px(60), window_.Px(240), window_.Px(210)));
  // Tab order: command, interval, OK.
  EXPECT_EQ(window_.text1()->nextInFocusChain(), window_.text2());
  EXPECT_EQ(window_.text2()->nextInFocusChain(), window_.command1());
}

// The first reveal gives the command field the keyboard; later ones give it back to the control
// used last, as a dialog box does, and as the Windows program does.
TEST_F(Form1WindowTest, KeyboardGoesToTheCommandAtFirstThenWhereItWasLeft) {
  Reveal();
  EXPECT_TRUE(window_.text1()->hasFocus());
  struct Step {
    const char* what;
    QWidget* used;
    std::vector<Qt::Key> keys;
    QWidget* expected;
  } steps[] = {
      {"the interval field, Escape", window_.text2(), {Qt::Key_Escape}, window_.text2()},
      {"Tab to OK, Space", window_.text2(), {Qt::Key_Tab, Qt::Key_Space}, window_.command1()},
      {"the command field, Enter", window_.text1(), {Qt::Key_Return}, window_.text1()},
  };
  for (const Step& step : steps) {
    step.used->setFocus();
    for (Qt::Key key : step.keys) QTest::keyClick(QApplication::focusWidget(), key);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.isVisible(); })) << step.what;
    Reveal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.expected->hasFocus(); }))
        << "after " << step.what << " the keyboard is with "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
  }
}

// Texts the program sets raise no Change here, before the controls exist or after: Form1 raises
// its own, once. What the user types does.
TEST_F(Form1WindowTest, TextsSetByTheProgramRaiseNoChangeAndShowAtTheReveal) {
  form_.launcherState().ErrorShown = true;
  window_.SetText(Field::Text1, L"  xterm  ");
  window_.SetText(Field::Text2, L"1");
  EXPECT_EQ(window_.Text(Field::Text2), L"1");
  form_.launcherState().IntervalMinutes = 1;
  Reveal();
  EXPECT_EQ(window_.text1()->text(), "  xterm  ");
  EXPECT_EQ(window_.text2()->text(), "1");
  EXPECT_EQ(window_.label(3)->text(), "minute");
  window_.SetText(Field::Text1, L"other");
  EXPECT_TRUE(form_.launcherState().ErrorShown) << "a Change for a text set by the program";
  window_.text1()->setFocus();
  QTest::keyClick(window_.text1(), Qt::Key_X);
  EXPECT_FALSE(form_.launcherState().ErrorShown) << "no Change for a typed key";
}

TEST_F(Form1WindowTest, UnitLabelFollowsTheTypedInterval) {
  Reveal();
  struct Step {
    const char* typed;
    const char* unit;
  } steps[] = {{"1", "minute"}, {"10", "minutes"}, {"01", "minutes"}, {"1", "minute"}};
  for (const Step& step : steps) {
    Type(window_.text2(), step.typed);
    EXPECT_EQ(window_.label(3)->text(), step.unit) << step.typed;
  }
}

// Every interval shows whole with the caret after it, as typing leaves it: the field looks the
// same with the caret at the start of the text, so nothing was scrolled out of sight. The caret
// itself is not drawn while another field has the focus; the scrolling is the same.
TEST_F(Form1WindowTest, IntervalFieldShowsEveryIntervalWhole) {
  Reveal();
  QLineEdit* field = window_.text2();
  auto scrolledAtEnd = [field](const QString& text) {
    field->setText(text);  // the caret after the text
    QImage atEnd = field->grab().toImage();
    field->setCursorPosition(0);
    return field->grab().toImage() != atEnd;
  };
  QStringList cut;
  for (int n = 1; n <= 1440; ++n) {
    if (scrolledAtEnd(QString::number(n))) cut << QString::number(n);
  }
  EXPECT_TRUE(cut.isEmpty()) << cut.size() << " intervals do not show whole, the first "
                             << cut.mid(0, 5).join(' ').toStdString() << " at " << window_.Px(1440)
                             << " dpi";
  // Typed, as a user types them.
  for (const char* typed : {"1440", "1000", "888"}) {
    Type(field, typed);
    window_.text1()->setFocus();
    QImage atEnd = field->grab().toImage();
    field->setCursorPosition(0);
    EXPECT_EQ(field->grab().toImage(), atEnd) << typed << " does not show whole";
  }
}

TEST_F(Form1WindowTest, RejectedIntervalIsReportedAndResetWhenTheFocusLeaves) {
  Reveal();
  Type(window_.text2(), "abc");
  BoxSeen box;
  AnswerNextBox(box, QMessageBox::Ok);
  QTest::mouseClick(window_.command1(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return box.count == 1; }));
  EXPECT_EQ(box.title, "Invalid Interval");
  EXPECT_EQ(box.text, "Value for interval must be between 1 and 1440");
  EXPECT_EQ(window_.text2()->text(), "15");
  EXPECT_TRUE(window_.isVisible()) << "OK went ahead with the rejected value";
  EXPECT_EQ(Cfg(), "");
  // The box is framed by the topmost rule: the window is on top again after it.
  EXPECT_TRUE(window_.keptAbove());
}

TEST_F(Form1WindowTest, EnterInTheCommandFieldIsOkAndInTheIntervalFieldNothing) {
  Reveal();
  Type(window_.text2(), "2.5");
  QTest::keyClick(window_.text2(), Qt::Key_Return);
  // Whatever the key queued has run once a call queued after it has.
  bool drained = false;
  QTimer::singleShot(0, &window_, [&drained] { drained = true; });
  ASSERT_TRUE(QTest::qWaitFor([&drained] { return drained; }));
  EXPECT_TRUE(window_.isVisible());
  Type(window_.text1(), "  xterm -e top  ");
  QTest::keyClick(window_.text1(), Qt::Key_Return);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(Cfg(), "xterm -e top\r\n2.5\r\n");
  EXPECT_EQ(form_.launcherState().CommandLine, L"xterm -e top");
  EXPECT_EQ(form_.launcherState().IntervalMinutes, 2);
  EXPECT_EQ(tray_.icon()->toolTip(), "Vextorin (Interval: 2 minutes)");
  // And it comes back on the next click, with what was saved. (Focus is left out here: the
  // X server gives it only for a newer user event than the last, and these events are
  // synthetic; the end-to-end suite types into the window shown again.)
  window_.TrayActivated();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  EXPECT_EQ(window_.text1()->text(), "  xterm -e top  ");
}

// What a screen reader asks of the window and its fields, asked as it asks, at every offset
// the fields have (the end included, where Qt's own field never answers a word).
TEST_F(Form1WindowTest, ScreenReaderReadsADialogAndEveryPieceOfTheFields) {
  Reveal();
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&window_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), "Vextorin settings");
  EXPECT_EQ(window_.windowTitle(), QString::fromWCharArray(layout::form1::kCaption));

  window_.text1()->setText("notify-send time is up");
  struct FieldRead {
    QLineEdit* field;
    QString name, description;
  };
  for (const FieldRead& read : {FieldRead{window_.text1(), "Command to run :", ""},
                                FieldRead{window_.text2(), "Time interval :", "in minutes"}}) {
    SCOPED_TRACE(read.name.toStdString());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(read.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), read.name);
    EXPECT_EQ(field->text(QAccessible::Description), read.description);
    EXPECT_EQ(field->text(QAccessible::Value), read.field->text());
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    const QString whole = read.field->text();
    const int n = static_cast<int>(whole.size());
    EXPECT_EQ(text->characterCount(), n);
    EXPECT_EQ(text->text(0, -1), whole);
    for (int offset = 0; offset <= n; ++offset) {
      int start = -2, end = -2;
      // A line is the whole value, wherever the caret stands: what is spoken on landing.
      EXPECT_EQ(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), whole);
      EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, n));
      QString word = text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      EXPECT_FALSE(word.isEmpty()) << offset;
      EXPECT_EQ(word, whole.mid(start, end - start));
      EXPECT_TRUE(start <= std::min(offset, n - 1) && std::min(offset, n - 1) < end) << offset;
      text->textBeforeOffset(offset, QAccessible::WordBoundary, &start, &end);
      EXPECT_TRUE(0 <= start && start <= end && end <= n) << offset;
      text->textAfterOffset(offset, QAccessible::WordBoundary, &start, &end);
      EXPECT_TRUE(0 <= start && start <= end && end <= n) << offset;
      text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
      EXPECT_EQ(std::make_pair(start, end),
                offset < n ? std::make_pair(offset, offset + 1) : std::make_pair(n, n));
    }
  }
  // The word before the caret at the end, which a reader's previous-word key asks for.
  QAccessibleTextInterface* command =
      QAccessible::queryAccessibleInterface(window_.text1())->textInterface();
  int start = 0, end = 0;
  EXPECT_EQ(command->textAtOffset(22, QAccessible::WordBoundary, &start, &end), "up");
  EXPECT_EQ(command->textBeforeOffset(22, QAccessible::WordBoundary, &start, &end), "up");
  EXPECT_EQ(command->textBeforeOffset(17, QAccessible::WordBoundary, &start, &end), "time ");
  EXPECT_EQ(command->textAfterOffset(17, QAccessible::WordBoundary, &start, &end), "up");

  // An edit through the reader counts as typing: the unit label follows it.
  QAccessible::queryAccessibleInterface(window_.text2())
      ->editableTextInterface()
      ->replaceText(0, -1, "1");
  EXPECT_EQ(window_.text2()->text(), "1");
  EXPECT_EQ(window_.label(3)->text(), "minute");
}

TEST_F(Form1WindowTest, AfterEachBoxTheKeyboardIsBackWithTheRightControl) {
  Reveal();
  // The interval box: the focus moved on to OK, and stays there.
  Type(window_.text2(), "0");
  BoxSeen invalid;
  AnswerNextBox(invalid, QMessageBox::Ok);
  window_.command1()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return invalid.count == 1; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }));
  EXPECT_EQ(QApplication::focusWidget(), window_.command1());
  EXPECT_EQ(window_.text2()->text(), "15");
  // About and the quit box answered No: back where the keyboard came from.
  for (QMessageBox::StandardButton answer : {QMessageBox::Ok, QMessageBox::No}) {
    window_.text1()->setFocus(Qt::TabFocusReason);
    BoxSeen seen;
    AnswerNextBox(seen, answer);
    QTest::mouseClick(answer == QMessageBox::Ok ? window_.label(7) : window_.image1(),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.count == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }));
    EXPECT_EQ(QApplication::focusWidget(), window_.text1()) << seen.title.toStdString();
  }
}

TEST_F(Form1WindowTest, AboutAndQuitBoxes) {
  Reveal();
  BoxSeen about;
  AnswerNextBox(about, QMessageBox::Ok);
  QTest::mouseClick(window_.label(7), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return about.count == 1; }));
  EXPECT_EQ(about.title, "Vextorin v1.1");
  QStringList lines = about.text.split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(lines[2].startsWith("        ") && lines[2][8] != ' ');

  BoxSeen quit;
  AnswerNextBox(quit, QMessageBox::No);
  QTest::mouseClick(window_.image1(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quit.count == 1; }));
  EXPECT_EQ(quit.title, "Quit Vextorin ?");
  EXPECT_EQ(quit.text, "Are you sure you want to quit Vextorin ?");
  EXPECT_TRUE(quit.noPreselected);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_NE(tray_.icon(), nullptr);
}

TEST_F(Form1WindowTest, FailedCommandIsReportedOncePerCommand) {
  form_.launcherState().CommandLine = L"no_such_program_here --flag";
  BoxSeen box;
  AnswerNextBox(box, QMessageBox::Ok);
  launcher_.RunCommand();
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.title, "Vextorin Error");
  EXPECT_EQ(box.text, "Could not run : \"no_such_program_here --flag\"");
  // A second box would be answered here, and counted, rather than wait for ever: the box is
  // modal, so it has come and gone by the time the run returns.
  BoxSeen second;
  QPointer<QTimer> watch = AnswerNextBox(second, QMessageBox::Ok);
  launcher_.RunCommand();
  EXPECT_EQ(second.count, 0);
  if (watch) {
    watch->stop();
    watch->deleteLater();
  }
}

TEST_F(Form1WindowTest, SplashStaysUntilAClickThenTheSettingsAreRead) {
  bool sawSplash = false;
  QTimer click;
  QObject::connect(&click, &QTimer::timeout, [&] {
    SplashWindowQt* splash = window_.splash();
    if (!splash || !splash->isVisible()) return;
    sawSplash = true;
    EXPECT_EQ(splash->size(), QSize(window_.Px(5070), window_.Px(885)));
    EXPECT_FALSE(QFile::exists(dir_.filePath("vextorin.cfg"))) << "read before the splash closed";
    click.stop();
    QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(10, 10));
    // The click itself closed it, not its timer.
    EXPECT_FALSE(splash->isVisible()) << "the click left the splash up";
  });
  click.start(10);
  form_.Load();
  EXPECT_TRUE(sawSplash);
  EXPECT_EQ(Cfg(), "\r\n15\r\n");
  EXPECT_EQ(tray_.icon()->toolTip(), "Vextorin (Interval: 15 minutes)");
}

// Timers that are due fire in the order of their deadlines, however late: one due just before
// the splash's three seconds finds it still up, and the start-up goes on by itself after it.
TEST_F(Form1WindowTest, SplashLeftAloneStaysThreeSecondsNeverLess) {
  bool upJustBefore = false, checked = false;
  QTimer justBefore;
  justBefore.setSingleShot(true);
  justBefore.setTimerType(Qt::PreciseTimer);
  QObject::connect(&justBefore, &QTimer::timeout, [&] {
    checked = true;
    upJustBefore = window_.splash() && window_.splash()->isVisible();
  });
  justBefore.start(kSplashMilliseconds - 50);
  form_.Load();
  EXPECT_TRUE(checked) << "the splash was gone before its time";
  EXPECT_TRUE(upJustBefore);
  EXPECT_EQ(Cfg(), "\r\n15\r\n");
}

}  // namespace
}  // namespace vx::qt

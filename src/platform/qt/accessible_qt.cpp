/*
 * Puts a Qt accessibility factory in place once and has it answer for three kinds of widget: a
 * PressableLabel is read as a button, a QLineEdit marked with kFieldMark gets FieldAccessible's
 * full text interface, and a widget marked with kDialogMark is read as a dialog. The marks are
 * dynamic properties, so ReadFieldOurselves and ReadAsDialog must set the mark before dropping the
 * interface Qt already made, or the next query would make the plain one again. Text questions
 * about a field go through Answer to the shared span functions, and every edit ends in Replace.
 */
#include "platform/qt/accessible_qt.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "platform/text_spans.h"

namespace vx::qt {

namespace {

// The factory reads these properties by name; setting one to true is what hands the object to the
// interfaces here.
const char kFieldMark[] = "vextorinReadOurselves";
const char kDialogMark[] = "vextorinReadAsDialog";

class PressableAccessible final : public QAccessibleWidget {
 public:
  explicit PressableAccessible(PressableLabel* label)
      : QAccessibleWidget(label, QAccessible::Button) {}

  // The one action is the press; no key binding is offered, as the label takes no focus.
  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    // Later, from the event loop: the press may open a box, and the reader must not wait on it.
    auto* label = static_cast<PressableLabel*>(widget());
    // With the label as the timer's context, the press is dropped if the label is destroyed before
    // the loop gets to it.
    QTimer::singleShot(0, label, [label] { label->Press(); });
  }
};

// Sentence, paragraph and any other boundary are asked for as Whole.
TextUnit UnitOf(QAccessible::TextBoundaryType boundary) {
  switch (boundary) {
    case QAccessible::CharBoundary:
      return TextUnit::Character;
    case QAccessible::WordBoundary:
      return TextUnit::Word;
    case QAccessible::LineBoundary:
      return TextUnit::Line;
    default:
      return TextUnit::Whole;
  }
}

// A one-line field read as the text it holds, with no request left unanswered.
class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(QLineEdit* field)
      : QAccessibleWidget(field, QAccessible::EditableText) {}

  // Without these two casts Qt would find no text interface and read the field as a bare widget.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);
  }
  // Only the value can be set, and through Replace, so a read-only field refuses it and a change
  // is reported as typing.
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value) Replace(text);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !Field()->isReadOnly();
    s.readOnly = Field()->isReadOnly();
    s.selectableText = true;
    s.multiLine = false;
    return s;
  }

  // Text.
  QString text(int startOffset, int endOffset) const override {
    QString shown = Shown();
    // -1 is "to the end"; what lies outside the text is left out.
    if (endOffset < 0 || endOffset > shown.size()) endOffset = static_cast<int>(shown.size());
    // Example: for "abc", text(1, -1) gives "bc"; text(5, 2) clamps the end to 2 and the start to
    // 2, and gives "".
    startOffset = std::clamp(startOffset, 0, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                       int* endOffset) const override {
    return Answer(SpanAt, offset, boundary, startOffset, endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                           int* endOffset) const override {
    return Answer(SpanBefore, offset, boundary, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                          int* endOffset) const override {
    return Answer(SpanAfter, offset, boundary, startOffset, endOffset);
  }

  // Caret and selection.
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  // Both offsets are written as 0 first, so a caller asking with no selection or another index
  // still reads set values.
  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (index != 0 || !Field()->hasSelectedText()) return;
    *startOffset = Field()->selectionStart();
    *endOffset = Field()->selectionEnd();
  }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int index) override {
    if (index == 0) Field()->deselect();
  }
  // Offsets are clamped to the text, and a negative end means its end: for a five-character text,
  // (3, -1) selects from 3 with length 2.
  void setSelection(int index, int startOffset, int endOffset) override {
    if (index != 0) return;
    int n = characterCount();
    startOffset = std::clamp(startOffset, 0, n);
    endOffset = endOffset < 0 ? n : std::clamp(endOffset, 0, n);
    Field()->setSelection(startOffset, endOffset - startOffset);
  }

  // Where the characters are: the field's own metrics, as it lays out a short line.
  QRect characterRect(int offset) const override {
    QString shown = Shown();
    // An offset at or past the end names no character and gets an empty rectangle.
    if (offset < 0 || offset >= shown.size()) return {};
    QLineEdit* field = Field();
    QFontMetrics metrics(field->font());
    QMargins margins = field->textMargins();
    QRect inside = field->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
    int width = metrics.horizontalAdvance(shown);
    int left = inside.left();
    Qt::Alignment align = QStyle::visualAlignment(field->layoutDirection(), field->alignment());
    // Example: inside 100 pixels wide and text 40 wide, centred, the line starts 30 pixels in;
    // right-aligned, it ends at the inside's right edge.
    if (align & Qt::AlignHCenter) left += (inside.width() - width) / 2;
    if (align & Qt::AlignRight) left = inside.right() - width;
    int x = left + metrics.horizontalAdvance(shown.left(offset));
    int top = inside.top() + (inside.height() - metrics.height()) / 2;
    QRect local(x, top, metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height());
    // Built in the field's coordinates and returned in screen coordinates, the same ones
    // offsetAtPoint takes.
    return QRect(field->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    QPoint local = Field()->mapFromGlobal(point);
    if (!Field()->rect().contains(local)) return -1;
    return Field()->cursorPositionAt(local);
  }
  // The caret goes to the end first and then to the start; the line edit keeps its caret in view,
  // so it scrolls for each, and the caret is left at the start.
  void scrollToSubstring(int startIndex, int endIndex) override {
    Field()->setCursorPosition(endIndex);
    Field()->setCursorPosition(startIndex);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    // One run: the whole line has one look.
    int n = characterCount();
    *startOffset = 0;
    *endOffset = n;
    // Offsets 0 to n, the end included, lie in the one run; any other gets -1 for both ends.
    if (offset < 0 || offset > n) *startOffset = *endOffset = -1;
    return {};
  }

  // Edits from assistive technology count as typing: the field's Change follows.
  void deleteText(int startOffset, int endOffset) override {
    replaceText(startOffset, endOffset, QString());
  }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    QString shown = Shown();
    int n = static_cast<int>(shown.size());
    startOffset = std::clamp(startOffset, 0, n);
    // Example: in "hello", replaceText(1, 3, "EY") gives "hEYlo"; an end before the start is
    // raised to the start, so the call inserts there.
    endOffset = endOffset < 0 ? n : std::clamp(endOffset, startOffset, n);
    Replace(shown.left(startOffset) + text + shown.mid(endOffset));
  }

 private:
  QLineEdit* Field() const { return static_cast<QLineEdit*>(object()); }
  QString Shown() const { return Field()->text(); }
  // AT-SPI asks at -1 for where the caret is.
  int Caret(int offset) const { return offset == -1 ? cursorPosition() : offset; }
  // Hands the field's UTF-16 text, unconverted, to the span function, so the offsets given and
  // returned are the same UTF-16 units Qt counts; -1 is turned into the caret first.
  QString Answer(TextSpan (*spanOf)(std::u16string_view, int, TextUnit), int offset,
                 QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const {
    QString shown = Shown();
    TextSpan span = spanOf(
        {reinterpret_cast<const char16_t*>(shown.utf16()), static_cast<size_t>(shown.size())},
        Caret(offset), UnitOf(boundary));
    *startOffset = span.start;
    *endOffset = span.end;
    return shown.mid(span.start, span.end - span.start);
  }
  void Replace(const QString& text) {
    QLineEdit* field = Field();
    // A read-only field or unchanged text is left alone. setText emits textChanged but not
    // textEdited, so the explicit emit is what lets textEdited listeners see the edit as typing.
    if (field->isReadOnly() || field->text() == text) return;
    field->setText(text);
    Q_EMIT field->textEdited(field->text());
  }
};

// A window read as a dialog: Qt reads a plain top-level widget as a "filler".
class DialogAccessible final : public QAccessibleWidget {
 public:
  explicit DialogAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}
};

// Any other object gets nullptr, which leaves it to Qt's own interfaces; a PressableLabel needs no
// mark, the field mark counts only on a QLineEdit, and the dialog mark only on a widget.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<PressableLabel*>(object)) return new PressableAccessible(label);
  if (object->property(kFieldMark).toBool()) {
    if (auto* field = qobject_cast<QLineEdit*>(object)) return new FieldAccessible(field);
  }
  if (object->property(kDialogMark).toBool() && object->isWidgetType())
    return new DialogAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

void Install() {
  // A function-local static runs its initialiser once, so the factory is installed a single time
  // however many labels and fields call Install.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

// An interface Qt made for the object before it was marked (any change event makes one, with
// or without a reader) is dropped: the next question makes ours.
template <typename Ours>
void Refresh(QObject& object) {
  // Installed first, so the interface made after the drop comes from Factory; one of our own type
  // is kept.
  Install();
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object);
  if (made && !dynamic_cast<Ours*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void ReadFieldOurselves(QLineEdit& field) {
  // The mark goes on before Refresh, since the factory decides by it when Qt asks again.
  field.setProperty(kFieldMark, true);
  Refresh<FieldAccessible>(field);
}

void ReadAsDialog(QWidget& window, const QString& name) {
  window.setProperty(kDialogMark, true);
  window.setAccessibleName(name);
  Refresh<DialogAccessible>(window);
}

PressableLabel::PressableLabel(const QString& accessibleName, std::function<void()> press,
                               QWidget* parent)
    : QLabel(parent), press_(std::move(press)) {
  // Installed here so the factory is in place before anything asks about this label.
  Install();
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::NoFocus);
}

void PressableLabel::Press() {
  // Only what the user can see can be pressed.
  if (window()->isVisible()) press_();
}

void PressableLabel::mousePressEvent(QMouseEvent* e) {
  // Only a left press presses; other buttons get QLabel's own handling.
  if (e->button() == Qt::LeftButton) {
    Press();
    return;
  }
  QLabel::mousePressEvent(e);
}

}  // namespace vx::qt

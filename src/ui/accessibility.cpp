// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include "textpieces.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QByteArray>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>
#include <QWidget>

namespace
{
// The role given to a widget, and the class that asked for it.
constexpr char RoleProperty[] = "kelboAccessibleRole";
constexpr char ClassProperty[] = "kelboAccessibleClass";
// A browse bar, and the entry it shows.
constexpr char BrowseBarProperty[] = "kelboBrowseBar";
constexpr char EntryProperty[] = "kelboBrowsedEntry";

// A widget seen with the role given to it. A decoration takes no name from the frame around it,
// as Qt gives a widget without a name of its own.
class RoleInterface : public QAccessibleWidget
{
public:
    RoleInterface(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && role() == QAccessible::Separator)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

// What a text shows to screen readers, piece by piece, when nothing else of it is of use to them:
// its attributes are one run over the whole text (a reader joins runs to find the text it reads).
class PieceText : public QAccessibleTextInterface
{
public:
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        return answer(offset, boundary, TextSide::Before, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override
    {
        return answer(offset, boundary, TextSide::At, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        return answer(offset, boundary, TextSide::After, start, end);
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        const int length = characterCount();
        if (offset < 0 || offset > length) {
            *start = *end = -1;
        } else {
            *start = 0;
            *end = length;
        }
        return QString();
    }

protected:
    // The text as screen readers may read it (none of a password).
    virtual QString readableText() const = 0;

private:
    QString answer(int offset, QAccessible::TextBoundaryType boundary, TextSide side, int *start,
                   int *end) const
    {
        // By convention -2 is the caret.
        if (offset == -2)
            offset = cursorPosition();
        const TextPiece piece = textPiece(readableText(), offset, boundary, side);
        *start = piece.start;
        *end = piece.end;
        return piece.text;
    }
};

// A line edit as Qt shows it to screen readers, with its text read by pieces of Kelbo's own.
class LineEditInterface : public QAccessibleWidget,
                          public PieceText,
                          public QAccessibleEditableTextInterface
{
public:
    explicit LineEditInterface(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            switch (edit()->echoMode()) {
            case QLineEdit::Normal:
                return edit()->text();
            case QLineEdit::NoEcho:
                return QString();
            case QLineEdit::Password:
            case QLineEdit::PasswordEchoOnEdit:
                return QString(edit()->text().size(), u'*');
            }
        }
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString typed = text;
        int position = 0;
        if (const QValidator *validator = edit()->validator();
            validator && validator->validate(typed, position) != QValidator::Acceptable)
            return;
        edit()->setText(typed);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        if (start > end)
            return QString();
        return readableText().mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    // Where a character is drawn, found from where the caret is: the line edit tells only that.
    QRect characterRect(int offset) const override
    {
        const QString shown = edit()->displayText();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.center().x() - metrics.horizontalAdvance(shown.left(cursorPosition())) +
                      metrics.horizontalAdvance(shown.left(offset));
        const QRect rect(x, caret.top(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                         caret.height());
        return rect.translated(edit()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

    // The editable text interface.
    void deleteText(int start, int end) override
    {
        edit()->setText(edit()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString &text) override
    {
        edit()->setText(edit()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString &text) override
    {
        edit()->setText(edit()->text().replace(start, end - start, text));
    }

protected:
    QString readableText() const override
    {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
};

// A browse bar as a spin button: its value is the entry's number, its text the entry.
class BrowseBarInterface : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public PieceText
{
public:
    explicit BrowseBarInterface(QAbstractSlider *bar) : QAccessibleWidget(bar, QAccessible::SpinBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return readableText();
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Increase and decrease step to the next and the previous entry, as the arrow keys do.
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << QAccessibleActionInterface::increaseAction()
                                                << QAccessibleActionInterface::decreaseAction();
    }
    void doAction(const QString &action) override
    {
        if (action == QAccessibleActionInterface::increaseAction())
            bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (action == QAccessibleActionInterface::decreaseAction())
            bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            QAccessibleWidget::doAction(action);
    }

    // The value interface.
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

    // The text interface: a text that is read, never selected nor edited.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        if (start > end)
            return QString();
        return readableText().mid(start, end - start);
    }
    int characterCount() const override { return int(readableText().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

protected:
    QString readableText() const override { return browsedEntry(bar()); }

private:
    QAbstractSlider *bar() const { return static_cast<QAbstractSlider *>(widget()); }
};

// Qt asks its factories for each class of the widget, from the widget's own class up to QWidget,
// the factory installed last first: this one answers before Qt's own. A role answers for the class
// that was given it only, so that a widget being destroyed, whose class is then QWidget again, gets
// no new interface from it.
QAccessibleInterface *kelboFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (const QVariant role = object->property(RoleProperty);
        role.isValid() && className == QLatin1String(object->property(ClassProperty).toByteArray()))
        return new RoleInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (auto *bar = qobject_cast<QAbstractSlider *>(object);
        bar && object->property(BrowseBarProperty).toBool())
        return new BrowseBarInterface(bar);
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new LineEditInterface(edit);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(kelboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

void setAccessibleText(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(ClassProperty, QByteArray(widget->metaObject()->className()));
    widget->setProperty(RoleProperty, int(role));
}

void installLineEditAccessibility()
{
    installFactory();
}

void makeBrowseBar(QAbstractSlider *bar)
{
    installFactory();
    bar->setProperty(BrowseBarProperty, true);
}

void setBrowsedEntry(QAbstractSlider *bar, const QString &entry)
{
    bar->setProperty(EntryProperty, entry);
}

QString browsedEntry(const QAbstractSlider *bar)
{
    return bar->property(EntryProperty).toString();
}

DecorativeLine::DecorativeLine(QWidget *parent) : QFrame(parent)
{
    setAccessibleRole(this, QAccessible::Separator);
}

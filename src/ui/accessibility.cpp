// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include <QAccessibleWidget>
#include <QByteArray>
#include <QVariant>
#include <QWidget>

namespace
{
// The role given to a widget, and the class that asked for it.
constexpr char RoleProperty[] = "kelboAccessibleRole";
constexpr char ClassProperty[] = "kelboAccessibleClass";

// Qt asks its factories for each class of the widget, from the widget's own class up to QWidget.
// This one answers for the class that was given the role only, so that a widget being destroyed,
// whose class is then QWidget again, gets no new interface from it.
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

QAccessibleInterface *roleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid() ||
        className != QLatin1String(object->property(ClassProperty).toByteArray()))
        return nullptr;
    return new RoleInterface(static_cast<QWidget *>(object),
                             static_cast<QAccessible::Role>(role.toInt()));
}
} // namespace

void setAccessibleText(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(ClassProperty, QByteArray(widget->metaObject()->className()));
    widget->setProperty(RoleProperty, int(role));
}

void announceDescription(QWidget *widget, const QString &description)
{
    // Qt sends every description set to screen readers as a change (DescriptionChanged), even
    // one that does not change.
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

DecorativeLine::DecorativeLine(QWidget *parent) : QFrame(parent)
{
    setAccessibleRole(this, QAccessible::Separator);
}

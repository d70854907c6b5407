#pragma once
// Finding a window's controls in tests by their object names, the names that the dictionary
// and the window's layout give them: the tests reach controls as a user does, through the
// window, and the windows need no getter for them.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace ziv::test {

// The control of type T named name among window's children, at any depth. A test that asks
// for a control the window does not have stops there, naming it: it is the test that is wrong,
// or the window lost a control.
template <class T = QObject>
T* Control(const QObject* window, const QString& name)
{
    T* found = window ? window->findChild<T*>(name) : nullptr;
    if (!found)
        qFatal("no control %s of type %s under %s", qPrintable(name), T::staticMetaObject.className(),
               window ? qPrintable(window->objectName()) : "a null window");
    return found;
}

// The same, or null when the window has no such control (a control shown only sometimes).
template <class T = QObject>
T* FindControl(const QObject* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

} // namespace ziv::test

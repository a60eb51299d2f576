// Host QObjects reached late-bound through Qt's meta-object system, and the conversions
// between script values and QVariant.
#pragma once

#include "vbs/VbsValue.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace vbs {

// A script object for obj (Nothing for nullptr); the object is held weakly (QPointer).
Value wrapHostObject(QObject *obj);
// Whether the class has a readable property or an invokable method of this (lower-case) name.
bool hostHasMember(const QMetaObject *meta, const QString &lower);
// The names of the class's own members (QObject's objectName left out) as scripts write them, lower case.
QStringList hostMemberNames(const QMetaObject *meta);
// The QObject behind a script value, nullptr for Nothing; Type mismatch for other values.
QObject *hostObjectOf(const Value &v);

QVariant toQVariant(const Value &v);
Value fromQVariant(const QVariant &v);

} // namespace vbs

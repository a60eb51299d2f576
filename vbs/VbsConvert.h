// Conversions between Variant subtypes with VBScript's rules; errors are thrown as ScriptError.
#pragma once

#include "vbs/VbsValue.h"

#include <QByteArray>
#include <QDateTime>

namespace vbs {

// Longest string and largest array a script may build (beyond: "Out of string space" / "Out of memory").
constexpr qsizetype MaxStringLength = qsizetype(1) << 26;
constexpr qsizetype MaxArrayItems = qsizetype(1) << 24;
void checkStringLength(qsizetype length);

// The value of an object's default member (objects used as scalars); other values unchanged.
Value scalar(const Value &v);

bool parseNumber(const QString &text, double &out);   // VBScript's numeric strings (also &H, &O)
// A decimal number as written (digits, point, exponent); one too small for a double is 0.
bool decimalToDouble(const QString &text, double &out);
double roundHalfEven(double d);

double toDouble(const Value &v);
qint32 toLong(const Value &v);       // banker's rounding, Overflow outside the Long range
qint16 toInteger(const Value &v);
quint8 toByte(const Value &v);
bool toBool(const Value &v);
QString toStr(const Value &v);       // CStr: Null is "Invalid use of Null"
QString toStrOrEmpty(const Value &v); // as & does: Null becomes ""
// A string as bytes: its UTF-16 code units low byte first, then its odd final byte if it has one.
QByteArray bytesOf(const Value &v);
// The string of these bytes; an odd number of them leaves a final byte of its own.
Value byteString(QByteArrayView bytes);
double toDate(const Value &v);       // CDate

QString formatDouble(double d, int significantDigits = 15);
QString formatDate(double d);        // as CStr shows a Date
QString formatTime(int secondsOfDay); // "h:mm:ss AM"

// Dates are days since 30 December 1899, the fraction being the time of day.
double dateFromParts(int year, int month, int day, double secondsOfDay = 0);
double dateFromQt(const QDateTime &dt);
QDate qDateOf(double d);
int secondsOfDayOf(double d);
bool parseDate(const QString &text, double &out);

QString typeName(const Value &v);
int varType(const Value &v);

} // namespace vbs

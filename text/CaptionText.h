#pragma once

#include <QString>
#include <QStringView>

// Texts from the network (topics, channel and nick names) made fit for the frame's own labels.

// Formatting codes left out, and line breaks and tabs made blanks: for window titles and
// tooltips, which show text as it is.
QString PlainCaption(QStringView text);

// PlainCaption with every "&" doubled: for tab texts, menu entries and buttons, where a single
// "&" would underline the next letter ("Tom & Jerry" reads as written).
QString LabelCaption(QStringView text);

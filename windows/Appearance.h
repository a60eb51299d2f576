#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// The client's looks: the colours follow the desktop's palette (a dark desktop gives a dark
// client) or a light or dark one the user chose (`[DISPLAY] COLORSCHEME`: "system", "light",
// "dark"), and the conversation text and input lines take the font the user chose.
//
// Output views and nick lists left at the default colours (CLR_TEXTBACK and CLR_NICKBACK white,
// CLR_NICK black) follow the palette; a colour the user picked stays, and line colours too
// close to the background are drawn readable on it.

enum class ColourScheme { System, Light, Dark };

ColourScheme ColourSchemeNamed(const QString &name);   // unknown or empty: System

// The palette of a scheme; `desktop` is the desktop's own (what System gives).
QPalette SchemePalette(ColourScheme scheme, const QPalette &desktop);

// Sets the application's palette for the scheme and the conversation font on every output
// view and input line (and remembers it for windows made later). Call at start, before the
// first window, and whenever the settings were applied.
void ApplyAppearance(const QString &colourScheme, const QFont &conversationFont);
// The palette part alone: light, dark or the desktop's.
void ApplyColourScheme(const QString &colourScheme);

// The font ApplyAppearance was last given; `fallback` while it was never called (the window's
// design font).
QFont ConversationFont(const QFont &fallback);

// `colour` as drawn on `background`: kept when it stands out enough, else the palette's text
// colour for a grey one and a lighter or darker shade of the hue for the others.
QColor ReadableColour(const QColor &colour, const QColor &background, const QColor &text);

// True for the colours that mean "the palette's" (the white and black of the default settings).
bool IsDefaultBackground(const QColor &colour);
bool IsDefaultText(const QColor &colour);

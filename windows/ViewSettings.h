#pragma once

#include <functional>

class InputLine;
class NickList;
class QObject;
class RichTextView;

// The settings that shape how the windows show text, taken from the client's properties as
// they are now. The Setup dialog's Apply changes those properties; the windows that follow them
// change at once, without a reconnect.

// Shows every line of `view` in the time stamp format, font and background colour of the
// settings, and drops lines beyond the scrollback limit.
void ApplySettingsToView(RichTextView *view, const QObject *client);
// How many lines the input line's history keeps.
void ApplySettingsToInput(InputLine *input, const QObject *client);
// The nick list's text and background colours.
void ApplySettingsToNickList(NickList *nicks, const QObject *client);

// Runs `apply` now and after every applied change of the settings, while `receiver` lives.
void FollowSettings(QObject *receiver, const std::function<void()> &apply);

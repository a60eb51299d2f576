#pragma once

// The command table's rows and the arguments handed to a command's action (used by the command
// interpreter and the files of command actions only).

#include "core/ClientManager.h"

// What a command takes from the text after its word.
enum class Takes {
    All,            // the whole rest, unchanged; required
    AllOptional,    // the whole rest, which may be empty
    AllTrimmed,     // the rest trimmed at both ends; required
    WordThenText,   // a nick or channel, then the text after its blank; both required
    TextForTarget,  // the whole rest, sent to the window's conversation; needs one
};

struct ClientManager::CommandArgs
{
    QString word;     // the nick or channel of WordThenText
    QString rest;     // the rest (of WordThenText: the text after the word)
    QString target;   // the window's conversation
    OutputView *box = nullptr;   // the calling window's output
};

// One row of the command table. The line template names {word}, {rest}, {target} and
// {ctcp} (the CTCP marker, code 1); a line is sent with CR LF appended.
struct ClientManager::CommandRow
{
    const char *command;
    Takes takes;
    const char *line;                   // nullptr: nothing sent by the table
    std::optional<LineEvent> echo;      // the line the command writes where it was typed; none: no echo
    int ClientManager::*colour;        // of the echo
    bool (ClientManager::*action)(const CommandArgs &args);   // nullptr: none; false: usage
    const char *usage;                  // written when the arguments are missing
    const char *help;                   // what the command does, for "/help"
};


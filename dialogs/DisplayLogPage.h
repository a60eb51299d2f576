#pragma once

#include "dialogs/SetupPage.h"

class QLineEdit;

// The Setup dialog's "Display" page: how lines read (the theme), light or dark colours, time
// stamps, formatting codes, the scrollback limit and the conversation logs.
class DisplayLogPage : public SetupPage
{
    Q_OBJECT
public:
    explicit DisplayLogPage(QWidget *parent = nullptr);

private:
    void chooseLogFolder();

    QLineEdit *m_logFolder;
};

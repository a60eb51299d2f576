#pragma once

#include "text/IniFile.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The Setup dialog's "Display" page: time stamps, formatting codes, the scrollback limit and
// the conversation logs.
class DisplayLogPage : public QWidget
{
    Q_OBJECT
public:
    explicit DisplayLogPage(QWidget *parent = nullptr);

    // Shows the settings of `client` (the client manager's properties).
    void fill(const QObject *client);
    // What Apply writes for this page.
    QList<IniChange> changes() const;

private:
    void chooseLogFolder();

    QCheckBox *m_timeStamps;
    QLineEdit *m_timeStampFormat;
    QCheckBox *m_stripCodes;
    QSpinBox *m_scrollback;
    QCheckBox *m_logging;
    QLineEdit *m_logFolder;
};

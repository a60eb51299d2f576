#pragma once

#include "dialogs/SetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The Setup dialog's "Display" page: how lines read (the theme), light or dark colours, time
// stamps, formatting codes, the scrollback limit and the conversation logs.
class DisplayLogPage : public SetupPage
{
    Q_OBJECT
public:
    explicit DisplayLogPage(QWidget *parent = nullptr);

    void fill(const QObject *client) override;
    QList<IniChange> changes() const override;

private:
    void chooseLogFolder();

    QComboBox *m_theme;
    QComboBox *m_colourScheme;
    QCheckBox *m_timeStamps;
    QLineEdit *m_timeStampFormat;
    QCheckBox *m_stripCodes;
    QSpinBox *m_scrollback;
    QCheckBox *m_logging;
    QLineEdit *m_logFolder;
};

#pragma once

#include "dialogs/SettingFields.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AddServerDialog;
class ServerFields;
class SetupPage;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// The Setup dialog: pages, chosen from a list at the left, showing the client's current
// settings. "Apply" checks every field, writes the settings to tarvex2.ini, gives those that
// take effect at once to the client (its settings notifier then tells the windows) and hides
// the dialog; "Cancel" hides it and puts every field back to the client's values, so nothing
// typed before it is applied later. Closing it with its close box unloads it: the next showing
// fills every field anew and opens on the "General" page.
class SetupDialog : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "Servers")
public:
    // `client`: the object whose properties hold the current settings (the client manager:
    // Username, RealName, ..., CLR_MODE, ..., FontName, DCC_SaveDir, ..., and Connected,
    // ServerName and ServerPort for the connection in use). `programDirectory`: where
    // tarvex2.ini and servers.ini live.
    SetupDialog(QObject *client, const QString &programDirectory, QWidget *parent = nullptr);

    AddServerDialog *addHostDialog() const { return m_addHost; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addPage(QWidget *page, const QString &caption);
    QWidget *buildGeneralPage();
    QWidget *buildIdentPage();
    QWidget *buildDccPage();
    QWidget *buildColorsPage();
    QWidget *buildFontsPage();
    QWidget *buildRepliesPage();
    QWidget *buildMiscPage();
    QLineEdit *addText(QFormLayout *form, const char *property, int number);

    QString serverListPath() const;
    void fillSetupFields();
    void fillServerBox();
    void showServerFields();
    // Checks every field, then writes them all in one replace; false keeps the dialog open.
    bool applySettings();
    void cancel();
    void addServer();
    void removeServer();
    void chooseFont();
    void chooseReceiveFolder();
    void showFont(const QString &name, int size, bool bold);

    QPointer<QObject> m_client;
    QString m_programDirectory;
    bool m_loaded = false;

    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    SettingFields m_fields;   // the fields of the pages built here
    QComboBox *m_serverBox = nullptr;
    ServerFields *m_serverFields = nullptr;   // for the server in m_serverBox
    QLineEdit *m_receiveFolder = nullptr;
    QLabel *m_fontSample = nullptr;
    QString m_fontName;
    int m_fontSize = 0;
    bool m_fontBold = false;
    AddServerDialog *m_addHost = nullptr;
    QList<SetupPage *> m_pages;   // the pages that keep their own fields
};

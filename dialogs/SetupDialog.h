#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

class AddServerDialog;
class ServerFields;
class SetupPage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
struct NumberField;
struct SetupFields;

// The Setup dialog: eight pages showing the client's current settings. "Apply" writes the
// fields to tarvex2.ini (the client takes them over at its next connection attempt) and hides
// the dialog; "Cancel" only hides it, and a hidden dialog keeps its fields as they were left.
// Closing it with its close box unloads it: the next showing fills every field anew from the
// client and opens on the "General" page.
class SetupDialog : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "Servers")
public:
    // `client`: the object whose properties hold the current settings (the client manager:
    // Username, RealName, ..., CLR_MODE, ..., FontName, DCC_SaveDir, ...). `programDirectory`:
    // where tarvex2.ini and servers.ini live.
    SetupDialog(const QObject *client, const QString &programDirectory, QWidget *parent = nullptr);

    AddServerDialog *addHostDialog() const { return m_addHost; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildGeneralPage();
    QWidget *buildIdentPage();
    QWidget *buildDccPage();
    QWidget *buildColorsPage();
    QWidget *buildFontsPage();
    QWidget *buildRepliesPage();
    QWidget *buildMiscPage();
    QLineEdit *addText(class QFormLayout *form, int number, const QString &label);

    QString serverListPath() const;
    void fillSetupFields();
    void fillServerBox();
    SetupFields setupFields() const;
    QList<NumberField> numberFields() const;
    // Checks the number fields, then writes every field in one replace; false keeps the dialog open.
    bool applySettings();
    void addServer();
    void removeServer();
    void chooseFont();
    void chooseReceiveFolder();
    void showFont(const QString &name, int size, bool bold);

    QPointer<const QObject> m_client;
    QString m_programDirectory;
    bool m_loaded = false;

    QTabWidget *m_tabs = nullptr;
    std::array<QLineEdit *, 27> m_texts{};   // Text1 .. Text27
    QComboBox *m_serverBox = nullptr;
    ServerFields *m_serverFields = nullptr;   // for the server in m_serverBox
    void showServerFields();
    QCheckBox *m_autoGet = nullptr;
    QLineEdit *m_receiveFolder = nullptr;
    QLabel *m_fontSample = nullptr;
    QString m_fontName;
    int m_fontSize = 0;
    bool m_fontBold = false;
    AddServerDialog *m_addHost = nullptr;
    QList<SetupPage *> m_pages;   // the pages that keep their own controls
};

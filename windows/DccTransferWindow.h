#pragma once

#include "windows/ChildWindow.h"

#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;

// One DCC file transfer, sent or received: the peer (Label1), the file (Label2), the size
// (Label3), the rate and time left (RateLabel), and the progress (ProgressBar1, 64-bit counts
// scaled into the bar). Timer1 ends a transfer that makes no progress for its interval. The
// final state goes into the caption: " [Completed]", " [DCC Timed Out!]" or the failure.
class DccTransferWindow : public ChildWindow, public ChildWindowView<DccTransferWindow, DccTransferView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "DCCSend")
public:
    explicit DccTransferWindow(MainWindow *frame);
    ~DccTransferWindow() override;

    OutputView *output() override { return nullptr; }
    void setProgressRange(qint64 minimum, qint64 maximum) override;
    qint64 progressValue() const override { return m_value; }
    qint64 progressMaximum() const override { return m_maximum; }
    void setProgressValue(qint64 value) override;
    void setLabel(int number, const QString &text) override;
    void startWatchdog(int milliseconds) override;
    void restartWatchdog() override;
    void stopWatchdog() override;
    void showFailure(const QString &reason) override;

    // True until the window has closed the connection once (time-out, close, destruction).
    bool TransferActive = true;

    QProgressBar *progressBar() const { return m_bar; }
    QTimer *watchdog() { return &Timer1; }
    QString rateText() const;
    // The progress bar's own range (0..BarSteps), whatever the byte counts.
    static constexpr int BarSteps = 10000;

protected:
    void layoutControls(bool atLoad) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void timedOut();
    void endTransferOnce();
    void showRate();

    QLabel *m_labels[3];
    QLabel *m_rate;
    QLabel *m_picture;
    QProgressBar *m_bar;
    QTimer Timer1;
    QElapsedTimer m_clock;
    qint64 m_minimum = 0, m_maximum = 0, m_value = 0;
};

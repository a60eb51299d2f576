#pragma once

#include "windows/ChildWindow.h"

#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// One DCC file transfer, sent or received: the peer (Label1), the file (Label2), the size
// (Label3), the rate and time left (RateLabel, in decimal units as the size), the progress
// (ProgressBar1, 64-bit counts scaled into the bar) and a Cancel button. Timer1 ends a transfer
// that makes no progress for its interval. The final state goes into the caption:
// " [Completed]", " [Cancelled]", " [DCC Timed Out!]" or the failure.
class DccTransferWindow : public ChildWindow, public ChildWindowView<DccTransferWindow, DccTransferView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "DCCSend")
    Q_PROPERTY(QObject *Label1 READ label1Script CONSTANT)
    Q_PROPERTY(QObject *Label2 READ label2Script CONSTANT)
    Q_PROPERTY(QObject *Label3 READ label3Script CONSTANT)
    Q_PROPERTY(QObject *ProgressBar1 READ progressScript CONSTANT)
    Q_PROPERTY(QObject *Timer1 READ timerScript CONSTANT)
    Q_PROPERTY(bool TransferActive READ transferActive)
public:
    explicit DccTransferWindow(MainWindow *frame);
    ~DccTransferWindow() override;

    OutputView *output() override { return nullptr; }
    void setProgressRange(qint64 minimum, qint64 maximum) override;
    qint64 progressValue() const override { return m_value; }
    qint64 progressMinimum() const { return m_minimum; }
    qint64 progressMaximum() const override { return m_maximum; }
    void setProgressValue(qint64 value) override;
    void setLabel(int number, const QString &text) override;
    void startWatchdog(int milliseconds) override;
    void restartWatchdog() override;
    void stopWatchdog() override;
    void showFailure(const QString &reason) override;
    void showCompleted() override;
    // "waiting for nick to accept, 1:58 left" in the rate line until the transfer starts.
    void showWaiting(const QString &nick, int secondsLeft) override;
    void setStartPosition(qint64 position) override;
    qint64 startPosition() const { return m_startPosition; }

    // True until the window has closed the connection once (time-out, cancel, close, destruction).
    bool TransferActive = true;
    bool transferActive() const { return TransferActive; }

    QProgressBar *progressBar() const { return m_bar; }
    // What scripts reach as Label1 .. Label3, ProgressBar1 and Timer1 (read only).
    QObject *label1Script() { return labelScript(0); }
    QObject *label2Script() { return labelScript(1); }
    QObject *label3Script() { return labelScript(2); }
    QObject *progressScript();
    QObject *timerScript();
    QPushButton *cancelButton() const { return m_cancel; }
    QTimer *watchdog() { return &Timer1; }
    QString rateText() const;
    // Refreshes the rate line now (as its once-a-second tick does).
    void refreshRate();
    // The progress bar's own range (0..BarSteps), whatever the byte counts.
    static constexpr int BarSteps = 10000;
    // Without progress for this long, the rate line says "stalled" instead of an old rate.
    static constexpr qint64 StalledAfterMs = 3000;
    // The clock the rate is measured by (milliseconds, monotonic); tests replace it.
    void setClockForTests(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

protected:
    void layoutControls(bool atLoad) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QObject *labelScript(int index);
    void timedOut();
    void cancel();
    void endTransferOnce();
    void ended();

    QLabel *m_labels[3];
    QLabel *m_rate;
    QLabel *m_picture;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QTimer Timer1;
    QTimer m_tick;
    std::function<qint64()> m_now;
    qint64 m_minimum = 0, m_maximum = 0, m_value = 0;
    // Rate: from the first progress report on (a resume's first report is the part already
    // there), over the last few seconds.
    qint64 m_startedAt = 0, m_lastChangeAt = 0;
    qint64 m_baselineValue = -1, m_baselineAt = 0;
    qint64 m_sampleValue = 0, m_sampleAt = 0;
    qint64 m_startPosition = 0;   // a resume's part, not counted in the average
    qint64 m_waitingUntil = -1;   // while an offer waits: when it times out
    QString m_waitingFor;
    bool m_ended = false;
};

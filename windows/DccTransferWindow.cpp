#include "windows/DccTransferWindow.h"

#include "core/ClientManager.h"
#include "core/TransferText.h"
#include "core/WindowRegistry.h"
#include "windows/ScriptControls.h"
#include "windows/ToolbarIcons.h"
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {
// The design client area, with one row added under the labels for the rate and the Cancel button.
constexpr int ClientWidth = 4890;
constexpr int RateRowTop = 1020;
constexpr int RateRowHeight = 375;
constexpr int BarTop = RateRowTop + RateRowHeight + 30;
constexpr int ClientHeight = BarTop + 375;
constexpr int CancelWidth = 1095;

} // namespace

DccTransferWindow::DccTransferWindow(MainWindow *frame)
    : ChildWindow(frame, QStringLiteral("DCCSend"), QStringLiteral("DCC Send"), Minimize::StaysMinimized)
    , m_rate(new QLabel(this))
    , m_picture(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    const struct { const char *name; const char *font; double points; } labels[3] = {
        {"Label1", "MS Sans Serif", 12}, {"Label2", "MS Sans Serif", 9.75}, {"Label3", "Arial", 9.75}};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::fromLatin1(labels[i].name));
        m_labels[i]->setTextFormat(Qt::PlainText);   // peer-supplied names are never markup
        QFont font(QString::fromLatin1(labels[i].font));
        font.setPointSizeF(labels[i].points);
        m_labels[i]->setFont(font);
    }
    m_rate->setObjectName(QStringLiteral("RateLabel"));
    m_rate->setTextFormat(Qt::PlainText);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(TransferPicture(48, devicePixelRatioF()));
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, BarSteps);
    m_bar->setValue(0);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, &DccTransferWindow::cancel);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, &DccTransferWindow::timedOut);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &DccTransferWindow::refreshRate);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
    setFixedSize(TwipsToPixels(ClientWidth, this), TwipsToPixels(ClientHeight, this));
}

DccTransferWindow::~DccTransferWindow()
{
    endTransferOnce();
}

void DccTransferWindow::layoutControls(bool)
{
    PlaceInTwips(m_labels[0], 120, 0, 3495, 375);
    PlaceInTwips(m_labels[1], 120, 360, 3375, 375);
    PlaceInTwips(m_labels[2], 120, 720, 2535, 255);
    PlaceInTwips(m_rate, 120, RateRowTop, ClientWidth - CancelWidth - 240, RateRowHeight);
    PlaceInTwips(m_cancel, ClientWidth - CancelWidth - 60, RateRowTop, CancelWidth, RateRowHeight);
    PlaceInTwips(m_picture, 3600, 0, 1215, 975);
    PlaceInTwips(m_bar, 0, BarTop, ClientWidth, 375);
}

void DccTransferWindow::setProgressRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_startedAt = m_lastChangeAt = m_now();
    m_baselineValue = -1;
    m_waitingUntil = -1;
    m_value = minimum;
    m_tick.start();
    setProgressValue(minimum);
}

void DccTransferWindow::setProgressValue(qint64 value)
{
    const qint64 before = m_value;
    m_value = std::clamp(value, m_minimum, m_maximum);
    const qint64 span = m_maximum - m_minimum;
    // An empty file's bar stays empty until showCompleted() fills it.
    const int step = span > 0 ? static_cast<int>(static_cast<long double>(m_value - m_minimum) * BarSteps / span)
                              : (m_ended ? m_bar->value() : 0);
    m_bar->setValue(step);
    // The bar repaints by itself only for a change of 1% or more since its last paint: its
    // percentage would stay behind by up to 1%, for good once the transfer ends.
    m_bar->update();
    if (m_value != before) {
        const qint64 now = m_now();
        m_lastChangeAt = now;
        if (m_baselineValue < 0) {
            m_baselineValue = m_value;
            m_baselineAt = now;
        }
    }
    refreshRate();
}

QString DccTransferWindow::rateText() const
{
    return m_rate->text();
}

void DccTransferWindow::refreshRate()
{
    if (m_ended)
        return;   // the done line, the failure or the cancellation stays
    const qint64 now = m_now();
    if (m_waitingUntil >= 0) {
        m_rate->setText(QStringLiteral("waiting for %1 to accept, %2 left")
                            .arg(m_waitingFor, DurationText((std::max<qint64>(m_waitingUntil - now, 0) + 999) / 1000)));
        return;
    }
    if (now - m_lastChangeAt >= StalledAfterMs) {
        m_rate->setText(QStringLiteral("stalled at %1 of %2").arg(AmountText(m_value - m_minimum), AmountText(m_maximum - m_minimum)));
        return;
    }
    const qint64 moved = m_baselineValue < 0 ? 0 : m_value - m_baselineValue;
    const qint64 elapsedMs = now - m_baselineAt;
    if (moved <= 0 || elapsedMs <= 0) {
        m_rate->setText(m_value > m_minimum ? QStringLiteral("%1 of %2").arg(AmountText(m_value - m_minimum), AmountText(m_maximum - m_minimum))
                                            : QString());
        return;
    }
    const double bytesPerSecond = moved * 1000.0 / elapsedMs;
    const qint64 secondsLeft = static_cast<qint64>((m_maximum - m_value) / std::max(bytesPerSecond, 1.0));
    m_rate->setText(QStringLiteral("%1/s, %2 left").arg(AmountText(qint64(bytesPerSecond)), DurationText(secondsLeft)));
}

void DccTransferWindow::showCompleted()
{
    const qint64 elapsedMs = std::max<qint64>(m_now() - m_startedAt, 1);
    // Only what moved in this transfer: a resume's part was there before.
    const qint64 total = std::max<qint64>(m_maximum - std::clamp(m_startPosition, m_minimum, m_maximum), 0);
    m_bar->setValue(BarSteps);
    m_rate->setText(QStringLiteral("Done in %1, average %2/s")
                        .arg(DurationText(elapsedMs / 1000), AmountText(qint64(total * 1000.0 / elapsedMs))));
    ended();
}

void DccTransferWindow::showWaiting(const QString &nick, int secondsLeft)
{
    m_waitingFor = nick;
    m_waitingUntil = m_now() + qint64(std::max(secondsLeft, 0)) * 1000;
    m_tick.start();
    refreshRate();
}

void DccTransferWindow::setStartPosition(qint64 position)
{
    m_startPosition = position;
}

void DccTransferWindow::ended()
{
    m_ended = true;
    m_tick.stop();
    Timer1.stop();
    m_cancel->setEnabled(false);
}

void DccTransferWindow::setLabel(int number, const QString &text)
{
    if (number >= 1 && number <= 3)
        m_labels[number - 1]->setText(text);
}

void DccTransferWindow::startWatchdog(int milliseconds)
{
    Timer1.setInterval(std::max(milliseconds, 1));
    Timer1.start();
}

void DccTransferWindow::restartWatchdog()
{
    if (Timer1.interval() > 0)
        Timer1.start();
}

void DccTransferWindow::stopWatchdog()
{
    Timer1.stop();
}

void DccTransferWindow::showFailure(const QString &reason)
{
    setWindowTitle(windowTitle() + QStringLiteral(" [") + reason + u']');
    m_rate->setText(reason);
    m_rate->setToolTip(reason);   // a long reason is cut at the window's fixed width
    ended();
}

void DccTransferWindow::timedOut()
{
    endTransferOnce();
    setWindowTitle(windowTitle() + QStringLiteral(" [DCC Timed Out!]"));
    m_rate->setText(QStringLiteral("Timed out"));
    ended();
}

void DccTransferWindow::cancel()
{
    if (m_ended)
        return;
    endTransferOnce();
    setWindowTitle(windowTitle() + QStringLiteral(" [Cancelled]"));
    m_rate->setText(QStringLiteral("Cancelled"));
    ended();
}

void DccTransferWindow::endTransferOnce()
{
    if (!TransferActive)
        return;
    TransferActive = false;
    if (ClientManager *core = client())
        core->KillDcc(nativeHandle());
}

void DccTransferWindow::closeEvent(QCloseEvent *event)
{
    endTransferOnce();
    if (ClientManager *core = client())
        core->dccWins()->remove(QString::number(nativeHandle()));
    event->accept();
}

QObject *DccTransferWindow::labelScript(int index)
{
    return ScriptObjectOf<LabelScript>(m_labels[index]);
}

QObject *DccTransferWindow::progressScript()
{
    return ScriptObjectOf<ProgressScript>(m_bar, this);
}

QObject *DccTransferWindow::timerScript()
{
    return ScriptObjectOf<TimerScript>(&Timer1);
}

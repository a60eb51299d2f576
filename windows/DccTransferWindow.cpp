#include "windows/DccTransferWindow.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/ToolbarIcons.h"
#include "windows/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

namespace {
// The design client area, with one row added under the labels for the rate and time left.
constexpr int ClientWidth = 4890;
constexpr int RateRowTop = 1080;
constexpr int BarTop = RateRowTop + 255;
constexpr int ClientHeight = BarTop + 375;

QString Duration(qint64 seconds)
{
    return seconds >= 3600 ? QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(seconds % 60, 2, 10, QChar(u'0'))
                           : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}
} // namespace

DccTransferWindow::DccTransferWindow(MainWindow *frame)
    : ChildWindow(frame, QStringLiteral("DCCSend"), QStringLiteral("DCC Send"), Minimize::StaysMinimized)
    , m_rate(new QLabel(this))
    , m_picture(new QLabel(this))
    , m_bar(new QProgressBar(this))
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
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(TransferPicture(48));
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, BarSteps);
    m_bar->setValue(0);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, &DccTransferWindow::timedOut);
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
    PlaceInTwips(m_rate, 120, RateRowTop, 4650, 255);
    PlaceInTwips(m_picture, 3600, 0, 1215, 975);
    PlaceInTwips(m_bar, 0, BarTop, ClientWidth, 375);
}

void DccTransferWindow::setProgressRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_clock.start();
    setProgressValue(minimum);
}

void DccTransferWindow::setProgressValue(qint64 value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    const qint64 span = m_maximum - m_minimum;
    const int step = span > 0 ? static_cast<int>(static_cast<long double>(m_value - m_minimum) * BarSteps / span)
                              : (m_maximum > 0 ? BarSteps : 0);
    m_bar->setValue(step);
    showRate();
}

QString DccTransferWindow::rateText() const
{
    return m_rate->text();
}

void DccTransferWindow::showRate()
{
    const qint64 done = m_value - m_minimum;
    const qint64 elapsedMs = m_clock.isValid() ? std::max<qint64>(m_clock.elapsed(), 1) : 1;
    if (done <= 0 || !m_clock.isValid()) {
        m_rate->clear();
        return;
    }
    const double bytesPerSecond = done * 1000.0 / elapsedMs;
    const QString rate = QLocale().formattedDataSize(static_cast<qint64>(bytesPerSecond), 1, QLocale::DataSizeTraditionalFormat)
                         + QStringLiteral("/s");
    if (m_value >= m_maximum) {
        m_rate->setText(QStringLiteral("Done in %1, average %2").arg(Duration(elapsedMs / 1000), rate));
        return;
    }
    const qint64 secondsLeft = static_cast<qint64>((m_maximum - m_value) / std::max(bytesPerSecond, 1.0));
    m_rate->setText(QStringLiteral("%1, %2 left").arg(rate, Duration(secondsLeft)));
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
    Timer1.stop();
    setWindowTitle(windowTitle() + QStringLiteral(" [") + reason + u']');
    m_rate->setText(reason);
}

void DccTransferWindow::timedOut()
{
    endTransferOnce();
    setWindowTitle(windowTitle() + QStringLiteral(" [DCC Timed Out!]"));
    Timer1.stop();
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
